/*
 * Checks the values a new CSettings holds, the key table that ties stored names to its members,
 * and the records kept with it. ExpectedSections lists type, width, default and member for the
 * plain keys: the defaults tests compare the values, and the key-table test compares the rest.
 * Later tests push single values through SetNumber or SetText and then ApplyRangeRule, and read
 * the result back. The list copies values while it is built, so it must be built again after the
 * object changes. UpgradeTime depends on the clock, so tests comparing its value override the
 * clock first.
 */
#include "common/chat_font.h"
#include "common/settings.h"
#include "common/settings_keys.h"
#include "common/settings_records.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace {

// One expected default, typed in from the settings tables; actual and member are read from the object
// directly, so a wrong default or a key wired to the wrong member in the key table both show.
struct Expected {
    const char* key;
    SettingType type;
    // Zero for numbers. For Text it is the size of the char array including the terminator, and
    // for CStr it is the size of the read buffer.
    int width;
    // Copied while the list is built, so later changes to the object do not show here. Two
    // variants are equal only if they hold the same alternative, so a number never matches a text.
    std::variant<long long, std::string> actual;
    std::variant<long long, std::string> expected;
    // Only compared with the result of MemberAddress, never read through. It points into the
    // object passed to ExpectedSections, so both sides of the comparison must use that same
    // object.
    const void* member;
};

// The key text is made from the member name, so this form fits only keys spelled exactly like
// their member. Keys with another spelling, or those that reach into an array or a nested struct,
// need INT_AT.
#define INT(key, value)                                                         \
    Expected                                                                    \
    {                                                                           \
#key, SettingType::Int, 0, (long long)s.key, (long long)(value), &s.key \
    }
#define DWORD_(key, value)                                                        \
    Expected                                                                      \
    {                                                                             \
#key, SettingType::Dword, 0, (long long)s.key, (long long)(value), &s.key \
    }
// The member may be a path such as chatFont.lfHeight or InfoDelayTime[0], because it is pasted
// after "s." in both the value and the address.
#define INT_AT(key, member, value)                                                   \
    Expected                                                                         \
    {                                                                                \
        key, SettingType::Int, 0, (long long)s.member, (long long)(value), &s.member \
    }
// The member is a char array, so the last field decays to the address of its first character. That
// is the address MemberAddress gets from data() for a TextField.
#define TEXT(key, width, value)                                                       \
    Expected                                                                          \
    {                                                                                 \
#key, SettingType::Text, width, std::string(s.key), std::string(value), s.key \
    }
#define TEXT_AT(key, member, width, value)                                                 \
    Expected                                                                               \
    {                                                                                      \
        key, SettingType::Text, width, std::string(s.member), std::string(value), s.member \
    }
// The member is a std::string, so the address is that of the string object, not of its characters.
// The 1024 is the width in the key table and does not limit what the member can hold.
#define CSTR(key, value)                                                 \
    Expected                                                             \
    {                                                                    \
#key, SettingType::CStr, 1024, s.key, std::string(value), &s.key \
    }

// Reads the current values of s, so the caller decides which state is checked: a fresh object, or
// one after a reset. The split into sections only keeps the tables readable, as the callers walk
// through them one after the other. A new plain key needs a line here, or
// ListsEveryKeyOnceWithItsTypeWidthAndMember fails.
std::vector<std::vector<Expected>> ExpectedSections(CSettings& s)
{
    // FontColor is written out because its key and member differ and it is a Dword, a combination
    // no macro covers. The face name must match the GBK bytes that ChatFontDefaultsAndLayout
    // expects, so the Chinese literals here have to compile to GBK.
    const std::vector<Expected> chatFont = {
        INT_AT("Height", chatFont.lfHeight, -14),
        INT_AT("Width", chatFont.lfWidth, 0),
        INT_AT("Escapement", chatFont.lfEscapement, 0),
        INT_AT("Orientation", chatFont.lfOrientation, 0),
        INT_AT("Weight", chatFont.lfWeight, 500),
        INT_AT("Italic", chatFont.lfItalic, 0),
        INT_AT("UnderLine", chatFont.lfUnderline, 0),
        INT_AT("StrikeOut", chatFont.lfStrikeOut, 0),
        INT_AT("CharSet", chatFont.lfCharSet, 134),
        INT_AT("OutPrecision", chatFont.lfOutPrecision, 0),
        INT_AT("ClipPrecision", chatFont.lfClipPrecision, 16),
        INT_AT("Quality", chatFont.lfQuality, 0),
        INT_AT("PitchAndFamily", chatFont.lfPitchAndFamily, 32),
        TEXT_AT("FaceName", chatFont.lfFaceName, 32, "宋体"),
        Expected{"FontColor", SettingType::Dword, 0, (long long)s.chatFont.color, 0LL, &s.chatFont.color},
    };
    // The group address puts the first octet in the highest byte. KEEPHOSTTIME_STR is 180 days in
    // seconds, 15552000. DialUpCheck and DIALUPCHECK_STR are two keys for one member, so their
    // defaults must agree.
    const std::vector<Expected> network = {
        INT(TovikPortNo, 2425),
        INT(NeedIPAddress, 0),
        DWORD_(IPAddressValue, 0),
        INT(NeedMacAddress, 0),
        TEXT(MacAddressValue, 20, ""),
        INT(GetMacType, 0),
        DWORD_(GroupIPAddress, (226u << 24) | (81u << 16) | (9u << 8) | 8u),
        INT(BmpUdpSendSize, 512),
        INT(BmpUdpTrys, 10),
        INT(TRANSMAX_STR, 65536),
        INT(RECVTRANSMAX_STR, 65536),
        INT(TCPBUFMAX_STR, 262144),
        INT(VIEWMAX_STR, 8388608),
        INT(DELAYTIME_STR, 500),
        INT(LISTGET_STR, 0),
        INT(LISTGETMSEC_STR, 3000),
        INT(RETRYMSEC_STR, 1500),
        INT(RETRYMAX_STR, 3),
        INT(RECVMAXNT_STR, 100),
        INT(ENCRYPTNUM_STR, 20),
        INT(FILETRANSOPT_STR, 0),
        INT(RESOLVEOPT_STR, 0),
        INT(KEEPHOSTTIME_STR, 180 * 24 * 3600),
        INT(UPDATETIME_STR, 10),
        INT(IPMsgCompatible, 1),
        INT(IsAutoRefresh, 0),
        INT(AutoRefreshTime, 60),
        INT_AT("DialUpCheck", DIALUPCHECK_STR, 0),
        INT(DIALUPCHECK_STR, 0),
    };
    // The key numbers of the reply texts start at 1 and the array slots at 0, so ReplyContent1 is
    // slot 0. StatusValue is 0 in a fresh object, although the range rule turns a stored 0 into
    // 0x80: defaults do not pass through the rules.
    const std::vector<Expected> identity = {
        TEXT(NICKNAMESTR_STR, 50, ""),
        TEXT(GROUPNAMESTR_STR, 50, ""),
        INT(NICKNAMECHECK_STR, 1),
        TEXT(PersonSign, 1024, ""),
        INT(FaceImage, 0),
        DWORD_(StatusValue, 0),
        INT(AutoReply, 1),
        CSTR(StrReply, "您好，我现在有事，一会与您联系!"),
        TEXT_AT("ReplyContent1", ReplyContent[0], 126, "好的。"),
        TEXT_AT("ReplyContent2", ReplyContent[1], 126, "我现在正有点事，一会联系。"),
        TEXT_AT("ReplyContent3", ReplyContent[2], 126, "谢谢。"),
        TEXT_AT("ReplyContent4", ReplyContent[3], 126, "有空的话过来下,我有事找你。"),
        INT(ABSENCESAVE_STR, 0),
        INT(ABSENCECHECK_STR, 0),
        INT(ABSENCEMAX_STR, 8),
        INT(AutoChangeStatus, 0),
        INT(ChangeStautsTime, 10),
        INT(OptChangeStauts, 0),
        INT(ABSENCENONPOPUP_STR, 1),
    };
    // InfoDelayTime1 to InfoDelayTime8 map to slots 0 to 7. The layout text of CustomShowUserInfo
    // is one value with \r\n line ends inside, so a change to a single line break already fails
    // the comparison.
    const std::vector<Expected> messages = {
        INT(SendOpenMsg, 1),
        INT(OPenMsgTip, 0),
        INT(ShakeMsgTip, 1),
        INT(MsgShowTipWnd, 1),
        INT(FilePopup, 1),
        INT(NOPOPUPCHECK_STR, 1),
        INT(OPENCHECK_STR, 1),
        INT(ONECLICKPOPUP_STR, 0),
        INT(SendRecvMsg, 0),
        INT(SendMsgEnter, 0),
        INT(CloseClearContent, 0),
        INT(SingleChatCloseWnd, 0),
        INT(MutiChatCloseWnd, 1),
        INT(EscCloseDlg, 0),
        INT(ShowRecvMsgBox, 1),
        INT(ShowInputStatus, 1),
        INT(ScreenShake, 1),
        INT(NoTice, 1),
        INT(NoTice2, 1),
        INT_AT("InfoDelayTime1", InfoDelayTime[0], 4),
        INT_AT("InfoDelayTime2", InfoDelayTime[1], 4),
        INT_AT("InfoDelayTime3", InfoDelayTime[2], 4),
        INT_AT("InfoDelayTime4", InfoDelayTime[3], 4),
        INT_AT("InfoDelayTime5", InfoDelayTime[4], 4),
        INT_AT("InfoDelayTime6", InfoDelayTime[5], 4),
        INT_AT("InfoDelayTime7", InfoDelayTime[6], 4),
        INT_AT("InfoDelayTime8", InfoDelayTime[7], 4),
        INT(NoShowTimeOutDayTip, 0),
        INT(NoShowInfoHaveFile, 1),
        INT(DragSendFileDirect, 0),
        INT(CaptureSrnShowWnd, 1),
        INT(SendBmpZip, 1),
        INT(SelfTeleVoiceChat, 0),
        INT(CloseDialogDeleteRes, 1),
        INT(GdiPlusTip, 1),
        INT(ChatShowWeb, 1),
        INT(DrawTitleBar, 1),
        INT(ShowChatRightWnd, 1),
        INT(SaveShowRightStatus, 1),
        INT(SaveChatDlgHeight, 1),
        INT(ChatDlgHeight, 477),
        TEXT(CustomShowUserInfo, 260,
             "用户名:##备注名##(##用户名##)\r\n主  机:##主机名##\r\n登录名:##登录名##\r\n"
             "组  名:##备注组名##(##对方组名##)\r\nIP地址:##IP地址##"),
    };
    const std::vector<Expected> sounds = {
        INT(NOBEEP_STR, 1),           INT(NOQUNBEEP_STR, 1),           INT(NOSHAKEBEEP_STR, 1),
        TEXT(SOUNDFILE_STR, 260, ""), TEXT(QUNSOUNDFILE_STR, 260, ""), TEXT(SHAKESOUNDFILE_STR, 260, ""),
    };
    // The folders are empty in a fresh object. SYSWORKDIR_STR gets its real value during Load,
    // which the load tests cover.
    const std::vector<Expected> files = {
        INT(AutoRecvFile, 0),           INT(AutoRecvPath, 1),
        INT(AutoRecvMaxFiles, 20000),   INT(AutoRecvMaxMB, 4096),
        INT(IsCustomFilePath, 0),       TEXT(CustomRecvPath, 260, ""),
        TEXT(LASTOPEN_STR, 260, ""),    TEXT(LASTSAVE_STR, 260, ""),
        TEXT(SYSWORKDIR_STR, 260, ""),  INT(LOGCHECK_STR, 1),
        TEXT(LOGFILE_STR, 260, ""),     INT(NOERASE_STR, 0),
        TEXT(FileSharePwd, 50, ""),     INT(FileShareNo, 0),
        TEXT(FileShareInfo, 16384, ""),
    };
    const std::vector<Expected> rooms = {
        INT(QunNoAdd, 0),        INT(QunNoRecvBmp, 0), INT(QunNotice, 1),       INT(QunMsgOpt, 0),
        INT(MembersShowMode, 1), INT(AllBlackList, 0), INT(NoShowBlackUser, 0), INT(StopRubbish, 1),
    };
    // UpgradeTime is written out because its width is 30 and not the 1024 of CSTR. Its expected
    // text is the overridden clock time, so this line holds only for an object created or reset
    // under that clock.
    const std::vector<Expected> mainWindow = {
        INT(WndLeft, -1),
        INT(WndTop, -1),
        INT(WndWidth, -1),
        INT(WndHeight, -1),
        INT(WndTopMost, 1),
        INT(HideMode, 0),
        INT(AutoHideWnd, 1),
        INT(AutoMemMin, 1),
        INT(LButtonIconOpen, 0),
        INT(StartRun, 1),
        INT(StartAutoMin, 1),
        INT(DbClickAutoMin, 0),
        TEXT(ICON_STR, 260, ""),
        TEXT(REVICON_STR, 260, ""),
        TEXT(ICONNOVISIBLE_STR, 260, ""),
        TEXT(MSGICON_STR, 260, ""),
        INT(AutoCheckVersion, 1),
        Expected{"UpgradeTime", SettingType::CStr, 30, s.UpgradeTime, std::string("2008-12-06 10:20:30"),
                 &s.UpgradeTime},
        INT(UpgradeInterval, 10),
        INT(ShowSearchWebBar, 1),
        INT(ShowBbsBar, 1),
        INT(IsCustomBBS, 0),
        CSTR(CustomBBSName, "托维克论坛"),
        CSTR(CustomBBSWeb, ""),
        CSTR(WebServiceUrl, ""),
        CSTR(WebNoticeUrl, ""),
        CSTR(UpgradeUrl, ""),
        CSTR(ContactMail, ""),
        CSTR(UrlLinkHistroy, ""),
        INT(CONTROLIME_STR, 0),
        INT(ABNORMALBTN_STR, 0),
        INT(DEBUG_STR, 0),
        INT(MyFriendsAutoGroup, 1),
        DWORD_(SORT_STR, 0),
    };
    // The style entries such as "13" and "1364" are texts, not numbers, and their 12-byte fields
    // hold at most 11 characters. The colours are written blue first: 0x800000 is a blue of 0x80
    // with no green or red.
    const std::vector<Expected> tree = {
        INT(SmallIconSelShowLarge, 1),
        INT(LargeImage, 1),
        INT(LargeTreeImage, 1),
        INT(MutiLargeImage, 0),
        INT(NoShowHostIfMemo, 1),
        INT(IPADDRCHECK_STR, 0),
        INT(AutoWidth, 0),
        TEXT(TreeStryleLargeIcon1_STR, 12, "13"),
        TEXT(TreeStryleLargeIcon2_STR, 12, "64"),
        TEXT(TreeStryleSmallIcon_STR, 12, "1364"),
        TEXT(ListColStryle_STR, 12, "123456"),
        TEXT(GetMacStryle_STR, 12, "43"),
        INT(TreeBkStyle, 1),
        INT(TreeDefaultPic, 1),
        TEXT(TreeBmpPath, 260, ""),
        INT(TreeBmpStretch, 0),
        INT(TreeGradMode, 0),
        DWORD_(TreeGradClr1, 0xFFFFFF),
        DWORD_(TreeGradClr2, 0xF8EBC4),
        DWORD_(TreeFillClr, 0xFFFFFF),
        DWORD_(TreeSelFrameClr, 0xC6A88B),
        DWORD_(TreeSelFillClr, 0xFEE9CE),
        DWORD_(TreeNickClr, 0x000000),
        DWORD_(TreeHostClr, 0x800000),
        DWORD_(TreeSignClr, 0x808080),
        DWORD_(TreeIPClr, 0xFF8080),
        DWORD_(TreeTypeClr, 0xFF0000),
        DWORD_(TreeObjectGroupClr, 0xA27A00),
        DWORD_(TreeGroupClr, 0x400040),
        DWORD_(TreeUserClr, 0x404000),
        INT(SENDNICKNAME_STR, 100),
        INT(SENDHOSTNAME_STR, 100),
        INT(SENDUSERNAME_STR, 100),
        INT(SENDGROUPNAME_STR, 150),
        INT(SENDTYPENAME_STR, 150),
        INT(SENDIPADDR_STR, 100),
    };
    // Colours have the byte order 0xBBGGRR here too, so 0xE5B88F means red 0x8F, green 0xB8 and
    // blue 0xE5.
    const std::vector<Expected> skin = {
        DWORD_(MainBarFrameColor, 0xE5B88F),
        DWORD_(MainBarLeftTopColor, 0xFAECD9),
        DWORD_(MainBarRightBtmColor, 0xFFFBDD),
        DWORD_(MainBarRightBtm2Color, 0xFFFBDD),
        DWORD_(ChatBkColor1, 0xFAECD9),
        DWORD_(ChatBkColor2, 0xFFFBDD),
        DWORD_(ChatMsgWndFrameClr, 0xE5B88F),
        DWORD_(ChatFontColor, 0x933E1E),
        INT(SkinWeekChange, 0),
        INT(MainOpacity, 0),
        INT(ChatOpacity, 0),
        INT(MsgOpacity, 0),
        INT(OtherOpacity, 0),
    };
    const std::vector<Expected> plugins = {
        TEXT(PluginsPauseClsid, 800, ""),
    };
    return {chatFont, network, identity, messages, sounds, files, rooms, mainWindow, tree, skin, plugins};
}

// Keys whose default is not a plain value: checked on their own below.
const std::set<std::string> kSpecialKeys = {"UserCustomHeadPic", "UserCustomPicture", "ChatWndEdgeClr"};

// Gives the address a table entry leads to within s. Comparing addresses shows a key wired to the
// wrong member even when both members have the same default, which a comparison of values would
// miss.
const void* MemberAddress(const SettingKey& key, CSettings& s)
{
    // The lambda names its return type because std::visit needs the same type from each
    // alternative, while the pointers differ in type.
    return std::visit(
        [&](auto field) -> const void* {
            // The branch has to be chosen at compile time: a text field yields a view with data(),
            // the other alternatives yield a plain pointer on which data() would not compile.
            if constexpr (std::is_same_v<decltype(field), TextField>) {
                return field(s).data();
            } else {
                return field(s);
            }
        },
        key.field);
}

// Compares values only; type, width and address are left to the key-table test. The three keys in
// kSpecialKeys are not in the sections, so callers check them separately.
void ExpectSectionDefaults(CSettings& s)
{
    for (const auto& section : ExpectedSections(s)) {
        for (const Expected& e : section)
            EXPECT_EQ(e.actual, e.expected) << e.key;
    }
}

// Scribbles over every value the key table reaches, so that a reset has something to undo.
void Scribble(CSettings& s)
{
    // Going through the table rather than a list of members means a newly added number or text key
    // is changed here without further work.
    for (const SettingKey& key : SettingKeys()) {
        switch (TypeOf(key)) {
            case SettingType::Int:
            case SettingType::Dword:
                // 77 differs from the plain number defaults and still fits the one-byte fields of
                // the chat font. ChatWndEdgeClr is a Dword in the table and therefore becomes 77
                // as well.
                SetNumber(key, s, 77);
                break;
            case SettingType::Text:
            case SettingType::CStr:
                SetText(key, s, "x");
                break;
            // Blobs have no number or text setter in this switch, so UserCustomHeadPic is filled
            // by hand after the loop.
            case SettingType::Blob:
                break;
        }
    }
    s.UserCustomHeadPic.assign(3, 1);
    // The hot-key arrays and PRIVTYPE_STR are not in the key table, so the loop above cannot reach
    // them.
    s.virtualcode[0] = 0x58;
    s.modifiers[0] = 6;
    s.PRIVTYPE_STR = 3;
    // The loop left 77 here. With 3 the list built by InitAbsenceModes is shorter than the
    // default, so a reset that forgets to rebuild it leaves 3 modes and not 8.
    s.ABSENCEMAX_STR = 3;
    s.InitAbsenceModes();
}

}  // namespace

TEST(SettingsDefaults, FreshObjectHoldsEveryDefault)
{
    // Must come before the object is created, because the expected UpgradeTime is this moment. The
    // number is 10:20:30 in UTC, so the text matches only while no zone offset is added.
    ClockOverride clock(0, 1228558830);  // 2008-12-06 10:20:30 local
    CSettings s;
    ExpectSectionDefaults(s);
    EXPECT_EQ(s.chatFont, DefaultChatFont());
    EXPECT_TRUE(s.UserCustomHeadPic.empty());
    EXPECT_TRUE(s.UserCustomPicture.empty());
    EXPECT_EQ(s.PRIVTYPE_STR, 2);
    EXPECT_TRUE(s.PRIVBLOB_STR.empty());
    EXPECT_TRUE(s.PRIVSEED_STR.empty());
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(s.virtualcode[i] == 0 && s.modifiers[i] == 0) << i;
    // A new object has not chosen its storage yet. Load decides that, and on a first start it
    // switches to XML and fills in the path.
    EXPECT_FALSE(s.useXml);
    EXPECT_STREQ(s.xmlPath, "");
    // A fresh object starts at 0, yet a reset leaves the colour alone, so this value is checked
    // here and not in the shared list.
    EXPECT_EQ(s.ChatWndEdgeClr, 0u);
    EXPECT_TRUE(s.BROADCAST_STR.empty() && s.broadcastNodes.empty() && s.broadcastAddresses.empty());
    EXPECT_TRUE(s.dialUpHosts.empty() && s.RUBBISH_STR.empty() && s.MemberGroups.empty());
    EXPECT_TRUE(s.memoGroupNames.empty() && s.memoNickNames.empty() && s.memoUsesInfos.empty());
    EXPECT_TRUE(s.memoHostStatus.empty() && s.ObjectGroupStatus.empty());
    EXPECT_TRUE(s.LASTPERSON_STR.empty() && s.lastPersonKeys.empty());
    EXPECT_TRUE(s.groupNameIndex.empty() && s.rangeGroupNameIndex.empty());
    EXPECT_EQ(s.hostLists[0], nullptr);
    EXPECT_EQ(CSettings::GetAppKeyName(), "Tovik");
}

TEST(SettingsDefaults, ResetRestoresDefaultsOverChangedValues)
{
    ClockOverride clock(0, 1228558830);
    CSettings s;
    s.ChatWndEdgeClr = 0x123456;
    // Has to run after the assignment above, since it overwrites the edge colour through the key
    // table. The 77 it leaves is what the last check expects to survive the reset.
    Scribble(s);
    s.ResetToDefaults();
    ExpectSectionDefaults(s);
    EXPECT_EQ(s.chatFont, DefaultChatFont());
    EXPECT_TRUE(s.UserCustomHeadPic.empty());
    EXPECT_EQ(s.virtualcode[0], 0);
    EXPECT_EQ(s.modifiers[0], 0);
    EXPECT_EQ(s.PRIVTYPE_STR, 2);
    // Scribble left three modes, so eight shows that the reset also rebuilt the list from the
    // restored ABSENCEMAX_STR and did not just reset the number.
    EXPECT_EQ(s.AbsenceModes.size(), 8u);
    // The edge colour has no default: a reset (and so a load without the key) keeps it.
    EXPECT_EQ(s.ChatWndEdgeClr, 77u);
}

// Compares the key table and the expected list in both directions: a key missing from either one,
// listed twice, or tied to a wrong type, width or member fails. Adding a key to the program
// therefore means adding it to ExpectedSections or kSpecialKeys too.
TEST(SettingsKeyTable, ListsEveryKeyOnceWithItsTypeWidthAndMember)
{
    CSettings s;
    // Starting with the special keys makes the insert below fail if one of them is also listed in
    // a section.
    std::set<std::string> listed = kSpecialKeys;
    for (const auto& section : ExpectedSections(s)) {
        for (const Expected& e : section) {
            EXPECT_TRUE(listed.insert(e.key).second) << "listed twice in the test: " << e.key;
            const SettingKey* key = FindSettingKey(e.key);
            // Stops the test here, because the next checks dereference the pointer.
            ASSERT_NE(key, nullptr) << e.key;
            EXPECT_EQ(TypeOf(*key), e.type) << e.key;
            EXPECT_EQ(key->width, e.width) << e.key;
            // Both addresses come from the same s. With a second object they would differ even for
            // a correct entry.
            EXPECT_EQ(MemberAddress(*key, s), e.member) << e.key;
        }
    }
    std::set<std::string> inTable;
    for (const SettingKey& key : SettingKeys()) {
        EXPECT_TRUE(inTable.insert(key.key).second) << "duplicate key " << key.key;
        // The set comparison after the loop would fail as well, but this check names the key that
        // is missing from the list.
        EXPECT_TRUE(listed.count(key.key)) << "key not in the settings tables: " << key.key;
    }
    EXPECT_EQ(inTable, listed);
    EXPECT_EQ(FindSettingKey("tovikportno"), nullptr);  // keys are case-sensitive

    EXPECT_EQ(TypeOf(*FindSettingKey("UserCustomHeadPic")), SettingType::Blob);
    EXPECT_EQ(MemberAddress(*FindSettingKey("UserCustomPicture"), s), &s.UserCustomPicture);
    EXPECT_EQ(TypeOf(*FindSettingKey("ChatWndEdgeClr")), SettingType::Dword);
    EXPECT_EQ(MemberAddress(*FindSettingKey("ChatWndEdgeClr"), s), &s.ChatWndEdgeClr);
}

TEST(SettingsKeyTable, SaveGroupsSubKeysAndExceptions)
{
    // These 15 keys and the six column widths below are the exceptions; any key in neither set
    // must be in group 0x0001 and have no sub-key. A new key that is saved elsewhere has to be
    // added to one of the sets.
    const std::set<std::string> fontKeys = {"Height",         "Width",        "Escapement",    "Orientation",
                                            "Weight",         "Italic",       "UnderLine",     "StrikeOut",
                                            "CharSet",        "OutPrecision", "ClipPrecision", "Quality",
                                            "PitchAndFamily", "FaceName",     "FontColor"};
    const std::set<std::string> widthKeys = {"SENDNICKNAME_STR",  "SENDHOSTNAME_STR", "SENDUSERNAME_STR",
                                             "SENDGROUPNAME_STR", "SENDTYPENAME_STR", "SENDIPADDR_STR"};
    for (const SettingKey& key : SettingKeys()) {
        if (fontKeys.count(key.key)) {
            EXPECT_EQ(key.saveGroup, 0x0008u) << key.key;
            // Tests a single bit, so a font key may carry further flags without failing here.
            EXPECT_TRUE(key.flags & kChatFontKey) << key.key;
        } else if (widthKeys.count(key.key)) {
            EXPECT_EQ(key.saveGroup, 0x0004u) << key.key;
            EXPECT_STREQ(key.subKey, "WINSIZE_STR") << key.key;
        } else {
            EXPECT_EQ(key.saveGroup, 0x0001u) << key.key;
            EXPECT_EQ(key.subKey, nullptr) << key.key;
        }
    }
    struct FlagCase {
        const char* key;
        unsigned flags;
    };
    // The whole flag word is compared, so an extra flag fails as much as a missing one. The rows
    // with 0 state that the key has no exception. Flags on keys not listed here are not checked by
    // this table.
    const FlagCase flagCases[] = {
        {"UPDATETIME_STR", kNotRead},
        {"ABSENCESAVE_STR", kNotWritten},
        {"ABSENCECHECK_STR", kNotWritten | kReadOnlyWhenAbsenceSave},
        {"ABSENCEMAX_STR", kNotWritten},
        {"DialUpCheck", kSecondKey},
        {"DIALUPCHECK_STR", 0},
        {"SYSWORKDIR_STR", kNotWrittenInLocalMode},
        {"LOGFILE_STR", kNotWrittenInLocalMode},
        {"FileShareNo", kRangeAlsoOnSave},
        {"TovikPortNo", 0},
    };
    for (const FlagCase& c : flagCases)
        EXPECT_EQ(FindSettingKey(c.key)->flags, c.flags) << c.key;

    // The two dial-up keys hold one member, and the key the load keeps comes last.
    const auto keys = SettingKeys();
    const SettingKey* second = FindSettingKey("DialUpCheck");
    // Makes sure an entry follows before the next line reads it; without this a DialUpCheck at the
    // end of the table would be read past its end.
    ASSERT_LT(second + 1, keys.data() + keys.size());
    EXPECT_STREQ((second + 1)->key, "DIALUPCHECK_STR");
    CSettings s;
    EXPECT_EQ(MemberAddress(*second, s), &s.DIALUPCHECK_STR);
    EXPECT_EQ(MemberAddress(*FindSettingKey("DIALUPCHECK_STR"), s), &s.DIALUPCHECK_STR);
}

TEST(SettingsKeyTable, RangeRulesReplaceOutOfRangeNumbers)
{
    struct Case {
        const char* key;
        long long stored;
        long long loaded;
    };
    // Most limits come as pairs on both sides of the edge: 217 is replaced and 218 stays. The
    // replacement is not always the default: NICKNAMECHECK_STR gives 0 for a stored 2 although its
    // default is 1, and AutoRefreshTime raises 9 to its lower limit 10, not to 60. StatusValue
    // gets bit 0x80 added, so 0x14 becomes 0x94. The upper limit of FileShareNo is 2147483647 less
    // 500.
    const Case cases[] = {
        {"BmpUdpSendSize", 217, 512},
        {"BmpUdpSendSize", 218, 218},
        {"BmpUdpSendSize", 65536, 65536},
        {"BmpUdpSendSize", 65537, 512},
        {"BmpUdpTrys", -1, 10},
        {"BmpUdpTrys", 0, 0},
        {"BmpUdpTrys", 15, 15},
        {"BmpUdpTrys", 16, 10},
        {"ChatDlgHeight", 259, 477},
        {"ChatDlgHeight", 260, 260},
        {"ChatDlgHeight", 600, 600},
        {"ChatDlgHeight", 601, 477},
        {"NICKNAMECHECK_STR", 1, 1},
        {"NICKNAMECHECK_STR", 2, 0},
        {"NICKNAMECHECK_STR", -1, 0},
        {"StatusValue", 0, 0x80},
        {"StatusValue", 0x14, 0x94},
        {"AutoRefreshTime", 9, 10},
        {"AutoRefreshTime", 10, 10},
        {"TRANSMAX_STR", 7, 65536},
        {"TRANSMAX_STR", 8, 8},
        {"RECVTRANSMAX_STR", 7, 65536},
        {"RECVTRANSMAX_STR", 8, 8},
        {"TCPBUFMAX_STR", 8191, 262144},
        {"TCPBUFMAX_STR", 8192, 8192},
        {"VIEWMAX_STR", 1048575, 8388608},
        {"VIEWMAX_STR", 1048576, 1048576},
        {"FileShareNo", -1, 0},
        {"FileShareNo", 2147483147, 2147483147},
        {"FileShareNo", 2147483148, 0},
        {"ABSENCEMAX_STR", -1, 8},
        {"ABSENCEMAX_STR", 7, 8},
        {"ABSENCEMAX_STR", 100, 100},
        {"ABSENCEMAX_STR", 1000000000, 8},
        {"TovikPortNo", 5, 5},  // checked by the buddy panel, not here
    };
    CSettings s;
    for (const Case& c : cases) {
        const SettingKey& key = *FindSettingKey(c.key);
        // Stores the raw number first; the limit is applied only by the separate call that
        // follows. Each case sets its own key anew, so sharing one object does not carry results
        // over.
        SetNumber(key, s, c.stored);
        ApplyRangeRule(key, s);
        EXPECT_EQ(GetNumber(key, s), c.loaded) << c.key << " stored " << c.stored;
    }
}

TEST(SettingsKeyTable, RangeRulesTrimTextsAndCheckTheUpgradeTime)
{
    // The fallback for an unusable upgrade time is the current time, so the clock has to be fixed
    // for the three rejected inputs below.
    ClockOverride clock(0, 1228558830);
    struct Case {
        const char* key;
        const char* stored;
        const char* loaded;
    };
    // Blanks, tabs and line ends go from both ends. A time must also be a possible date:
    // "2009-13-02" has the right shape but month 13, and is replaced like an empty text.
    const Case cases[] = {
        {"StrReply", "  请稍候 \r\n", "请稍候"},
        {"CustomBBSName", "\t论坛 ", "论坛"},
        {"CustomBBSWeb", " http://example.org/ ", "http://example.org/"},
        {"UrlLinkHistroy", " 1|2| ", "1|2|"},
        {"UpgradeTime", "2009-01-02 03:04:05", "2009-01-02 03:04:05"},
        {"UpgradeTime", "", "2008-12-06 10:20:30"},
        {"UpgradeTime", "yesterday", "2008-12-06 10:20:30"},
        {"UpgradeTime", "2009-13-02 03:04:05", "2008-12-06 10:20:30"},
        {"NICKNAMESTR_STR", " 小王 ", " 小王 "},  // texts without a rule stay as read
    };
    CSettings s;
    for (const Case& c : cases) {
        const SettingKey& key = *FindSettingKey(c.key);
        SetText(key, s, c.stored);
        ApplyRangeRule(key, s);
        EXPECT_EQ(GetText(key, s), c.loaded) << c.key << " stored '" << c.stored << "'";
    }
}

TEST(SettingsKeyTable, TextsAreCutToTheirFields)
{
    CSettings s;
    // The field has 50 bytes and one is the terminator, so 49 of the 60 characters remain.
    SetText(*FindSettingKey("NICKNAMESTR_STR"), s, std::string(60, 'n'));
    EXPECT_EQ(std::string(s.NICKNAMESTR_STR), std::string(49, 'n'));
    // ReplyContent2 is slot 1 with 126 bytes, so 125 characters fit. Uncut, the 300 characters
    // would run on into slot 2, which the check after next reads.
    SetText(*FindSettingKey("ReplyContent2"), s, std::string(300, 'r'));
    EXPECT_EQ(std::string(s.ReplyContent[1]), std::string(125, 'r'));
    EXPECT_STREQ(s.ReplyContent[2], "谢谢。");  // the neighbouring slot is untouched
    SetText(*FindSettingKey("StrReply"), s, std::string(2000, 'x'));
    EXPECT_EQ(s.StrReply.size(), 2000u);  // the read buffer limits cstr values, not the member
}

TEST(SettingsAbsenceModes, TextsHoldTheReplyAndHeadsTheModeNames)
{
    CSettings s;
    const char* const heads[] = {"暂离", "用餐", "开会", "来客", "出去", "回家", "很困", "工作"};
    // An ASSERT, because the loop indexes eight entries and must not run on a shorter list.
    ASSERT_EQ(s.AbsenceModes.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_STREQ(s.AbsenceModes[i].head, heads[i]) << i;
        EXPECT_STREQ(s.AbsenceModes[i].text, "您好，我现在有事，一会与您联系!") << i;
    }

    // Two more modes than there are names, and a reply longer than the text field, so one rebuild
    // shows both the fallback name and the cut.
    s.ABSENCEMAX_STR = 10;
    s.StrReply = std::string(300, 'a');
    // The list holds copies of the reply, so changing StrReply or ABSENCEMAX_STR has no effect on
    // it until this call.
    s.InitAbsenceModes();
    ASSERT_EQ(s.AbsenceModes.size(), 10u);
    EXPECT_STREQ(s.AbsenceModes[7].head, "工作");
    // Modes past the eight names take the first one. Slot 9 is checked as well because names that
    // merely started over would give 用餐 there, while slot 8 would look right either way.
    EXPECT_STREQ(s.AbsenceModes[8].head, "暂离");
    EXPECT_STREQ(s.AbsenceModes[9].head, "暂离");
    // The text field takes 259 characters and the terminator, so 41 of the 300 are lost.
    EXPECT_EQ(std::string(s.AbsenceModes[9].text), std::string(259, 'a'));
}

TEST(SettingsRecords, ChatFontDefaultsAndLayout)
{
    const ChatFont font = DefaultChatFont();
    EXPECT_EQ(font.lfHeight, -14);
    EXPECT_EQ(font.lfWidth, 0);
    EXPECT_EQ(font.lfEscapement, 0);
    EXPECT_EQ(font.lfOrientation, 0);
    EXPECT_EQ(font.lfWeight, 500);
    EXPECT_EQ(font.lfItalic, 0);
    EXPECT_EQ(font.lfUnderline, 0);
    EXPECT_EQ(font.lfStrikeOut, 0);
    EXPECT_EQ(font.lfCharSet, 134);
    EXPECT_EQ(font.lfOutPrecision, 0);
    EXPECT_EQ(font.lfClipPrecision, 16);
    EXPECT_EQ(font.lfQuality, 0);
    EXPECT_EQ(font.lfPitchAndFamily, 32);
    EXPECT_EQ(std::string(font.lfFaceName), "\xCB\xCE\xCC\xE5");  // 宋体 in GBK
    EXPECT_EQ(font.color, 0u);
    // The three numbers fit together: 28 bytes of numeric fields, 32 bytes of face name and a
    // 4-byte colour make 64, with no padding between them.
    EXPECT_EQ(sizeof(ChatFont), 64u);
    EXPECT_EQ(offsetof(ChatFont, lfFaceName), 28u);
    EXPECT_EQ(offsetof(ChatFont, color), 60u);
}

TEST(SettingsRecords, ColoursAreBlueGreenRed)
{
    CSettings s;
    // RGB takes red first but puts it in the lowest byte, so the arguments appear in reverse order
    // to the hex constant 0xE5B88F.
    EXPECT_EQ(s.MainBarFrameColor, RGB(0x8F, 0xB8, 0xE5));
    EXPECT_EQ(GetBValue(s.TreeHostClr), 0x80);  // dark blue host names
    EXPECT_EQ(GetRValue(s.TreeHostClr), 0);
    EXPECT_EQ(GetBValue(s.TreeTypeClr), 0xFF);
    EXPECT_EQ(s.ChatFontColor, RGB(0x1E, 0x3E, 0x93));
}

TEST(SettingsRecords, NewElementsAndOptionWordNumbers)
{
    // Being const, it also shows that OptionWord can be read on a constant record; the numbered
    // record below is written through the same name.
    const BuddyGroupRecord group;
    EXPECT_STREQ(group.name, "");
    EXPECT_EQ(group.collapsed, 1);
    EXPECT_EQ(group.stateFlag, 1);
    for (int i = 0; i < BuddyGroupRecord::kOptionWordCount; ++i) {
        EXPECT_EQ(group.OptionWord(i), i == 1 ? 1 : 0) << i;  // word 1 is stateFlag
    }
    EXPECT_EQ(group.ipFrom, 0u);
    EXPECT_EQ(group.ipTo, 0u);
    EXPECT_STREQ(group.soundFile, "");

    // Each word gets its own number, so reading the named members back shows which index each one
    // has: 117 in stayVisible means word 17. Inserting a member in the middle would shift the
    // numbers after it.
    BuddyGroupRecord numbered;
    for (int i = 0; i < BuddyGroupRecord::kOptionWordCount; ++i)
        numbered.OptionWord(i) = 100 + i;
    EXPECT_EQ(numbered.reserved1, 100);
    EXPECT_EQ(numbered.stateFlag, 101);
    EXPECT_EQ(numbered.ownRemoteAssist, 102);
    EXPECT_EQ(numbered.shareWithoutPassword, 110);
    EXPECT_EQ(numbered.blackList, 111);
    EXPECT_EQ(numbered.stayVisible, 117);
    EXPECT_EQ(numbered.sound, 127);
    // The stored layout: the option words follow the name and two words; the sound file follows them.
    EXPECT_EQ(offsetof(BuddyGroupRecord, collapsed), 52u);
    EXPECT_EQ(offsetof(BuddyGroupRecord, memberCount), 56u);
    EXPECT_EQ(offsetof(BuddyGroupRecord, sortSetting), 432u);
    EXPECT_EQ(offsetof(BuddyGroupRecord, reserved1), 60u);
    // Word 27 begins at 60 + 27 * 4 = 168 and takes four bytes, so the sound file begins at 172.
    EXPECT_EQ(offsetof(BuddyGroupRecord, sound), 60u + 27 * 4);
    EXPECT_EQ(offsetof(BuddyGroupRecord, soundFile), 172u);
    EXPECT_EQ(offsetof(BuddyGroupRecord, autoReceive), 436u);
    EXPECT_EQ(offsetof(BuddyGroupRecord, ipTo), 444u);

    // The record still holds 100 to 127 in its option words, so this shows that construction
    // replaces old content: stayVisible goes from 117 to 0, and stateFlag returns to 1, its
    // default, not to 0.
    ConstructBuddyGroupRecords(&numbered, 1);
    EXPECT_EQ(numbered.stayVisible, 0);
    EXPECT_EQ(numbered.stateFlag, 1);

    SpamRuleRecord rules[2];
    // Only the second rule is changed, so a construction that ignored the count and handled just
    // the first would be noticed.
    rules[1].action = 4;
    rules[1].content[0] = 'x';
    ConstructSpamRuleRecords(rules, 2);
    EXPECT_EQ(rules[1].action, 0);
    EXPECT_STREQ(rules[1].content, "");
    // The size and the offset of note together leave 260 bytes for the end of the record, from 276
    // to 536.
    EXPECT_EQ(sizeof(SpamRuleRecord), 536u);
    EXPECT_EQ(offsetof(SpamRuleRecord, note), 276u);
}
