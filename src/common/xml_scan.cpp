/*
 * Finds markup boundaries in GBK text and returns them as offsets into the view the caller passed.
 * Nothing is kept between calls, so a reader locates a tag's '>' with FindXmlTagClose and then
 * calls NextXmlAttribute with the same i until it returns false.
 */
#include "common/xml_scan.h"

std::size_t FindXmlText(std::string_view text, std::size_t from, std::size_t end, std::string_view what)
{
    for (std::size_t i = from; i < end; i = NextXmlChar(text, i)) {
        // The length test keeps a match wholly before end, even where the text itself goes on
        // behind it.
        if (end - i >= what.size() && text.compare(i, what.size(), what) == 0) return i;
    }
    return kXmlNotFound;
}

std::size_t XmlNameEnd(std::string_view text, std::size_t from, std::size_t end)
{
    std::size_t i = from;
    while (i < end && !IsXmlSpace(text[i]) && text[i] != '/' && text[i] != '>')
        i = NextXmlChar(text, i);
    // A lead byte just before end takes the byte at end with it, which leaves i at end + 1.
    return i < end ? i : end;
}

std::size_t FindXmlTagClose(std::string_view text, std::size_t from, bool nested)
{
    char quote = 0;
    int depth = 0;
    for (std::size_t i = from; i < text.size(); i = NextXmlChar(text, i)) {
        const char c = text[i];
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (nested && c == '<') {
            // The scan must start behind the opening '<'. In <!DOCTYPE a [<!ELEMENT b ANY>]> the
            // inner '<' raises depth to 1, its '>' brings it back to 0, and the last '>' is
            // returned.
            ++depth;
        } else if (c == '>') {
            if (depth == 0) return i;
            --depth;
        }
    }
    return kXmlNotFound;
}

bool NextXmlAttribute(std::string_view text, std::size_t& i, std::size_t tagEnd, XmlAttributeSpan& out)
{
    auto skipSpace = [&] {
        while (i < tagEnd && IsXmlSpace(text[i]))
            ++i;
    };
    for (;;) {
        skipSpace();
        if (i >= tagEnd) return false;
        if (text[i] != '/' && text[i] != '?') break;
        // The '/' of an empty element and the '?' of a declaration are passed over, or they would
        // be reported as nameless attributes.
        ++i;
    }
    out = XmlAttributeSpan();
    out.nameStart = i;
    while (i < tagEnd && text[i] != '=' && !IsXmlSpace(text[i]) && text[i] != '/' && text[i] != '?') {
        i = NextXmlChar(text, i);
    }
    if (i > tagEnd) i = tagEnd;
    out.nameEnd = out.end = i;
    const std::size_t afterName = i;
    skipSpace();
    if (i >= tagEnd || text[i] != '=') {
        // Without '=' the white space just skipped is given back, so end stays directly behind the
        // name.
        i = afterName;
        return true;
    }
    ++i;
    skipSpace();
    out.hasValue = true;
    if (i < tagEnd && (text[i] == '"' || text[i] == '\'')) {
        const char quote = text[i];
        out.quoted = true;
        out.valueStart = ++i;
        while (i < tagEnd && text[i] != quote)
            i = NextXmlChar(text, i);
        if (i > tagEnd) i = tagEnd;
        out.valueEnd = i;
        // If the closing quote is missing, the value runs to tagEnd and there is no quote to step
        // over.
        if (i < tagEnd) ++i;
    } else {
        out.valueStart = i;
        while (i < tagEnd && !IsXmlSpace(text[i]))
            i = NextXmlChar(text, i);
        if (i > tagEnd) i = tagEnd;
        out.valueEnd = i;
    }
    out.end = i;
    return true;
}

bool IsWritableXmlName(std::string_view name)
{
    if (name.empty() || !IsXmlNameStart(name[0])) return false;
    for (std::size_t i = 0; i < name.size(); i = NextXmlChar(name, i)) {
        const char c = name[i];
        // A lead byte left without its trail byte would swallow the character written behind the
        // name.
        if (IsGbkLeadByte(static_cast<unsigned char>(c)) && i + 1 == name.size()) return false;
        if (IsXmlSpace(c) || std::string_view("<>/\"'&=?").find(c) != std::string_view::npos) return false;
    }
    return true;
}
