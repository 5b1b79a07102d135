/*
 * Describes the plain settings as rows of one constant table and gives generic access to the
 * members behind them. A row reaches its member through a small function that takes the settings
 * object, so the table holds no object's address and serves whichever object the caller passes.
 * The kind of that function, kept in a variant, decides whether the number or the text accessors
 * apply. Defaults and range rules are carried out through these same accessors, so narrowing and
 * cutting happen in one place. A caller that loads a value stores it first and applies the range
 * rule afterwards, since the rule works on the member itself.
 */
#include "common/settings_keys.h"

#include "common/date_time_text.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "platform/date_time.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The lambda captures nothing, so it converts to a plain function pointer. The member's type fixes
// the return type and with it the alternative of SettingField: an int gives IntField, a BYTE gives
// ByteField, a std::string gives StringField. A member of a type without an alternative does not
// compile.
#define MEMBER_AT(member) [](CSettings& s) { return &s.member; }
// For char arrays only: the span carries the array's real size along with its address, which lets
// the copy in CopyIntoField respect the field even if the row's width is larger. Texts held in a
// std::string use MEMBER_AT instead.
#define TEXT_AT(member) [](CSettings& s) { return std::span<char>(s.member); }

// Both bounds are allowed values. The replacement is given separately and is not tested against
// the bounds, so a new row must name one that lies inside them.
constexpr RangeRule Within(long long low, long long high, long long replacement)
{
    return {RangeKind::Within, low, high, replacement};
}
// There is no upper bound; the 0 merely fills the place of high, which ApplyRangeRule does not
// look at for this kind.
constexpr RangeRule AtLeast(long long low, long long replacement)
{
    return {RangeKind::AtLeast, low, 0, replacement};
}
// This rule and kTrim need no numbers, so the low, high and replacement fields keep their zero
// defaults.
constexpr RangeRule kOneElseZero{RangeKind::OneElseZero};
constexpr RangeRule kTrim{RangeKind::Trim};

constexpr const char* kWinSize = "WINSIZE_STR";

// Rows are filled by position in the order of SettingKey's fields, so a row that needs flags must
// also spell out the range, save group and sub-key before them. An empty {} as default means that
// a reset assigns nothing, which differs from 0 or "". The place of a row can matter: DialUpCheck
// stands directly before DIALUPCHECK_STR because both reach the same member and the later one must
// win when both are read. Key texts are the stored names, odd spellings included; changing one
// would make existing values unreachable.
const SettingKey kKeys[] = {
    // Chat font
    {"Height", MEMBER_AT(chatFont.lfHeight), 0, {}, {}, kSaveChatFont, nullptr, kChatFontKey},
    {"Width", MEMBER_AT(chatFont.lfWidth), 0, {}, {}, kSaveChatFont, nullptr, kChatFontKey},
    {"Escapement", MEMBER_AT(chatFont.lfEscapement), 0, {}, {}, kSaveChatFont, nullptr, kChatFontKey},
    {"Orientation", MEMBER_AT(chatFont.lfOrientation), 0, {}, {}, kSaveChatFont, nullptr, kChatFontKey},
    {"Weight", MEMBER_AT(chatFont.lfWeight), 0, {}, {}, kSaveChatFont, nullptr, kChatFontKey},
    {"Italic", MEMBER_AT(chatFont.lfItalic), 0, {}, {}, kSaveChatFont, nullptr, kChatFontKey},
    {"UnderLine", MEMBER_AT(chatFont.lfUnderline), 0, {}, {}, kSaveChatFont, nullptr, kChatFontKey},
    {"StrikeOut", MEMBER_AT(chatFont.lfStrikeOut), 0, {}, {}, kSaveChatFont, nullptr, kChatFontKey},
    {"CharSet", MEMBER_AT(chatFont.lfCharSet), 0, {}, {}, kSaveChatFont, nullptr, kChatFontKey},
    {"OutPrecision", MEMBER_AT(chatFont.lfOutPrecision), 0, {}, {}, kSaveChatFont, nullptr, kChatFontKey},
    {"ClipPrecision", MEMBER_AT(chatFont.lfClipPrecision), 0, {}, {}, kSaveChatFont, nullptr, kChatFontKey},
    {"Quality", MEMBER_AT(chatFont.lfQuality), 0, {}, {}, kSaveChatFont, nullptr, kChatFontKey},
    {"PitchAndFamily", MEMBER_AT(chatFont.lfPitchAndFamily), 0, {}, {}, kSaveChatFont, nullptr, kChatFontKey},
    {"FaceName", TEXT_AT(chatFont.lfFaceName), 32, {}, {}, kSaveChatFont, nullptr, kChatFontKey},
    {"FontColor", MEMBER_AT(chatFont.color), 0, {}, {}, kSaveChatFont, nullptr, kChatFontKey},

    // Network and addressing
    {"TovikPortNo", MEMBER_AT(TovikPortNo), 0, 2425},
    {"NeedIPAddress", MEMBER_AT(NeedIPAddress), 0, 0},
    {"IPAddressValue", MEMBER_AT(IPAddressValue), 0, 0},
    {"NeedMacAddress", MEMBER_AT(NeedMacAddress), 0, 0},
    {"MacAddressValue", TEXT_AT(MacAddressValue), 20, ""},
    {"GetMacType", MEMBER_AT(GetMacType), 0, 0},
    {"GroupIPAddress", MEMBER_AT(GroupIPAddress), 0, 0xE2510908},  // 226.81.9.8
    {"BmpUdpSendSize", MEMBER_AT(BmpUdpSendSize), 0, 512, Within(218, 65536, 512)},
    {"BmpUdpTrys", MEMBER_AT(BmpUdpTrys), 0, 10, Within(0, 15, 10)},
    {"TRANSMAX_STR", MEMBER_AT(TRANSMAX_STR), 0, 65536, AtLeast(8, 65536)},
    {"RECVTRANSMAX_STR", MEMBER_AT(RECVTRANSMAX_STR), 0, 65536, AtLeast(8, 65536)},
    {"TCPBUFMAX_STR", MEMBER_AT(TCPBUFMAX_STR), 0, 262144, AtLeast(8192, 262144)},
    {"VIEWMAX_STR", MEMBER_AT(VIEWMAX_STR), 0, 8388608, AtLeast(1048576, 8388608)},
    {"DELAYTIME_STR", MEMBER_AT(DELAYTIME_STR), 0, 500},
    {"LISTGET_STR", MEMBER_AT(LISTGET_STR), 0, 0},
    {"LISTGETMSEC_STR", MEMBER_AT(LISTGETMSEC_STR), 0, 3000},
    {"RETRYMSEC_STR", MEMBER_AT(RETRYMSEC_STR), 0, 1500},
    {"RETRYMAX_STR", MEMBER_AT(RETRYMAX_STR), 0, 3},
    {"RECVMAXNT_STR", MEMBER_AT(RECVMAXNT_STR), 0, 100},
    {"ENCRYPTNUM_STR", MEMBER_AT(ENCRYPTNUM_STR), 0, 20},
    {"FILETRANSOPT_STR", MEMBER_AT(FILETRANSOPT_STR), 0, 0},
    {"RESOLVEOPT_STR", MEMBER_AT(RESOLVEOPT_STR), 0, 0},
    {"KEEPHOSTTIME_STR", MEMBER_AT(KEEPHOSTTIME_STR), 0, 15552000},
    {"UPDATETIME_STR", MEMBER_AT(UPDATETIME_STR), 0, 10, {}, kSaveMainValues, nullptr, kNotRead},
    {"IPMsgCompatible", MEMBER_AT(IPMsgCompatible), 0, 1},
    {"IsAutoRefresh", MEMBER_AT(IsAutoRefresh), 0, 0},
    {"AutoRefreshTime", MEMBER_AT(AutoRefreshTime), 0, 60, AtLeast(10, 10)},
    {"DialUpCheck", MEMBER_AT(DIALUPCHECK_STR), 0, {}, {}, kSaveMainValues, nullptr, kSecondKey},
    {"DIALUPCHECK_STR", MEMBER_AT(DIALUPCHECK_STR), 0, 0},

    // Identity, status and replies
    {"NICKNAMESTR_STR", TEXT_AT(NICKNAMESTR_STR), 50, ""},
    {"GROUPNAMESTR_STR", TEXT_AT(GROUPNAMESTR_STR), 50, ""},
    {"NICKNAMECHECK_STR", MEMBER_AT(NICKNAMECHECK_STR), 0, 1, kOneElseZero},
    {"PersonSign", TEXT_AT(PersonSign), 1024, ""},
    {"FaceImage", MEMBER_AT(FaceImage), 0, 0},
    {"UserCustomHeadPic", MEMBER_AT(UserCustomHeadPic)},
    {"UserCustomPicture", MEMBER_AT(UserCustomPicture)},
    {"StatusValue", MEMBER_AT(StatusValue), 0, 0, {RangeKind::SetBits, 0x80}},
    {"AutoReply", MEMBER_AT(AutoReply), 0, 1},
    {"StrReply", MEMBER_AT(StrReply), 1024, "您好，我现在有事，一会与您联系!", kTrim},
    {"ReplyContent1", TEXT_AT(ReplyContent[0]), 126, "好的。"},
    {"ReplyContent2", TEXT_AT(ReplyContent[1]), 126, "我现在正有点事，一会联系。"},
    {"ReplyContent3", TEXT_AT(ReplyContent[2]), 126, "谢谢。"},
    {"ReplyContent4", TEXT_AT(ReplyContent[3]), 126, "有空的话过来下,我有事找你。"},
    {"ABSENCESAVE_STR", MEMBER_AT(ABSENCESAVE_STR), 0, 0, {}, kSaveMainValues, nullptr, kNotWritten},
    {"ABSENCECHECK_STR",
     MEMBER_AT(ABSENCECHECK_STR),
     0,
     0,
     {},
     kSaveMainValues,
     nullptr,
     kNotWritten | kReadOnlyWhenAbsenceSave},
    // The count sizes the absence modes, whose first eight the status menu indexes.
    {"ABSENCEMAX_STR", MEMBER_AT(ABSENCEMAX_STR), 0, 8, Within(8, 100, 8), kSaveMainValues, nullptr,
     kNotWritten},
    {"AutoChangeStatus", MEMBER_AT(AutoChangeStatus), 0, 0},
    {"ChangeStautsTime", MEMBER_AT(ChangeStautsTime), 0, 10},
    {"OptChangeStauts", MEMBER_AT(OptChangeStauts), 0, 0},
    {"ABSENCENONPOPUP_STR", MEMBER_AT(ABSENCENONPOPUP_STR), 0, 1},

    // Messages, notices and chat windows
    {"SendOpenMsg", MEMBER_AT(SendOpenMsg), 0, 1},
    {"OPenMsgTip", MEMBER_AT(OPenMsgTip), 0, 0},
    {"ShakeMsgTip", MEMBER_AT(ShakeMsgTip), 0, 1},
    {"MsgShowTipWnd", MEMBER_AT(MsgShowTipWnd), 0, 1},
    {"FilePopup", MEMBER_AT(FilePopup), 0, 1},
    {"NOPOPUPCHECK_STR", MEMBER_AT(NOPOPUPCHECK_STR), 0, 1},
    {"OPENCHECK_STR", MEMBER_AT(OPENCHECK_STR), 0, 1},
    {"ONECLICKPOPUP_STR", MEMBER_AT(ONECLICKPOPUP_STR), 0, 0},
    {"SendRecvMsg", MEMBER_AT(SendRecvMsg), 0, 0},
    {"SendMsgEnter", MEMBER_AT(SendMsgEnter), 0, 0},
    {"CloseClearContent", MEMBER_AT(CloseClearContent), 0, 0},
    {"SingleChatCloseWnd", MEMBER_AT(SingleChatCloseWnd), 0, 0},
    {"MutiChatCloseWnd", MEMBER_AT(MutiChatCloseWnd), 0, 1},
    {"EscCloseDlg", MEMBER_AT(EscCloseDlg), 0, 0},
    {"ShowRecvMsgBox", MEMBER_AT(ShowRecvMsgBox), 0, 1},
    {"ShowInputStatus", MEMBER_AT(ShowInputStatus), 0, 1},
    {"ScreenShake", MEMBER_AT(ScreenShake), 0, 1},
    {"NoTice", MEMBER_AT(NoTice), 0, 1},
    {"NoTice2", MEMBER_AT(NoTice2), 0, 1},
    {"InfoDelayTime1", MEMBER_AT(InfoDelayTime[0]), 0, 4},
    {"InfoDelayTime2", MEMBER_AT(InfoDelayTime[1]), 0, 4},
    {"InfoDelayTime3", MEMBER_AT(InfoDelayTime[2]), 0, 4},
    {"InfoDelayTime4", MEMBER_AT(InfoDelayTime[3]), 0, 4},
    {"InfoDelayTime5", MEMBER_AT(InfoDelayTime[4]), 0, 4},
    {"InfoDelayTime6", MEMBER_AT(InfoDelayTime[5]), 0, 4},
    {"InfoDelayTime7", MEMBER_AT(InfoDelayTime[6]), 0, 4},
    {"InfoDelayTime8", MEMBER_AT(InfoDelayTime[7]), 0, 4},
    {"NoShowTimeOutDayTip", MEMBER_AT(NoShowTimeOutDayTip), 0, 0},
    {"NoShowInfoHaveFile", MEMBER_AT(NoShowInfoHaveFile), 0, 1},
    {"DragSendFileDirect", MEMBER_AT(DragSendFileDirect), 0, 0},
    {"CaptureSrnShowWnd", MEMBER_AT(CaptureSrnShowWnd), 0, 1},
    {"SendBmpZip", MEMBER_AT(SendBmpZip), 0, 1},
    {"SelfTeleVoiceChat", MEMBER_AT(SelfTeleVoiceChat), 0, 0},
    {"CloseDialogDeleteRes", MEMBER_AT(CloseDialogDeleteRes), 0, 1},
    {"GdiPlusTip", MEMBER_AT(GdiPlusTip), 0, 1},
    {"ChatShowWeb", MEMBER_AT(ChatShowWeb), 0, 1},
    {"DrawTitleBar", MEMBER_AT(DrawTitleBar), 0, 1},
    {"ShowChatRightWnd", MEMBER_AT(ShowChatRightWnd), 0, 1},
    {"SaveShowRightStatus", MEMBER_AT(SaveShowRightStatus), 0, 1},
    {"SaveChatDlgHeight", MEMBER_AT(SaveChatDlgHeight), 0, 1},
    {"ChatDlgHeight", MEMBER_AT(ChatDlgHeight), 0, 477, Within(260, 600, 477)},
    {"CustomShowUserInfo", TEXT_AT(CustomShowUserInfo), 260, kDefaultPeerInfoTemplate},

    // Sounds
    {"NOBEEP_STR", MEMBER_AT(NOBEEP_STR), 0, 1},
    {"NOQUNBEEP_STR", MEMBER_AT(NOQUNBEEP_STR), 0, 1},
    {"NOSHAKEBEEP_STR", MEMBER_AT(NOSHAKEBEEP_STR), 0, 1},
    {"SOUNDFILE_STR", TEXT_AT(SOUNDFILE_STR), 260, ""},
    {"QUNSOUNDFILE_STR", TEXT_AT(QUNSOUNDFILE_STR), 260, ""},
    {"SHAKESOUNDFILE_STR", TEXT_AT(SHAKESOUNDFILE_STR), 260, ""},

    // Files, folders and logging
    {"AutoRecvFile", MEMBER_AT(AutoRecvFile), 0, 0},
    {"AutoRecvPath", MEMBER_AT(AutoRecvPath), 0, 1},
    {"AutoRecvMaxFiles", MEMBER_AT(AutoRecvMaxFiles), 0, 20000, AtLeast(1, 20000)},
    {"AutoRecvMaxMB", MEMBER_AT(AutoRecvMaxMB), 0, 4096, AtLeast(1, 4096)},
    {"IsCustomFilePath", MEMBER_AT(IsCustomFilePath), 0, 0},
    {"CustomRecvPath", TEXT_AT(CustomRecvPath), 260, ""},
    {"LASTOPEN_STR", TEXT_AT(LASTOPEN_STR), 260, ""},
    {"LASTSAVE_STR", TEXT_AT(LASTSAVE_STR), 260, ""},
    {"SYSWORKDIR_STR",
     TEXT_AT(SYSWORKDIR_STR),
     260,
     "",
     {},
     kSaveMainValues,
     nullptr,
     kNotWrittenInLocalMode},
    {"LOGCHECK_STR", MEMBER_AT(LOGCHECK_STR), 0, 1},
    {"LOGFILE_STR", TEXT_AT(LOGFILE_STR), 260, "", {}, kSaveMainValues, nullptr, kNotWrittenInLocalMode},
    {"NOERASE_STR", MEMBER_AT(NOERASE_STR), 0, 0},
    {"FileSharePwd", TEXT_AT(FileSharePwd), 50, ""},
    {"FileShareNo", MEMBER_AT(FileShareNo), 0, 0, Within(0, 2147483147, 0), kSaveMainValues, nullptr,
     kRangeAlsoOnSave},
    {"FileShareInfo", TEXT_AT(FileShareInfo), 16384, ""},

    // Group rooms, black list and spam
    {"QunNoAdd", MEMBER_AT(QunNoAdd), 0, 0},
    {"QunNoRecvBmp", MEMBER_AT(QunNoRecvBmp), 0, 0},
    {"QunNotice", MEMBER_AT(QunNotice), 0, 1},
    {"QunMsgOpt", MEMBER_AT(QunMsgOpt), 0, 0},
    {"MembersShowMode", MEMBER_AT(MembersShowMode), 0, 1},
    {"AllBlackList", MEMBER_AT(AllBlackList), 0, 0},
    {"NoShowBlackUser", MEMBER_AT(NoShowBlackUser), 0, 0},
    {"StopRubbish", MEMBER_AT(StopRubbish), 0, 1},

    // Main window, tray and start
    {"WndLeft", MEMBER_AT(WndLeft), 0, -1},
    {"WndTop", MEMBER_AT(WndTop), 0, -1},
    {"WndWidth", MEMBER_AT(WndWidth), 0, -1},
    {"WndHeight", MEMBER_AT(WndHeight), 0, -1},
    {"WndTopMost", MEMBER_AT(WndTopMost), 0, 1},
    {"HideMode", MEMBER_AT(HideMode), 0, 0},
    {"AutoHideWnd", MEMBER_AT(AutoHideWnd), 0, 1},
    {"AutoMemMin", MEMBER_AT(AutoMemMin), 0, 1},
    {"LButtonIconOpen", MEMBER_AT(LButtonIconOpen), 0, 0},
    {"StartRun", MEMBER_AT(StartRun), 0, 1},
    {"StartAutoMin", MEMBER_AT(StartAutoMin), 0, 1},
    {"DbClickAutoMin", MEMBER_AT(DbClickAutoMin), 0, 0},
    {"ICON_STR", TEXT_AT(ICON_STR), 260, ""},
    {"REVICON_STR", TEXT_AT(REVICON_STR), 260, ""},
    {"ICONNOVISIBLE_STR", TEXT_AT(ICONNOVISIBLE_STR), 260, ""},
    {"MSGICON_STR", TEXT_AT(MSGICON_STR), 260, ""},
    {"AutoCheckVersion", MEMBER_AT(AutoCheckVersion), 0, 1},
    {"UpgradeTime", MEMBER_AT(UpgradeTime), 30, &CurrentTimeText, {RangeKind::DateTimeOrNow}},
    {"UpgradeInterval", MEMBER_AT(UpgradeInterval), 0, 10},
    {"ShowSearchWebBar", MEMBER_AT(ShowSearchWebBar), 0, 1},
    {"ShowBbsBar", MEMBER_AT(ShowBbsBar), 0, 1},
    {"IsCustomBBS", MEMBER_AT(IsCustomBBS), 0, 0},
    {"CustomBBSName", MEMBER_AT(CustomBBSName), 1024, kDefaultForumName, kTrim},
    {"CustomBBSWeb", MEMBER_AT(CustomBBSWeb), 1024, "", kTrim},
    {"WebServiceUrl", MEMBER_AT(WebServiceUrl), 1024, "", kTrim},
    {"WebNoticeUrl", MEMBER_AT(WebNoticeUrl), 1024, "", kTrim},
    {"UpgradeUrl", MEMBER_AT(UpgradeUrl), 1024, "", kTrim},
    {"ContactMail", MEMBER_AT(ContactMail), 1024, "", kTrim},
    {"UrlLinkHistroy", MEMBER_AT(UrlLinkHistroy), 1024, "", kTrim},
    {"CONTROLIME_STR", MEMBER_AT(CONTROLIME_STR), 0, 0},
    {"ABNORMALBTN_STR", MEMBER_AT(ABNORMALBTN_STR), 0, 0},
    {"DEBUG_STR", MEMBER_AT(DEBUG_STR), 0, 0},
    {"MyFriendsAutoGroup", MEMBER_AT(MyFriendsAutoGroup), 0, 1},
    {"SORT_STR", MEMBER_AT(SORT_STR), 0, 0},

    // Buddy tree and lists
    {"SmallIconSelShowLarge", MEMBER_AT(SmallIconSelShowLarge), 0, 1},
    {"LargeImage", MEMBER_AT(LargeImage), 0, 1},
    {"LargeTreeImage", MEMBER_AT(LargeTreeImage), 0, 1},
    {"MutiLargeImage", MEMBER_AT(MutiLargeImage), 0, 0},
    {"NoShowHostIfMemo", MEMBER_AT(NoShowHostIfMemo), 0, 1},
    {"IPADDRCHECK_STR", MEMBER_AT(IPADDRCHECK_STR), 0, 0},
    {"AutoWidth", MEMBER_AT(AutoWidth), 0, 0},
    {"TreeStryleLargeIcon1_STR", TEXT_AT(TreeStryleLargeIcon1_STR), 12, "13"},
    {"TreeStryleLargeIcon2_STR", TEXT_AT(TreeStryleLargeIcon2_STR), 12, "64"},
    {"TreeStryleSmallIcon_STR", TEXT_AT(TreeStryleSmallIcon_STR), 12, "1364"},
    {"ListColStryle_STR", TEXT_AT(ListColStryle_STR), 12, "123456"},
    {"GetMacStryle_STR", TEXT_AT(GetMacStryle_STR), 12, "43"},
    {"TreeBkStyle", MEMBER_AT(TreeBkStyle), 0, 1},
    {"TreeDefaultPic", MEMBER_AT(TreeDefaultPic), 0, 1},
    {"TreeBmpPath", TEXT_AT(TreeBmpPath), 260, ""},
    {"TreeBmpStretch", MEMBER_AT(TreeBmpStretch), 0, 0},
    {"TreeGradMode", MEMBER_AT(TreeGradMode), 0, 0},
    {"TreeGradClr1", MEMBER_AT(TreeGradClr1), 0, 0xFFFFFF},
    {"TreeGradClr2", MEMBER_AT(TreeGradClr2), 0, 0xF8EBC4},
    {"TreeFillClr", MEMBER_AT(TreeFillClr), 0, 0xFFFFFF},
    {"TreeSelFrameClr", MEMBER_AT(TreeSelFrameClr), 0, 0xC6A88B},
    {"TreeSelFillClr", MEMBER_AT(TreeSelFillClr), 0, 0xFEE9CE},
    {"TreeNickClr", MEMBER_AT(TreeNickClr), 0, 0x000000},
    {"TreeHostClr", MEMBER_AT(TreeHostClr), 0, 0x800000},
    {"TreeSignClr", MEMBER_AT(TreeSignClr), 0, 0x808080},
    {"TreeIPClr", MEMBER_AT(TreeIPClr), 0, 0xFF8080},
    {"TreeTypeClr", MEMBER_AT(TreeTypeClr), 0, 0xFF0000},
    {"TreeObjectGroupClr", MEMBER_AT(TreeObjectGroupClr), 0, 0xA27A00},
    {"TreeGroupClr", MEMBER_AT(TreeGroupClr), 0, 0x400040},
    {"TreeUserClr", MEMBER_AT(TreeUserClr), 0, 0x404000},
    {"SENDNICKNAME_STR", MEMBER_AT(SENDNICKNAME_STR), 0, 100, {}, kSaveColumnWidths, kWinSize},
    {"SENDHOSTNAME_STR", MEMBER_AT(SENDHOSTNAME_STR), 0, 100, {}, kSaveColumnWidths, kWinSize},
    {"SENDUSERNAME_STR", MEMBER_AT(SENDUSERNAME_STR), 0, 100, {}, kSaveColumnWidths, kWinSize},
    {"SENDGROUPNAME_STR", MEMBER_AT(SENDGROUPNAME_STR), 0, 150, {}, kSaveColumnWidths, kWinSize},
    {"SENDTYPENAME_STR", MEMBER_AT(SENDTYPENAME_STR), 0, 150, {}, kSaveColumnWidths, kWinSize},
    {"SENDIPADDR_STR", MEMBER_AT(SENDIPADDR_STR), 0, 100, {}, kSaveColumnWidths, kWinSize},

    // Skin colours and opacity
    {"MainBarFrameColor", MEMBER_AT(MainBarFrameColor), 0, kDefaultMainBarFrameColor},
    {"MainBarLeftTopColor", MEMBER_AT(MainBarLeftTopColor), 0, kDefaultMainBarLeftTopColor},
    {"MainBarRightBtmColor", MEMBER_AT(MainBarRightBtmColor), 0, kDefaultMainBarRightBtmColor},
    {"MainBarRightBtm2Color", MEMBER_AT(MainBarRightBtm2Color), 0, kDefaultMainBarRightBtm2Color},
    {"ChatBkColor1", MEMBER_AT(ChatBkColor1), 0, kDefaultMainBarLeftTopColor},
    {"ChatBkColor2", MEMBER_AT(ChatBkColor2), 0, kDefaultMainBarRightBtmColor},
    {"ChatMsgWndFrameClr", MEMBER_AT(ChatMsgWndFrameClr), 0, kDefaultMainBarFrameColor},
    {"ChatFontColor", MEMBER_AT(ChatFontColor), 0, kDefaultChatFontColor},
    {"ChatWndEdgeClr", MEMBER_AT(ChatWndEdgeClr)},
    {"SkinWeekChange", MEMBER_AT(SkinWeekChange), 0, 0},
    {"MainOpacity", MEMBER_AT(MainOpacity), 0, 0},
    {"ChatOpacity", MEMBER_AT(ChatOpacity), 0, 0},
    {"MsgOpacity", MEMBER_AT(MsgOpacity), 0, 0},
    {"OtherOpacity", MEMBER_AT(OtherOpacity), 0, 0},

    // Plug-ins
    {"PluginsPauseClsid", TEXT_AT(PluginsPauseClsid), 800, ""},
};

#undef MEMBER_AT
#undef TEXT_AT

// The bounded copy of a text into a fixed field: at most size - 1 bytes and always a NUL.
void CopyIntoField(std::span<char> field, std::string_view text, std::size_t limit)
{
    // The smaller of the array's size and the row's width is the limit, so neither can be overrun:
    // a width of 20 leaves at most 19 bytes of text. The text is copied into a std::string first
    // because a string_view need not end in a NUL, which c_str() supplies.
    CopyStringN(field.data(), std::string(text).c_str(), static_cast<int>(std::min(field.size(), limit)));
}

}  // namespace

// The span refers to the constant table itself, so it and pointers to its rows stay valid while
// the program runs. Walking it in order is what gives a second key its lower rank.
std::span<const SettingKey> SettingKeys()
{
    return kKeys;
}

const SettingKey* FindSettingKey(std::string_view key)
{
    // A plain scan from the top; if a key were listed twice, the first row would be found. The
    // comparison is between a string_view and the row's text, so it compares characters and not
    // addresses.
    for (const SettingKey& k : kKeys) {
        if (key == k.key) return &k;
    }
    return nullptr;
}

SettingType TypeOf(const SettingKey& key)
{
    // The entries stand in the order of SettingField's alternatives and are picked by the
    // variant's index. The first two are both Int, since an int and a byte are stored alike. A new
    // alternative needs its entry at the same position here, or the types after it would be mixed
    // up.
    constexpr SettingType kTypes[] = {SettingType::Int,  SettingType::Int,  SettingType::Dword,
                                      SettingType::Text, SettingType::CStr, SettingType::Blob};
    return kTypes[key.field.index()];
}

// get_if gives null unless the variant holds the named alternative, so at most one of the three
// lines returns. The wide result keeps signs apart: a DWORD of 0xE2510908 comes back as 3796961544
// and not as a negative number, while an int of -1 stays -1. The comparisons in ApplyRangeRule
// depend on this.
long long GetNumber(const SettingKey& key, CSettings& settings)
{
    if (auto f = std::get_if<IntField>(&key.field)) return *(*f)(settings);
    if (auto f = std::get_if<ByteField>(&key.field)) return *(*f)(settings);
    if (auto f = std::get_if<DwordField>(&key.field)) return *(*f)(settings);
    // Text and blob keys end here with 0, which cannot be told from a stored 0; callers that need
    // to know ask TypeOf first.
    return 0;
}

// The value is cut to the member's width without a check: 0x1FF put into a byte leaves 0xFF, and
// -1 put into a DWORD leaves 0xFFFFFFFF. For a text or blob key nothing matches and the settings
// stay as they are.
void SetNumber(const SettingKey& key, CSettings& settings, long long value)
{
    if (auto f = std::get_if<IntField>(&key.field)) *(*f)(settings) = static_cast<int>(value);
    if (auto f = std::get_if<ByteField>(&key.field)) *(*f)(settings) = static_cast<BYTE>(value);
    if (auto f = std::get_if<DwordField>(&key.field)) *(*f)(settings) = static_cast<DWORD>(value);
}

std::string GetText(const SettingKey& key, CSettings& settings)
{
    if (auto f = std::get_if<TextField>(&key.field)) {
        const std::span<char> field = (*f)(settings);
        // The length is bounded by the array, so a field filled to its last byte without a NUL is
        // still read only within its own memory. The result is a copy and does not change with the
        // field later.
        return std::string(field.data(), strnlen(field.data(), field.size()));
    }
    if (auto f = std::get_if<StringField>(&key.field)) return *(*f)(settings);
    // Number and blob keys give an empty text, the same answer as a text key that is empty.
    return {};
}

void SetText(const SettingKey& key, CSettings& settings, std::string_view text)
{
    // Only fixed fields are cut to the row's width. For a std::string member the width is just the
    // size of the buffer used when reading, so the next line stores the text whole, even beyond
    // 1024 bytes.
    if (auto f = std::get_if<TextField>(&key.field)) CopyIntoField((*f)(settings), text, key.width);
    if (auto f = std::get_if<StringField>(&key.field)) *(*f)(settings) = std::string(text);
}

// The variant holds one kind of default, so at most one of the three assignments takes effect.
// With the empty kind none does, and the member keeps its value; the chat font rows rely on that.
void AssignDefault(const SettingKey& key, CSettings& settings)
{
    // A second key shares its member with the row after it, and that row does the reset. Leaving
    // here keeps one member from being given a default twice.
    if (key.flags & kSecondKey) return;
    if (auto v = std::get_if<long long>(&key.defaultValue)) SetNumber(key, settings, *v);
    if (auto v = std::get_if<const char*>(&key.defaultValue)) SetText(key, settings, *v);
    // The function is called at each reset and not when the table is built, so UpgradeTime gets
    // the time of the reset instead of the program's start.
    if (auto v = std::get_if<std::string (*)()>(&key.defaultValue)) SetText(key, settings, (*v)());
    // This looks at the field and not at the default, so a blob is emptied although its row names
    // no default.
    if (auto f = std::get_if<BlobField>(&key.field)) (*f)(settings)->clear();
}

// Works on the member in place, so the value must already be stored there. The numeric kinds
// belong on number keys and the two text kinds on text keys: on a text key GetNumber would give 0
// and SetNumber would do nothing. Applying a rule again to its own result changes nothing, which
// allows it on both load and save.
void ApplyRangeRule(const SettingKey& key, CSettings& settings)
{
    const RangeRule& rule = key.range;
    switch (rule.kind) {
        case RangeKind::None:
            break;
        case RangeKind::Within: {
            const long long value = GetNumber(key, settings);
            // A value outside is replaced and not moved to the nearest bound. For ChatDlgHeight,
            // 260 and 600 stay, but 700 becomes 477.
            if (value < rule.low || value > rule.high) SetNumber(key, settings, rule.replacement);
            break;
        }
        case RangeKind::AtLeast:
            // The replacement need not equal the row's default: AutoRefreshTime starts at 60, yet
            // a stored 5 becomes 10.
            if (GetNumber(key, settings) < rule.low) SetNumber(key, settings, rule.replacement);
            break;
        case RangeKind::OneElseZero:
            // Anything but 1 counts as off, so a stored 2 or -1 becomes 0.
            if (GetNumber(key, settings) != 1) SetNumber(key, settings, 0);
            break;
        case RangeKind::SetBits:
            // Bits that are already set are kept: with low at 0x80, a StatusValue of 3 becomes
            // 0x83, and 0x83 stays as it is.
            SetNumber(key, settings, GetNumber(key, settings) | rule.low);
            break;
        case RangeKind::Trim:
            // GetText returns a temporary that lives until the end of the whole statement, so the
            // trimmed text is copied while its source still exists. The member is overwritten only
            // after that copy is made.
            SetText(key, settings, std::string(TrimWhiteSpace(GetText(key, settings))));
            break;
        case RangeKind::DateTimeOrNow:
            // An empty text is handled here like any other that does not pass the check. The
            // current time is worked out only when it is needed, so a valid stored time is left
            // untouched.
            if (!IsValidDateTimeText(GetText(key, settings))) SetText(key, settings, CurrentTimeText());
            break;
    }
}

// Takes no arguments and returns a std::string because the table stores its address as a computed
// default. AssignDefault calls it through that pointer and ApplyRangeRule calls it directly, so a
// reset and a repaired value get the same format.
std::string CurrentTimeText()
{
    return DateTime::Now().Format();
}
