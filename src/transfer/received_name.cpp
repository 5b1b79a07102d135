#include "transfer/received_name.h"

#include "platform/text_encoding.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t kMaxKeptExtension = 16;

bool IsSeparatorOrControl(unsigned char c)
{
    return c < 0x20 || c == 0x7f || c == '/' || c == '\\';
}

struct HiddenCharacter {
    std::string bytes;  // GB18030
    unsigned codePoint = 0;
};

std::string Utf8Of(unsigned codePoint)
{
    std::string text;
    if (codePoint < 0x800) {
        text += static_cast<char>(0xc0 | (codePoint >> 6));
    } else {
        text += static_cast<char>(0xe0 | (codePoint >> 12));
        text += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3f));
    }
    text += static_cast<char>(0x80 | (codePoint & 0x3f));
    return text;
}

// Characters that show nothing or turn the text around them: C1 controls, the soft hyphen, bidi
// controls, zero-width and other invisible format characters, line and paragraph separators. In a name
// they hide what it is ("evil<U+202E>txt.exe" shows as "evilexe.txt").
const std::vector<HiddenCharacter>& HiddenCharacters()
{
    static const std::vector<HiddenCharacter> table = [] {
        constexpr std::pair<unsigned, unsigned> kRanges[] = {
            {0x80, 0x9f},     {0xad, 0xad},     {0x61c, 0x61c},   {0x180e, 0x180e}, {0x200b, 0x200f},
            {0x2028, 0x202e}, {0x2060, 0x2064}, {0x2066, 0x206f}, {0xfeff, 0xfeff}, {0xfff9, 0xfffb}};
        std::vector<HiddenCharacter> built;
        for (const auto& [first, last] : kRanges)
            for (unsigned c = first; c <= last; ++c)
                built.push_back({Utf8ToGbk(Utf8Of(c)), c});
        return built;
    }();
    return table;
}

// The hidden character that the multi-byte character at text[i] of that length is, or null.
const HiddenCharacter* HiddenCharacterAt(std::string_view text, std::size_t i, std::size_t length)
{
    if (length < 2) return nullptr;
    const std::string_view character = text.substr(i, length);
    for (const HiddenCharacter& hidden : HiddenCharacters())
        if (hidden.bytes == character) return &hidden;
    return nullptr;
}

// The length of the well-formed GB18030 character that starts at text[i]: 1 for ASCII, 2 or 4 for a
// multi-byte character, 0 when the bytes there form none.
std::size_t CharacterLength(std::string_view text, std::size_t i)
{
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) return 1;
    if (!IsGbkLeadByte(c) || i + 1 >= text.size()) return 0;
    const auto second = static_cast<unsigned char>(text[i + 1]);
    if ((second >= 0x40 && second <= 0x7e) || (second >= 0x80 && second <= 0xfe)) return 2;
    if (second >= 0x30 && second <= 0x39 && i + 3 < text.size()) {
        const auto third = static_cast<unsigned char>(text[i + 2]);
        const auto fourth = static_cast<unsigned char>(text[i + 3]);
        if (third >= 0x81 && third <= 0xfe && fourth >= 0x30 && fourth <= 0x39) return 4;
    }
    return 0;
}

bool IsGb18030Text(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = CharacterLength(text, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

// text cut on a character boundary so that its UTF-8 form takes at most limit bytes.
std::string CutToUtf8Bytes(const std::string& text, std::size_t limit)
{
    std::size_t end = 0;
    std::size_t utf8 = 0;
    while (end < text.size()) {
        const std::size_t length = std::max<std::size_t>(CharacterLength(text, end), 1);
        const std::size_t grown = GbkToUtf8(std::string_view(text).substr(end, length)).size();
        if (utf8 + grown > limit) break;
        utf8 += grown;
        end += length;
    }
    return text.substr(0, end);
}

std::string Shortened(const std::string& name)
{
    if (GbkToUtf8(name).size() <= kMaxReceivedNameBytes) return name;
    const std::size_t dot = name.rfind('.');
    std::string extension;
    if (dot != std::string::npos && dot > 0 && name.size() - dot <= kMaxKeptExtension) extension = name.substr(dot);
    const std::string title = extension.empty() ? name : name.substr(0, dot);
    return CutToUtf8Bytes(title, kMaxReceivedNameBytes - extension.size()) + extension;
}

}  // namespace

CheckedName CheckReceivedName(std::string_view name)
{
    std::string safe;
    safe.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t length = CharacterLength(name, i);
        // The trail byte of a double-byte character may be 0x5C ("嘰" is 0x87 0x5C): it is part of the
        // character, no separator, and the file system's UTF-8 name holds no backslash for it.
        const bool bad = length == 0 || HiddenCharacterAt(name, i, length) != nullptr ||
                         (length == 1 && IsSeparatorOrControl(static_cast<unsigned char>(name[i])));
        if (bad) {
            // A malformed lead byte goes alone, so that the byte after it is judged on its own.
            safe += '_';
            i += length == 0 ? 1 : length;
            continue;
        }
        safe.append(name.substr(i, length));
        i += length;
    }
    if (safe.empty() || safe == ".")
        safe = "_";
    else if (safe == "..")
        safe = "__";
    safe = Shortened(safe);
    const bool changed = safe != name;
    return {std::move(safe), changed};
}

std::string DecodeReceivedName(std::string_view name, bool peerWritesUtf8)
{
    const bool utf8 = IsUtf8Text(name);
    if (peerWritesUtf8 ? utf8 : !IsGb18030Text(name) && utf8) return Utf8ToGbk(name);
    return std::string(name);
}

std::string EscapedNameText(std::string_view name)
{
    std::string text;
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t length = CharacterLength(name, i);
        const auto c = static_cast<unsigned char>(name[i]);
        if (const HiddenCharacter* hidden = HiddenCharacterAt(name, i, length)) {
            char escaped[12];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", hidden->codePoint);
            text += escaped;
            i += length;
            continue;
        }
        if (length == 0 || (length == 1 && (c < 0x20 || c == 0x7f))) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            text += escaped;
            ++i;
            continue;
        }
        text.append(name.substr(i, length));
        i += length;
    }
    return text;
}
