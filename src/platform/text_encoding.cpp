/*
 * Converts text between GBK and UTF-8 with iconv and tests whether bytes are well-formed UTF-8.
 * The QString helpers pass through UTF-8 as well, so all conversions share Convert. Bad input does
 * not fail: each byte that cannot be converted becomes a question mark.
 */
#include "platform/text_encoding.h"

#include <cerrno>
#include <iconv.h>

namespace {

bool IsAscii(std::string_view text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

std::string Convert(std::string_view in, const char* to, const char* from)
{
    std::string out;
    if (in.empty()) return out;
    // Both encodings are ASCII below 0x80; most names and addresses need no converter.
    if (IsAscii(in)) return std::string(in);
    iconv_t cd = iconv_open(to, from);
    // With no converter available the bytes come back unchanged.
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
    out.resize(in.size() * 4 + 16);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    while (srcLeft > 0) {
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) {
            // Resizing may move the buffer, so the write position is kept as an offset and the
            // pointer rebuilt from it.
            size_t used = dst - out.data();
            out.resize(out.size() * 2);
            dst = out.data() + used;
            dstLeft = out.size() - used;
            continue;
        }
        // An invalid or cut-off sequence: put a '?' in its place and step over one byte.
        if (dstLeft == 0) continue;
        *dst++ = '?';
        --dstLeft;
        ++src;
        --srcLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(dst - out.data());
    iconv_close(cd);
    return out;
}

}  // namespace

std::string GbkToUtf8(std::string_view gbk)
{
    // GB18030 contains the GBK characters, so GBK text reads correctly through it.
    return Convert(gbk, "UTF-8", "GB18030");
}

std::string Utf8ToGbk(std::string_view utf8)
{
    return Convert(utf8, "GB18030", "UTF-8");
}

// Empty and pure ASCII text count as UTF-8. For E4 BD A0 the lead gives 4 and asks for two more
// bytes; these make it 0x13D, then 0x4F60.
bool IsUtf8Text(std::string_view text)
{
    const auto* byte = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = byte + text.size();
    while (byte < end) {
        const unsigned char lead = *byte;
        if (lead < 0x80) {
            ++byte;
            continue;
        }
        int more;
        unsigned long value;
        unsigned long least;
        if ((lead & 0xE0) == 0xC0) {
            more = 1, value = lead & 0x1F, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            more = 2, value = lead & 0x0F, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            more = 3, value = lead & 0x07, least = 0x10000;
        } else {
            return false;
        }
        // The lead and its followers must all fit: E4 BD at the end leaves 2 bytes where 3 are
        // needed.
        if (end - byte <= more) return false;
        for (int i = 1; i <= more; ++i) {
            if ((byte[i] & 0xC0) != 0x80) return false;
            value = (value << 6) | (byte[i] & 0x3F);
        }
        // Refuses values written longer than necessary (C0 80 gives 0, below 0x80), those beyond
        // Unicode, and the surrogates, which belong to UTF-16 only.
        if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
        byte += more + 1;
    }
    return true;
}

QString GbkToQString(std::string_view gbk)
{
    return QString::fromStdString(GbkToUtf8(gbk));
}

std::string QStringToGbk(const QString& text)
{
    return Utf8ToGbk(text.toStdString());
}
