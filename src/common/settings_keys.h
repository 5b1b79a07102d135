#pragma once
// The key table: one descriptor for every plain stored value of the settings object. The defaults,
// the load and the save all walk this one table, so a key is listed once.
#include "platform/win_types.h"

#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

class CSettings;

// Save groups: the bits of CSettings::Save's flags argument.
enum SettingsSaveGroup : DWORD {
    kSaveMainValues = 0x0001,
    kSaveGroupRooms = 0x0002,
    kSaveColumnWidths = 0x0004,
    kSaveChatFont = 0x0008,
    kSaveRecentContacts = 0x0020,
    kSaveKeyStore = 0x8000,
    kSaveEverything = 0xFFFFFFFF,
};

// int and dword are stored as a registry DWORD or decimal text; text N is read into an N-byte field;
// cstr is a dynamic string read through a fixed buffer; blob is binary data.
enum class SettingType { Int, Dword, Text, CStr, Blob };

// How a key reaches its member. Int keys are held in an int or, for the chat font, in a byte.
using IntField = int* (*)(CSettings&);
using ByteField = BYTE* (*)(CSettings&);
using DwordField = DWORD* (*)(CSettings&);
using TextField = std::span<char> (*)(CSettings&);
using StringField = std::string* (*)(CSettings&);
using BlobField = std::vector<BYTE>* (*)(CSettings&);
using SettingField = std::variant<IntField, ByteField, DwordField, TextField, StringField, BlobField>;

// The default a reset assigns: none (the member keeps its value; blobs are emptied), a number, a text,
// or a text computed at reset time.
using SettingDefault = std::variant<std::monostate, long long, const char*, std::string (*)()>;

// The check a load applies after reading a value.
enum class RangeKind {
    None,
    Within,         // low..high, else replacement
    AtLeast,        // below low: replacement
    OneElseZero,    // 1 stays 1, anything else becomes 0
    SetBits,        // low's bits are set
    Trim,           // blanks trimmed from both ends
    DateTimeOrNow,  // not "YYYY-MM-DD hh:mm:ss": the current local time
};

struct RangeRule {
    RangeKind kind = RangeKind::None;
    long long low = 0;
    long long high = 0;
    long long replacement = 0;
};

// Exceptions to "read by the load, written by save group saveGroup".
enum SettingFlag : unsigned {
    kNotRead = 0x01,                  // written by the save, never read: each start uses the default
    kNotWritten = 0x02,               // read by the load, never written
    kSecondKey = 0x04,                // a second key of the member of the key that follows it in the
                                      // table: not reset, read first (so the other key wins), written alike
    kNotWrittenInLocalMode = 0x08,    // in local mode the save leaves it out
    kReadOnlyWhenAbsenceSave = 0x10,  // read only when ABSENCESAVE_STR is not 0
    kRangeAlsoOnSave = 0x20,          // the save applies the range rule before writing
    kChatFontKey = 0x40,              // a field of the chat font: its default is DefaultChatFont()'s
};

struct SettingKey {
    const char* key;
    SettingField field;
    int width = 0;  // text N: N, the read limit; cstr: the read buffer; 0 for numbers and blobs
    SettingDefault defaultValue = {};
    RangeRule range = {};
    DWORD saveGroup = kSaveMainValues;
    const char* subKey = nullptr;  // the sub-key holding the value; null: the settings key itself
    unsigned flags = 0;
};

// The whole table, in the order of the settings' sections.
std::span<const SettingKey> SettingKeys();

// The descriptor of a key (exact, case-sensitive), or null.
const SettingKey* FindSettingKey(std::string_view key);

SettingType TypeOf(const SettingKey& key);

// Numbers of int and dword keys, widened; SetNumber narrows to the member's type.
long long GetNumber(const SettingKey& key, CSettings& settings);
void SetNumber(const SettingKey& key, CSettings& settings, long long value);

// The text of a text or cstr key; SetText cuts to the field (at most width - 1 bytes for text N).
std::string GetText(const SettingKey& key, CSettings& settings);
void SetText(const SettingKey& key, CSettings& settings, std::string_view text);

void AssignDefault(const SettingKey& key, CSettings& settings);
void ApplyRangeRule(const SettingKey& key, CSettings& settings);

// The current local time as "%04d-%02d-%02d %02d:%02d:%02d" (UpgradeTime's default).
std::string CurrentTimeText();

// The default skin (also what the load restores when it corrects an old skin).
inline constexpr COLORREF kDefaultMainBarFrameColor = 0xE5B88F;
inline constexpr COLORREF kDefaultMainBarLeftTopColor = 0xFAECD9;
inline constexpr COLORREF kDefaultMainBarRightBtmColor = 0xFFFBDD;
inline constexpr COLORREF kDefaultMainBarRightBtm2Color = 0xFFFBDD;
inline constexpr COLORREF kDefaultChatFontColor = 0x933E1E;
// The default peer-information template of the chat windows, also the one they format line by line.
inline constexpr const char* kDefaultPeerInfoTemplate =
    "用户名:##备注名##(##用户名##)\r\n主  机:##主机名##\r\n登录名:##登录名##\r\n"
    "组  名:##备注组名##(##对方组名##)\r\nIP地址:##IP地址##";

// The caption of the built-in forum link, CustomBBSName's default.
inline constexpr const char kDefaultForumName[] = "托维克论坛";
