// Reading and writing the key table's plain values, the hot keys, binary values and numbered texts.
#include "common/config_store.h"
#include "common/settings.h"
#include "common/settings_keys.h"
#include "common/settings_persist.h"
#include "common/string_helpers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A null subkey means the level outside any subkey. Two nulls match by the pointer test, null and
// a name differ, and strcmp is never given a null.
bool SameSubKey(const char* a, const char* b)
{
    return a == b || (a != nullptr && b != nullptr && std::strcmp(a, b) == 0);
}

// Reads one value into a local first, so a value that is missing leaves the field as it was.
void ReadSettingKey(CConfigStore& store, const SettingKey& key, CSettings& settings)
{
    switch (TypeOf(key)) {
        case SettingType::Int: {
            int value = 0;
            if (store.GetInt(key.key, &value)) SetNumber(key, settings, value);
            break;
        }
        case SettingType::Dword: {
            DWORD value = 0;
            if (store.GetDword(key.key, &value)) SetNumber(key, settings, value);
            break;
        }
        case SettingType::Text:
        case SettingType::CStr: {
            // The buffer is exactly key.width bytes, and the same width is passed as the limit of
            // the read.
            std::vector<char> buffer(static_cast<std::size_t>(key.width), '\0');
            if (store.GetString(key.key, buffer.data(), key.width)) SetText(key, settings, buffer.data());
            break;
        }
        // Blobs have their own pass, ReadTableBlobs.
        case SettingType::Blob:
            break;
    }
    // Runs even when nothing was read, so a value already in the field is held to the rule too.
    ApplyRangeRule(key, settings);
}

void WriteSettingKey(CConfigStore& store, const SettingKey& key, CSettings& settings)
{
    // Corrects the field in memory as well, so the settings and the store agree after the save.
    if (key.flags & kRangeAlsoOnSave) ApplyRangeRule(key, settings);
    switch (TypeOf(key)) {
        case SettingType::Int:
            store.SetInt(key.key, static_cast<int>(GetNumber(key, settings)));
            break;
        case SettingType::Dword:
            store.SetDword(key.key, static_cast<DWORD>(GetNumber(key, settings)));
            break;
        case SettingType::Text:
        case SettingType::CStr:
            store.SetString(key.key, GetText(key, settings).c_str());
            break;
        case SettingType::Blob:
            break;
    }
}

// "virtualcode", "virtualcode2", ... for hot key 0, 1, ...
std::string HotKeyName(const char* stem, int index)
{
    return index == 0 ? std::string(stem) : stem + std::to_string(index + 1);
}

}  // namespace

// Opens nothing itself: the caller must have opened subKey already, or pass nullptr for the keys
// outside any subkey. Chat font keys are left to LoadChatFont.
void ReadTableKeys(CConfigStore& store, CSettings& settings, const char* subKey)
{
    for (const SettingKey& key : SettingKeys()) {
        if (!SameSubKey(key.subKey, subKey) || (key.flags & (kNotRead | kChatFontKey))) continue;
        // Tests the value held at this moment, so whatever sets ABSENCESAVE_STR has to run before
        // these rows are reached.
        if ((key.flags & kReadOnlyWhenAbsenceSave) && settings.ABSENCESAVE_STR == 0) continue;
        ReadSettingKey(store, key, settings);
    }
}

// Walks the table once and keeps a subkey open across neighbouring rows that share it. Rows under
// A, A, none, B lead to open A, close A, open B, close B. Rows of one subkey that are not adjacent
// still work, at the price of opening it again.
void WriteTableKeys(CConfigStore& store, CSettings& settings, DWORD saveGroup, BOOL localMode)
{
    const char* openSubKey = nullptr;
    bool subKeyUsable = true;
    for (const SettingKey& key : SettingKeys()) {
        if (key.saveGroup != saveGroup || (key.flags & kNotWritten) || TypeOf(key) == SettingType::Blob)
            continue;
        if (localMode && (key.flags & kNotWrittenInLocalMode)) continue;
        if (!SameSubKey(key.subKey, openSubKey)) {
            // The previous subkey is closed before the next one is opened, and only if its opening
            // succeeded.
            if (openSubKey != nullptr && subKeyUsable) store.CloseKey();
            openSubKey = key.subKey;
            // When the subkey cannot be opened, its rows are skipped until a row with another
            // subkey comes.
            subKeyUsable = openSubKey == nullptr || store.OpenKey(openSubKey, TRUE);
        }
        if (subKeyUsable) WriteSettingKey(store, key, settings);
    }
    // The loop closes a subkey only on a change, so the last one is still open here.
    if (openSubKey != nullptr && subKeyUsable) store.CloseKey();
}

// Replaces each blob field outright: an absent value gives an empty vector, whereas a plain value
// that is absent keeps what the field held.
void ReadTableBlobs(CConfigStore& store, CSettings& settings)
{
    for (const SettingKey& key : SettingKeys())
        if (auto field = std::get_if<BlobField>(&key.field))
            *(*field)(settings) = ReadBinaryValue(store, key.key);
}

// Takes the blobs of the whole table, whatever their save group or flags; WriteTableKeys passes
// over them.
void WriteTableBlobs(CConfigStore& store, CSettings& settings)
{
    for (const SettingKey& key : SettingKeys())
        if (auto field = std::get_if<BlobField>(&key.field))
            WriteBinaryValue(store, key.key, *(*field)(settings));
}

// Starts from the default font, so a missing key keeps its default part. A zero height, a zero
// weight or a blank face name then discards the whole font, not just the bad part.
void LoadChatFont(CConfigStore& store, CSettings& settings)
{
    settings.chatFont = DefaultChatFont();
    for (const SettingKey& key : SettingKeys())
        if (key.flags & kChatFontKey) ReadSettingKey(store, key, settings);
    const ChatFont& font = settings.chatFont;
    const std::string face(FixedFieldText(font.lfFaceName));
    if (font.lfHeight == 0 || font.lfWeight == 0 || TrimWhiteSpace(face).empty())
        settings.chatFont = DefaultChatFont();
}

// A missing or negative number leaves the hot key as it was. Larger numbers keep their low 16
// bits: 65601 (0x10041) becomes 65 (0x41).
void ReadHotKeys(CConfigStore& store, CSettings& settings)
{
    for (int i = 0; i < 4; ++i) {
        int value = 0;
        if (store.GetInt(HotKeyName("virtualcode", i).c_str(), &value) && value >= 0)
            settings.virtualcode[i] = static_cast<WORD>(value & 0xFFFF);
        if (store.GetInt(HotKeyName("modifiers", i).c_str(), &value) && value >= 0)
            settings.modifiers[i] = static_cast<WORD>(value & 0xFFFF);
    }
}

// Uses the same names as ReadHotKeys; a change to the stems or the count of four has to be made in
// both.
void WriteHotKeys(CConfigStore& store, const CSettings& settings)
{
    for (int i = 0; i < 4; ++i) {
        store.SetInt(HotKeyName("virtualcode", i).c_str(), settings.virtualcode[i]);
        store.SetInt(HotKeyName("modifiers", i).c_str(), settings.modifiers[i]);
    }
}

// Asks for the size first, then reads into a buffer of at most limit bytes. Absent, empty and
// unreadable values all give an empty vector.
std::vector<BYTE> ReadBinaryValue(CConfigStore& store, const char* name, DWORD limit, BOOL current)
{
    DWORD size = 0;
    // The result is not needed: size stays 0 when the call does not set it.
    store.GetBinary(name, nullptr, &size, current);
    if (size == 0) return {};
    // An XML size may be one more than the data; the read below reports the true length.
    std::vector<BYTE> bytes(std::min(size, limit));
    // Goes in as the room in the buffer and comes back as the length of the data.
    DWORD length = static_cast<DWORD>(bytes.size());
    if (bytes.empty() || !store.GetBinary(name, bytes.data(), &length, current)) return {};
    // The reported length can only shorten the vector; a larger one would otherwise append zero
    // bytes that were never read.
    bytes.resize(std::min<std::size_t>(length, bytes.size()));
    return bytes;
}

void WriteBinaryValue(CConfigStore& store, const char* name, const std::vector<BYTE>& bytes)
{
    store.SetBinary(name, bytes.data(), static_cast<DWORD>(bytes.size()));
}

// Reads "0", "1", "2" and so on, using the count so far as the next name. The first number that
// cannot be read ends the list, so values behind a gap are not seen.
std::vector<std::string> ReadNumberedTexts(CConfigStore& store, int bufferSize)
{
    std::vector<std::string> texts;
    std::vector<char> buffer(static_cast<std::size_t>(bufferSize), '\0');
    while (store.GetString(std::to_string(texts.size()).c_str(), buffer.data(), bufferSize))
        texts.emplace_back(buffer.data());
    return texts;
}

// With three texts over an old list of five, this writes 0 to 2, deletes 3 and 4 and stops at 5.
// Without deleteLeftovers, old values 3 and 4 would stay, and ReadNumberedTexts would take them as
// part of the list.
void WriteNumberedTexts(CConfigStore& store, const std::vector<std::string>& texts, BOOL deleteLeftovers)
{
    for (std::size_t i = 0; i < texts.size(); ++i)
        store.SetString(std::to_string(i).c_str(), texts[i].c_str());
    if (!deleteLeftovers) return;
    // Deleting until the first number that is not there also removes values too long to read back.
    for (std::size_t n = texts.size(); store.DeleteValue(std::to_string(n).c_str()); ++n) {
    }
}
