#pragma once
// Custom-face packs (".tcf"): the pictures of several faces with their names in one file that users
// pass to each other. Little-endian: a 40-byte header (the magic text, version 1, the count of faces
// chosen) and then, up to the end of the file, entries of a 148-byte head (id, extension, tip,
// shortcut, picture length) followed by the picture file's bytes.
#include "media/face_index.h"
#include "platform/win_types.h"

#include <functional>
#include <string>
#include <vector>

// A pack larger than this, or a picture in it larger than kMaxPackPicture, is not a pack of faces.
inline constexpr std::size_t kMaxPackBytes = 64u << 20;
inline constexpr std::size_t kMaxPackPicture = 4u << 20;

struct FacePackEntry {
    DWORD id = 0;
    std::string extension;  // "gif" or "bmp"
    std::string tip;
    std::string shortcut;
    std::string picture;    // the picture file's bytes
};

// Writes the faces whose pictures can be read (from faceFolder) into a new pack at path; the number
// written, or -1 when the pack cannot be written.
int WriteFacePack(const std::string& path, const std::string& faceFolder, const std::vector<CustomFaceRecord>& faces);

enum class FacePackCheck { kGood, kNotAPack, kOtherVersion, kDamaged };

// Reads and checks a whole pack before anything is taken from it: the header, every entry within the
// file, each picture within its bound and decodable, at most kMaxCustomFaces entries. Entries of
// another picture kind are passed over. Nothing is returned unless the pack is good.
FacePackCheck ReadFacePack(const std::string& path, std::vector<FacePackEntry>& entries);

// Adds the checked entries to the user's faces: each picture under its id (a new id, and the id as its
// names, when that id is taken), its thumbnail, and face.xml written once at the end. progress hears
// each entry's position and answers false to stop. The number added.
int ImportFacePack(const std::string& workFolder, const std::vector<FacePackEntry>& entries,
                   const std::function<bool(int)>& progress);
