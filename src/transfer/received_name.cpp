#include "transfer/received_name.h"

#include "platform/text_encoding.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr std::size_t kMaxKeptExtension = 16;

bool IsSeparatorOrControl(unsigned char c)
{
    return c < 0x20 || c == 0x7f || c == '/' || c == '\\';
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
        bool bad = length == 0;
        for (std::size_t k = 0; k < length; ++k)
            bad = bad || IsSeparatorOrControl(static_cast<unsigned char>(name[i + k]));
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
