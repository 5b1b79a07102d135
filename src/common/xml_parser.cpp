/*
 * Parses the text in one pass and fills the element table with offsets, keeping a stack of the
 * elements whose end tag is still to come. Run hands a '<' to ParseMarkup, which picks a routine
 * by the next character: start tags add and link a record, end tags complete one, and comments,
 * CDATA and the like are skipped. A problem is noted without stopping the scan, so a broken
 * document still yields a table. Elements left without an end tag become childless, their children
 * moving up as siblings.
 */
#include "common/xml_parser.h"

#include "common/xml_scan.h"

#include <vector>

namespace {

class XmlParser {
public:
    XmlParser(std::string_view text, XmlElementTable& table) : m_text(text), m_table(table) {}

    XmlParseResult Run();

private:
    struct OpenElement {
        int position;
        std::string_view name;
    };

    // The routines that return an offset take the offset i of a '<' and return where to go on.
    // That lies behind i, so the loop in Run advances even over broken markup.
    std::size_t ParseMarkup(std::size_t i);
    std::size_t ParseBang(std::size_t i);
    std::size_t ParseStartTag(std::size_t i);
    std::size_t ParseEndTag(std::size_t i);
    std::size_t SkipTo(std::size_t i, std::size_t from, std::string_view terminator, const char* node);
    std::size_t Malformed(std::size_t i, const char* what);
    std::size_t Unterminated(std::size_t i, const char* node);
    void CloseUnended(std::size_t firstUnended);
    void Problem(const std::string& message);

    std::string_view m_text;
    XmlElementTable& m_table;
    XmlParseResult m_result;
    // Outermost first; an entry is the parent of the one behind it. Empty elements are not
    // entered.
    std::vector<OpenElement> m_open;
};

std::string Offset(std::size_t offset)
{
    return std::to_string(offset);
}

XmlParseResult XmlParser::Run()
{
    // A first guess of one record per 64 bytes, 108 for a text of 6400; Add grows the table beyond
    // that.
    m_table.Reset(static_cast<int>(m_text.size() / 64 + 8));
    m_open.reserve(6);
    std::size_t i = 0;
    while (i < m_text.size()) {
        if (m_text[i] == '<') {
            i = ParseMarkup(i);
        } else {
            // Text and white space alike run to the next '<'; neither makes a record.
            while (i < m_text.size() && m_text[i] != '<') {
                // A byte appended later would be read as the trail of this one, so the end counts
                // as open although no problem is noted.
                if (i + 1 == m_text.size() && IsGbkLeadByte(static_cast<unsigned char>(m_text[i]))) {
                    m_result.openEnd = true;
                }
                i = NextXmlChar(m_text, i);
            }
        }
    }
    if (!m_open.empty()) {
        const OpenElement& innermost = m_open.back();
        Problem("Element '" + std::string(innermost.name) + "' at offset " +
                Offset(m_table[innermost.position].start) + " not ended");
        CloseUnended(0);
    }

    // Has to follow CloseUnended, which may turn children into further top-level elements. The
    // messages below replace an earlier one and leave notWellFormed alone, so a document of
    // sibling sections can carry an error text with the flag unset.
    XmlElement& document = m_table[0];
    document.length = static_cast<int>(m_text.size());
    if (m_text.empty()) {
        m_result.error = "Empty document";
    } else if (document.firstChild == 0) {
        m_result.error = "No root element";
    } else if (m_table[document.firstChild].nextSibling != 0) {
        m_result.error = "Root element has sibling";
    }
    return m_result;
}

std::size_t XmlParser::ParseMarkup(std::size_t i)
{
    if (i + 1 >= m_text.size()) return Malformed(i, "tag name character");
    const char c = m_text[i + 1];
    if (c == '/') return ParseEndTag(i);
    if (c == '?') return SkipTo(i, i + 2, "?>", "Processing instruction");
    if (c == '!') return ParseBang(i);
    if (IsXmlNameStart(c)) return ParseStartTag(i);
    return Malformed(i, "tag name character");
}

std::size_t XmlParser::ParseBang(std::size_t i)
{
    const auto at = [&](std::size_t k) { return k < m_text.size() ? m_text[k] : '\0'; };
    switch (at(i + 2)) {
        case '-':
            if (at(i + 3) != '-') return Malformed(i, "comment tag");
            // Searching behind both dashes keeps them from serving as part of the end mark, so
            // "<!-->" is not a complete comment.
            return SkipTo(i, i + 4, "-->", "Comment");
        case '[':
            if (at(i + 3) != 'C') return Malformed(i, "tag");
            return SkipTo(i, i + 3, "]]>", "CDATA Section");
        case 'D': {
            const std::size_t close = FindXmlTagClose(m_text, i + 2, true);
            if (close != kXmlNotFound) return close + 1;
            return Unterminated(i, "Doctype");
        }
        case 'E':
        case 'A':
        case 'N':
            return SkipTo(i, i + 2, ">", "Doctype");
        default:
            return Malformed(i, "! tag");
    }
}

std::size_t XmlParser::ParseStartTag(std::size_t i)
{
    const std::size_t close = FindXmlTagClose(m_text, i + 1, false);
    if (close == kXmlNotFound) return Unterminated(i, "Element tag");
    const std::size_t nameEnd = XmlNameEnd(m_text, i + 1, close);
    const std::size_t slash = close - 1;
    // A '/' that ends an unquoted value does not close the element: in "<a b=c/>" it follows 'c',
    // so a stays open and waits for its end tag.
    const bool empty = m_text[slash] == '/' && (slash == nameEnd || IsXmlSpace(m_text[slash - 1]) ||
                                                m_text[slash - 1] == '"' || m_text[slash - 1] == '\'');

    const int position = m_table.Add();
    XmlElement& element = m_table[position];
    element.start = static_cast<int>(i);
    element.startTagLength = static_cast<int>(close + 1 - i);
    // Final for an empty element; otherwise ParseEndTag or CloseUnended sets it again.
    element.length = element.startTagLength;
    m_table.LinkAfter(m_open.empty() ? 0 : m_open.back().position, 0, position);
    if (!empty) {
        if (m_open.size() == m_open.capacity()) m_open.reserve(2 * m_open.size() + 6);
        m_open.push_back({position, m_text.substr(i + 1, nameEnd - i - 1)});
    }
    return close + 1;
}

std::size_t XmlParser::ParseEndTag(std::size_t i)
{
    const std::size_t close = FindXmlText(m_text, i + 2, m_text.size(), ">");
    if (close == kXmlNotFound) return Unterminated(i, "Element end tag");
    const std::string_view name = m_text.substr(i + 2, XmlNameEnd(m_text, i + 2, close) - i - 2);
    // A start tag's name matches when the end tag's name equals it or goes on with one of " =/[]".
    const auto matches = [&](std::string_view startName) {
        return name.substr(0, startName.size()) == startName &&
               (name.size() == startName.size() ||
                std::string_view(" =/[]").find(name[startName.size()]) != std::string_view::npos);
    };
    // Searched from the innermost element outwards, so a forgotten end tag affects just the
    // elements inside the match. For "<a><b></a>" the match is a: b is closed at its start tag,
    // and a gets length 10 with an end tag of 4.
    std::size_t k = m_open.size();
    while (k > 0 && !matches(m_open[k - 1].name))
        --k;
    if (k == 0) {
        Problem("No start tag for end tag '" + std::string(name) + "' at offset " + Offset(i));
        return close + 1;
    }
    const std::size_t matched = k - 1;
    if (matched + 1 < m_open.size()) {
        const OpenElement& innermost = m_open.back();
        Problem("End tag '" + std::string(name) + "' at offset " + Offset(i) + " does not match start tag '" +
                std::string(innermost.name) + "' at offset " + Offset(m_table[innermost.position].start));
        CloseUnended(matched + 1);
    }
    XmlElement& element = m_table[m_open.back().position];
    element.length = static_cast<int>(close + 1) - element.start;
    element.endTagLength = static_cast<int>(close + 1 - i);
    m_open.pop_back();
    return close + 1;
}

std::size_t XmlParser::SkipTo(std::size_t i, std::size_t from, std::string_view terminator, const char* node)
{
    const std::size_t found = FindXmlText(m_text, from, m_text.size(), terminator);
    if (found != kXmlNotFound) return found + terminator.size();
    return Unterminated(i, node);
}

// The text ends inside the node that starts at i.
std::size_t XmlParser::Unterminated(std::size_t i, const char* node)
{
    Problem(std::string(node) + " at offset " + Offset(i) + " unterminated");
    m_result.openEnd = true;
    return m_text.size();
}

std::size_t XmlParser::Malformed(std::size_t i, const char* what)
{
    // Going on at the next '<' gives up just this piece of markup; with none left, the rest of the
    // text counts as one unfinished tag.
    const std::size_t next = FindXmlText(m_text, i + 1, m_text.size(), "<");
    if (next == kXmlNotFound) return Unterminated(i, "tag");
    Problem(std::string("Incorrect ") + what + " at offset " + Offset(i));
    return next;
}

// Closes the open elements from firstUnended inwards at their start tags. Taken outermost first,
// each one's children move up behind it, so every element changes parent at most once.
void XmlParser::CloseUnended(std::size_t firstUnended)
{
    // For a holding b holding c, the turn of a makes b its sibling and the turn of b does the same
    // for c, which leaves a, b, c on one level.
    for (std::size_t k = firstUnended; k < m_open.size(); ++k) {
        const int position = m_open[k].position;
        XmlElement& element = m_table[position];
        element.flags |= XmlElement::NoEndTag;
        element.length = element.startTagLength;
        const int first = element.firstChild;
        if (first == 0) continue;
        // Read before the relinking below overwrites the first child's previousSibling.
        const int last = m_table[first].previousSibling;
        for (int child = first; child != 0; child = m_table[child].nextSibling) {
            m_table[child].parent = element.parent;
        }
        const int after = element.nextSibling;
        element.nextSibling = first;
        element.firstChild = 0;
        m_table[first].previousSibling = position;
        m_table[last].nextSibling = after;
        if (after != 0) {
            m_table[after].previousSibling = last;
        } else {
            // No sibling follows, so the moved children now end the chain, and the parent's first
            // child must name the new last one.
            m_table[m_table[element.parent].firstChild].previousSibling = last;
        }
    }
    m_open.resize(firstUnended);
}

void XmlParser::Problem(const std::string& message)
{
    m_result.notWellFormed = true;
    // Later problems can be mere consequences of the first, so the first message is kept.
    if (m_result.error.empty()) m_result.error = message;
}

}  // namespace

// The table receives offsets, not views, so it does not depend on the text staying at the same
// address afterwards.
XmlParseResult ParseXmlDocument(std::string_view text, XmlElementTable& table)
{
    return XmlParser(text, table).Run();
}
