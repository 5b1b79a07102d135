#pragma once
// Lexical steps shared by the XML parser, reader and editor. Text is stepped as GBK characters:
// a lead byte takes the byte after it, so a trail byte is never taken for markup. Every scan
// stays within the end it is given.
#include "platform/text_encoding.h"

#include <cstddef>
#include <string_view>

constexpr std::size_t kXmlNotFound = std::string_view::npos;

inline bool IsXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The offset of the character after the one at i (a lead byte at the very end stands alone).
inline std::size_t NextXmlChar(std::string_view text, std::size_t i)
{
    return IsGbkLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? i + 2 : i + 1;
}

// A byte that may open an element name: an ASCII letter, '_', ':' or any byte above 0x60.
inline bool IsXmlNameStart(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') || u == '_' || u == ':' || u > 0x60;
}

// The first occurrence of what at a character boundary in [from, end), or kXmlNotFound.
std::size_t FindXmlText(std::string_view text, std::size_t from, std::size_t end, std::string_view what);

// The end of a tag name starting at from: white space, '/', '>' or end.
std::size_t XmlNameEnd(std::string_view text, std::size_t from, std::size_t end);

// The '>' that closes a start tag (or, with nested, a document type whose inner markup "<...>"
// belongs to it), skipping quoted parts; kXmlNotFound when the text ends first.
std::size_t FindXmlTagClose(std::string_view text, std::size_t from, bool nested);

// One attribute of a start tag. Offsets are into the document text.
struct XmlAttributeSpan {
    std::size_t nameStart = 0;
    std::size_t nameEnd = 0;
    std::size_t valueStart = 0;  // inside the quotes when quoted
    std::size_t valueEnd = 0;
    std::size_t end = 0;  // behind the attribute (behind the closing quote when quoted)
    bool hasValue = false;
    bool quoted = false;
};

// Reads the next attribute at or after i and before tagEnd (the offset of the tag's '>');
// advances i behind it. False when the tag holds no further attribute.
bool NextXmlAttribute(std::string_view text, std::size_t& i, std::size_t tagEnd, XmlAttributeSpan& out);

// True when name can be written as an element or attribute name and parses back as exactly that
// name: it must start like a name, and hold no white space, markup, quote, '=' or cut character.
bool IsWritableXmlName(std::string_view name);
