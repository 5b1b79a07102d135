/*
 * Holds an XML text together with a table of its elements and moves through them by index. Loading
 * or setting a text parses it into the table; names, data and attributes are then cut out of the
 * text on demand by the offsets the table holds. Index 0 is the holder of the top elements and
 * also means "no position". A parent, a main and a child position form the cursor: the Find
 * methods move it among siblings, IntoElem and OutOfElem change the level, and each parse puts it
 * back to the start.
 */
#include "common/xml_document.h"

#include "common/blob_text.h"
#include "common/xml_escape.h"
#include "common/xml_parser.h"
#include "common/xml_scan.h"
#include "platform/file_system.h"
#include "platform/shell.h"

#include <cerrno>
#include <climits>

namespace {

// The system's text for an error, cut at its first line break.
std::string ErrorText(int error)
{
    const std::string text = SystemErrorText(error);
    return text.substr(0, text.find_first_of("\r\n"));
}

}  // namespace

CXmlDocument::CXmlDocument()
{
    // Parsing the empty text sets up entry 0 of the table, which FindElem and IsWellFormed read
    // without a check.
    Parse(nullptr);
}

// FALSE can mean an unreadable file or a text that is not well formed; m_loadError is 0 in the
// second case. After a read failure the previous text and elements are still in place.
BOOL CXmlDocument::Load(const char* file)
{
    std::string data;
    m_loadError = 0;
    if (!ReadWholeFile(file, data)) {
        // errno is kept at once, since later calls may change it.
        m_loadError = errno;
        m_result = ErrorText(m_loadError);
        return FALSE;
    }
    if (data.size() > INT_MAX) {  // offsets into the text are ints
        m_loadError = EFBIG;
        m_result = ErrorText(EFBIG);
        return FALSE;
    }
    m_text = std::move(data);
    std::string error;
    const BOOL wellFormed = Parse(&error);
    m_result = std::to_string(m_text.size()) + " bytes";
    if (!error.empty()) m_result += ", " + error;
    return wellFormed;
}

// Writes the text as it stands, without checking that it is well formed. m_result gets the byte
// count or the system's error text.
BOOL CXmlDocument::Save(const char* file, bool privateFile)
{
    const bool written =
        privateFile ? WritePrivateFileAtomically(file, m_text) : WriteFileAtomically(file, m_text);
    if (!written) {
        m_result = ErrorText(errno);
        return FALSE;
    }
    m_result = std::to_string(m_text.size()) + " bytes";
    return TRUE;
}

// A null text counts as empty. m_result receives the parser's message, while SetDocText leaves
// m_result alone.
BOOL CXmlDocument::SetDoc(const char* text)
{
    m_text = text != nullptr ? text : "";
    return Parse(&m_result);
}

BOOL CXmlDocument::SetDocText(const std::string& text)
{
    m_text = text;
    return Parse(nullptr);
}

BOOL CXmlDocument::Parse(std::string* error)
{
    // The old positions are indices into the table that is about to be refilled.
    m_parentPos = m_mainPos = m_childPos = 0;
    XmlParseResult parsed = ParseXmlDocument(m_text, m_elements);
    m_notWellFormed = parsed.notWellFormed;
    m_openEnd = parsed.openEnd;
    if (error != nullptr) *error = std::move(parsed.error);
    return IsWellFormed();
}

// Asks for exactly one top element: the first child of entry 0 must exist and have no sibling.
BOOL CXmlDocument::IsWellFormed() const
{
    const int root = m_elements[0].firstChild;
    return root != 0 && m_elements[root].nextSibling == 0 && !m_notWellFormed;
}

// Allows several top elements side by side, but no open end, which IsWellFormed does not test.
BOOL CXmlDocument::AreTopElementsWellFormed() const
{
    return m_elements[0].firstChild != 0 && !m_notWellFormed && !m_openEnd;
}

// Guards positions that come from a caller: 0, indices outside the table and removed elements are
// refused.
bool CXmlDocument::IsLivePosition(int position) const
{
    return position > 0 && position < m_elements.Count() &&
           !(m_elements[position].flags & XmlElement::Removed);
}

// The view points into m_text and is valid only until the text changes. The name starts one byte
// behind the element's start, after the opening bracket.
std::string_view CXmlDocument::TagName(int position) const
{
    const XmlElement& element = m_elements[position];
    const std::size_t nameStart = element.start + 1;
    return std::string_view(m_text).substr(
        nameStart, XmlNameEnd(m_text, nameStart, element.start + element.startTagLength) - nameStart);
}

// Tests from itself first, then the siblings behind it. A null or empty name matches any element,
// and 0 means none was found.
int CXmlDocument::FindSibling(int from, const char* name) const
{
    for (int position = from; position != 0; position = m_elements[position].nextSibling) {
        if (name == nullptr || *name == '\0' || TagName(position) == name) return position;
    }
    return 0;
}

// Searches behind the main position, or from the parent's first child when there is none, so
// repeated calls go through the siblings. A failed search leaves the cursor where it was.
BOOL CXmlDocument::FindElem(const char* name)
{
    const int from = m_mainPos != 0 ? m_elements[m_mainPos].nextSibling : m_elements[m_parentPos].firstChild;
    const int found = FindSibling(from, name);
    if (found == 0) return FALSE;
    m_mainPos = found;
    m_childPos = 0;
    return TRUE;
}

BOOL CXmlDocument::FindChildElem(const char* name)
{
    // Without a main position the first element is taken, and it stays the main position even if
    // no child is found.
    if (m_mainPos == 0 && !FindElem(nullptr)) return FALSE;
    const int from = m_childPos != 0 ? m_elements[m_childPos].nextSibling : m_elements[m_mainPos].firstChild;
    const int found = FindSibling(from, name);
    if (found == 0) return FALSE;
    m_childPos = found;
    return TRUE;
}

// The child position becomes the main one, so the next FindElem goes on behind that child. If no
// child was chosen, it starts at the first.
BOOL CXmlDocument::IntoElem()
{
    if (m_mainPos == 0) return FALSE;
    m_parentPos = m_mainPos;
    m_mainPos = m_childPos;
    m_childPos = 0;
    return TRUE;
}

// The reverse of IntoElem: the element left becomes the child position, so FindChildElem goes on
// behind it.
BOOL CXmlDocument::OutOfElem()
{
    if (m_parentPos == 0) return FALSE;
    m_childPos = m_mainPos;
    m_mainPos = m_parentPos;
    m_parentPos = m_elements[m_parentPos].parent;
    return TRUE;
}

void CXmlDocument::ResetMainPos()
{
    // The parent stays, so the next FindElem starts again at the first element of the same level.
    m_mainPos = m_childPos = 0;
}

std::string CXmlDocument::GetData() const
{
    if (m_mainPos == 0) return "";
    const XmlElement& element = m_elements[m_mainPos];
    // An element with child elements gives no data, not even the text between them.
    if (element.firstChild != 0 || element.IsEmpty() || (element.flags & XmlElement::NoEndTag)) return "";
    const std::string_view content = std::string_view(m_text).substr(
        element.ContentStart(), element.ContentEnd() - element.ContentStart());
    if (FindXmlText(content, 0, content.size(), "<") == kXmlNotFound) return UnescapeXmlText(content);

    // Mixed content: text parts and CDATA sections in order; comments, processing instructions and
    // white space between them are left out.
    const auto behind = [&](std::size_t from, std::string_view terminator) {
        const std::size_t found = FindXmlText(content, from, content.size(), terminator);
        return found == kXmlNotFound ? content.size() : found + terminator.size();
    };
    std::string data;
    for (std::size_t i = 0; i < content.size();) {
        if (content[i] != '<') {
            std::size_t end = FindXmlText(content, i, content.size(), "<");
            if (end == kXmlNotFound) end = content.size();
            const std::string_view part = content.substr(i, end - i);
            // Only a part that is all white space is dropped; blanks around real text are kept.
            if (part.find_first_not_of(" \t\r\n") != std::string_view::npos) data += UnescapeXmlText(part);
            i = end;
        } else if (content.compare(i, 9, "<![CDATA[") == 0) {
            const std::size_t close = FindXmlText(content, i + 9, content.size(), "]]>");
            const std::size_t end = close == kXmlNotFound ? content.size() : close;
            // A CDATA section is copied as it is, without unescaping. An unclosed one runs to the
            // end of the content.
            data.append(content.substr(i + 9, end - i - 9));
            i = close == kXmlNotFound ? end : close + 3;
        } else if (content.compare(i, 4, "<!--") == 0) {
            i = behind(i + 4, "-->");
        } else if (content.compare(i, 2, "<?") == 0) {
            i = behind(i + 2, "?>");
        } else {
            i = behind(i + 1, ">");
        }
    }
    return data;
}

// Scans from behind the tag name up to the tag's last byte, which is left out. Names must match
// exactly, case included, and the first match wins.
bool CXmlDocument::FindAttribute(int position, std::string_view name, XmlAttributeSpan& span) const
{
    const XmlElement& element = m_elements[position];
    const std::size_t tagEnd = element.start + element.startTagLength - 1;
    std::size_t i = element.start + 1 + TagName(position).size();
    while (NextXmlAttribute(m_text, i, tagEnd, span)) {
        if (std::string_view(m_text).substr(span.nameStart, span.nameEnd - span.nameStart) == name)
            return true;
    }
    return false;
}

std::string CXmlDocument::GetAttrib(const char* name) const
{
    return GetAttribAt(m_mainPos, name);
}

std::string CXmlDocument::GetAttribAt(int position, const char* name) const
{
    XmlAttributeSpan span;
    // Without a main position GetAttrib passes 0, which is refused here. An absent attribute and
    // an empty one both give "".
    if (!IsLivePosition(position) || name == nullptr || !FindAttribute(position, name, span)) return "";
    return UnescapeXmlText(std::string_view(m_text).substr(span.valueStart, span.valueEnd - span.valueStart));
}

// With a null buffer it reports the size to provide: 1 means exact, 2 means one byte too many
// because of padding. With a buffer, 1 means decoded, and 0 means no data or too little room, with
// the needed length set. If a padded text yields 10, the query reports 10 and the read 9.
int CXmlDocument::GetBinaryData(BYTE* buffer, int* length) const
{
    if (length == nullptr) return 0;
    const std::string text = GetData();
    if (text.empty()) {
        *length = 0;
        return 0;
    }
    const int textLength = static_cast<int>(text.size());
    // No buffer is given on this pass; only the count is wanted.
    const int yielded = DecodeBlobText(text.data(), textLength, nullptr, 0);
    const bool padded = text.back() == '[';
    if (buffer == nullptr) {
        *length = yielded;
        return padded ? 2 : 1;
    }
    // The pad character makes the decoder yield one byte more than was encoded.
    const int decoded = padded ? yielded - 1 : yielded;
    // Checked before decoding, so a buffer that is too small is not written to.
    if (decoded > *length) {
        *length = decoded;
        return 0;
    }
    DecodeBlobText(text.data(), textLength, buffer, decoded);
    *length = decoded;
    return 1;
}
