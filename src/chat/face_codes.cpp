/*
 * Holds two constant lists in which the position of a code is its face index, so both are read by
 * index as well as searched by text. An entry inserted, dropped or moved in the middle renumbers
 * every face after it. The header has to be included here: its extern declarations give these
 * const arrays external linkage, which a const at namespace scope would otherwise lack.
 */
#include "chat/face_codes.h"

// Rows hold eight codes, so the row starting with "/:coffee" begins at index 64. Case matters:
// ignoring it, "/:D" would match the start of "/:dao". With an entry too few the array still
// compiles and ends in an empty view.
const FaceCodeTable AnimatedFaceCodes = {
    "/:)",       "/:~",      "/:*",        "/:|",        "/8-)",      "/:<",        "/:$",       "/:X",
    "/:Z",       "/:'(",     "/:-|",       "/:@",        "/:P",       "/:D",        "/:O",       "/<rotate>",
    "/:(",       "/:+",      "/:lenhan",   "/:Q",        "/:T",       "/;P",        "/;-D",      "/;d",
    "/;o",       "/:g",      "/|-)",       "/:!",        "/:L",       "/:>",        "/;bin",     "/:fw",
    "/;fd",      "/:-S",     "/;?",        "/;x",        "/;@",       "/:8",        "/;!",       "/!!!",
    "/:xx",      "/:bye",    "/:csweat",   "/:knose",    "/:applause", "/:cdale",   "/:huaixiao", "/:shake",
    "/:lhenhen", "/:rhenhen", "/:yawn",    "/:snooty",   "/:chagrin", "/:kcry",     "/:yinxian", "/:qinqin",
    "/:xiaren",  "/:kelin",  "/:caidao",   "/:xig",      "/:bj",      "/:basketball", "/:pingpong", "/:jump",
    "/:coffee",  "/:eat",    "/:pig",      "/:rose",     "/:fade",    "/:kiss",     "/:heart",   "/:break",
    "/:cake",    "/:shd",    "/:bomb",     "/:dao",      "/:footb",   "/:piaocon",  "/:shit",    "/:oh",
    "/:moon",    "/:sun",    "/;gift",     "/:hug",      "/:strong",  "/;weak",     "/:share",   "/:shl",
    "/:baoquan", "/:cajole", "/:quantou",  "/:chajin",   "/:aini",    "/:sayno",    "/:sayok",   "/:love",
    "/<V>",      "/<RB>",    "/<NF>",
};

// A code may stand at another index than in the animated table: "/:shake" is 43 here and 47 there.
// "/:#" at 18 is found only here.
const FaceCodeTable StillFaceCodes = {
    "/:)",    "/:~",   "/:*",    "/:|",     "/8-)",  "/:<",    "/:$",     "/:X",
    "/:Z",    "/:'(",  "/:-|",   "/:@",     "/:P",   "/:D",    "/:O",     "/<!!>",
    "/:(",    "/:+",   "/:#",    "/:Q",     "/:T",   "/;P",    "/;-D",    "/;d",
    "/;o",    "/:g",   "/|-)",   "/:!",     "/:L",   "/:>",    "/;bin",   "/<~>",
    "/;fd",   "/:-S",  "/;?",    "/;x",     "/;@",   "/:8",    "/;!",     "/!!!",
    "/:xx",   "/:bye", "/;go",   "/:shake", "/:love", "/:jump", "/:find", "/:xuere",
    "/:mm",   "/:pig", "/:cat",  "/:dog",   "/:hug", "/;$$",   "/;(!)",   "/:cup",
    "/:cake", "/:shd", "/:bomb", "/:dao",   "/:footb", "/:music", "/:shit", "/;<*>",
    "/:coffee", "/:eat", "/:pill", "/:rose", "/:fade", "/:kiss", "/:heart", "/:break",
    "/:meeting", "/;gift", "/:phone", "/:time", "/:mail", "/:tv", "/:sun",  "/nv",
    "/:moon", "/:strong", "/;weak", "/:share", "/:shl", "/:dd",  "/:mn",    "/:hl",
    "/:mamao", "/<Q>", "/:fw",   "/:oh",    "/:bj",  "/:qsh",  "/:xig",   "/nan",
    "/<V>",   "/<RB>", "/<NF>",
};
