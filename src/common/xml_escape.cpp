/*
 * Turns raw GBK text into text that can stand in XML, and back. Writing replaces markup characters
 * with references or wraps the text in CDATA; reading decodes named and numeric references, the
 * latter by way of UTF-8. The conversions advance by whole characters through NextXmlChar, so the
 * trail byte of a pair is not examined on its own. Malformed input does not make them fail: a lead
 * byte without its trail is written as '?', and an ampersand that starts no known reference is
 * kept.
 */
#include "common/xml_escape.h"

#include "common/hex_text.h"
#include "common/xml_scan.h"

#include <algorithm>

namespace {

// Appends the character at i (or '?' for a lead byte without its trail) and returns the next offset.
std::size_t AppendChar(std::string& out, std::string_view text, std::size_t i)
{
    const std::size_t next = NextXmlChar(text, i);
    if (next == i + 1 && IsGbkLeadByte(static_cast<unsigned char>(text[i]))) {
        out += '?';
    } else {
        out.append(text, i, next - i);
    }
    return next;
}

// The caller has ruled out 0, surrogates and values above 0x10FFFF, so four bytes suffice. 0x4E2D
// gives E4 B8 AD.
std::string CodePointToUtf8(unsigned long code)
{
    std::string out;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

// Reads "&#ddd;" or "&#xhh;" at i; on success appends the character and returns the offset behind
// the ';'. Returns i when the reference is malformed or names no character.
std::size_t AppendNumericReference(std::string& out, std::string_view text, std::size_t i)
{
    std::size_t k = i + 2;
    const bool hex = k < text.size() && text[k] == 'x';
    if (hex) ++k;
    const std::size_t digitsStart = k;
    unsigned long code = 0;
    for (; k < text.size(); ++k) {
        const int digit =
            hex ? HexDigitValue(text[k]) : (text[k] >= '0' && text[k] <= '9' ? text[k] - '0' : -1);
        if (digit < 0) break;
        // The largest code point, 1114111, has seven digits; an eighth digit is refused even when
        // the excess is leading zeros.
        if (!hex && k - digitsStart == 7) return i;
        code = code * (hex ? 16 : 10) + digit;
        // Tested after each digit, so code stays small enough not to overflow at the next
        // multiplication.
        if (code > 0x10FFFF) return i;
    }
    if (k == digitsStart || k >= text.size() || text[k] != ';') return i;
    if (code == 0 || (code >= 0xD800 && code <= 0xDFFF)) return i;
    // An empty conversion leaves the reference in the text as written. Nothing is appended before
    // this point, so a failure leaves out unchanged.
    const std::string converted = Utf8ToGbk(CodePointToUtf8(code));
    if (converted.empty()) return i;
    out += converted;
    // For "&#x41;" at offset 0, code is 4 * 16 + 1 = 65, an 'A', and 6 is returned.
    return k + 1;
}

}  // namespace

namespace {

// The reference written for the character, or empty when it is written as it is.
std::string_view ReferenceFor(char c, bool attribute)
{
    switch (c) {
        case '<':
            return "&lt;";
        case '&':
            return "&amp;";
        case '>':
            return "&gt;";
        case '\'':
            return attribute ? "&apos;" : "";
        case '"':
            return attribute ? "&quot;" : "";
        default:
            return "";
    }
}

}  // namespace

std::string EscapeXmlText(std::string_view text, bool attribute)
{
    std::string out;
    out.reserve(text.size() + text.size() / 10 + 7);
    for (std::size_t i = 0; i < text.size();) {
        const std::string_view reference = ReferenceFor(text[i], attribute);
        if (reference.empty()) {
            i = AppendChar(out, text, i);
        } else {
            out += reference;
            ++i;
        }
    }
    return out;
}

std::size_t EscapedXmlLength(std::string_view text, bool attribute)
{
    // A character is one byte or two, and a lead byte cut off becomes one '?': only references grow.
    std::size_t length = 0;
    for (char c : text)
        length += std::max<std::size_t>(ReferenceFor(c, attribute).size(), 1);
    return length;
}

std::string MakeXmlCdata(std::string_view text)
{
    std::string out = "<![CDATA[";
    for (std::size_t i = 0; i < text.size();) {
        // Tested at character starts, because the byte of ']' can also be a GBK trail byte. Near
        // the end compare sees fewer than three bytes and does not match.
        if (text.compare(i, 3, "]]>") == 0) {
            // CDATA knows no escapes, so the current section ends after "]]" and a new one begins
            // with ">"; a reader that joins the sections gets the three characters back.
            out += "]]]]><![CDATA[>";
            i += 3;
        } else {
            i = AppendChar(out, text, i);
        }
    }
    return out + "]]>";
}

std::string UnescapeXmlText(std::string_view text)
{
    static constexpr struct {
        std::string_view reference;
        char character;
    } kNamed[] = {{"&lt;", '<'}, {"&amp;", '&'}, {"&gt;", '>'}, {"&apos;", '\''}, {"&quot;", '"'}};

    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] != '&') {
            const std::size_t next = NextXmlChar(text, i);
            out.append(text, i, next - i);
            i = next;
            continue;
        }
        // Still equal to i after the attempts below, it means that nothing was decoded.
        std::size_t next = i;
        if (i + 1 < text.size() && text[i + 1] == '#') {
            next = AppendNumericReference(out, text, i);
        } else {
            for (const auto& named : kNamed) {
                if (text.compare(i, named.reference.size(), named.reference) == 0) {
                    out += named.character;
                    next = i + named.reference.size();
                    break;
                }
            }
        }
        if (next == i) {
            out += '&';
            ++i;
        } else {
            // Decoded output is not scanned again, so "&amp;lt;" becomes "&lt;" and stays that
            // way.
            i = next;
        }
    }
    return out;
}
