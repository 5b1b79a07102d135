#include "common/xml_document.h"

#include "common/blob_text.h"
#include "common/xml_escape.h"
#include "common/xml_parser.h"
#include "common/xml_scan.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The system's text for an error code, cut at its first line break.
std::string SystemErrorText(int error)
{
    std::string text = std::strerror(error);
    return text.substr(0, text.find_first_of("\r\n"));
}

// Reads the whole file; false with errno set when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& data)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    char chunk[65536];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0) {
        // Offsets into the text are ints.
        if (data.size() + got > INT_MAX) {
            std::fclose(file);
            errno = EFBIG;
            return false;
        }
        data.append(chunk, got);
    }
    const bool failed = std::ferror(file) != 0;
    const int error = errno;
    std::fclose(file);
    errno = error;
    return !failed;
}

bool WriteAll(int fd, const std::string& data)
{
    for (std::size_t done = 0; done < data.size();) {
        const ssize_t written = ::write(fd, data.data() + done, data.size() - done);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// Writes data to a new file beside path and renames it over path, so that a crash leaves either
// the old or the new file. A replaced file keeps its permissions; a new one is the user's alone.
bool ReplaceFile(const std::string& path, const std::string& data)
{
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return false;
    struct stat old;
    if (::stat(path.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
    bool ok = WriteAll(fd, data) && ::fsync(fd) == 0;
    int error = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        errno = error;
    }
    return ok;
}

}  // namespace

CXmlDocument::CXmlDocument()
{
    Parse(nullptr);
}

BOOL CXmlDocument::Load(const char* file)
{
    std::string data;
    if (!ReadWholeFile(GbkToUtf8(file), data)) {
        m_result = SystemErrorText(errno);
        return FALSE;
    }
    m_text = std::move(data);
    std::string error;
    const BOOL wellFormed = Parse(&error);
    m_result = std::to_string(m_text.size()) + " bytes";
    if (!error.empty()) m_result += ", " + error;
    return wellFormed;
}

BOOL CXmlDocument::Save(const char* file)
{
    if (!ReplaceFile(GbkToUtf8(file), m_text)) {
        m_result = SystemErrorText(errno);
        return FALSE;
    }
    m_result = std::to_string(m_text.size()) + " bytes";
    return TRUE;
}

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
    m_parentPos = m_mainPos = m_childPos = 0;
    XmlParseResult parsed = ParseXmlDocument(m_text, m_elements);
    m_notWellFormed = parsed.notWellFormed;
    m_openEnd = parsed.openEnd;
    if (error != nullptr) *error = std::move(parsed.error);
    return IsWellFormed();
}

BOOL CXmlDocument::IsWellFormed() const
{
    const int root = m_elements[0].firstChild;
    return root != 0 && m_elements[root].nextSibling == 0 && !m_notWellFormed;
}

bool CXmlDocument::IsLivePosition(int position) const
{
    return position > 0 && position < m_elements.Count() &&
           !(m_elements[position].flags & XmlElement::Removed);
}

std::string_view CXmlDocument::TagName(int position) const
{
    const XmlElement& element = m_elements[position];
    const std::size_t nameStart = element.start + 1;
    return std::string_view(m_text).substr(
        nameStart, XmlNameEnd(m_text, nameStart, element.start + element.startTagLength) - nameStart);
}

int CXmlDocument::FindSibling(int from, const char* name) const
{
    for (int position = from; position != 0; position = m_elements[position].nextSibling) {
        if (name == nullptr || *name == '\0' || TagName(position) == name) return position;
    }
    return 0;
}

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
    if (m_mainPos == 0 && !FindElem(nullptr)) return FALSE;
    const int from = m_childPos != 0 ? m_elements[m_childPos].nextSibling : m_elements[m_mainPos].firstChild;
    const int found = FindSibling(from, name);
    if (found == 0) return FALSE;
    m_childPos = found;
    return TRUE;
}

BOOL CXmlDocument::IntoElem()
{
    if (m_mainPos == 0) return FALSE;
    m_parentPos = m_mainPos;
    m_mainPos = m_childPos;
    m_childPos = 0;
    return TRUE;
}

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
    m_mainPos = m_childPos = 0;
}

std::string CXmlDocument::GetData() const
{
    if (m_mainPos == 0) return "";
    const XmlElement& element = m_elements[m_mainPos];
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
            if (part.find_first_not_of(" \t\r\n") != std::string_view::npos) data += UnescapeXmlText(part);
            i = end;
        } else if (content.compare(i, 9, "<![CDATA[") == 0) {
            const std::size_t close = FindXmlText(content, i + 9, content.size(), "]]>");
            const std::size_t end = close == kXmlNotFound ? content.size() : close;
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
    if (!IsLivePosition(position) || name == nullptr || !FindAttribute(position, name, span)) return "";
    return UnescapeXmlText(std::string_view(m_text).substr(span.valueStart, span.valueEnd - span.valueStart));
}

int CXmlDocument::GetBinaryData(BYTE* buffer, int* length) const
{
    if (length == nullptr) return 0;
    const std::string text = GetData();
    if (text.empty()) {
        *length = 0;
        return 0;
    }
    const int textLength = static_cast<int>(text.size());
    const int yielded = DecodeBlobText(text.data(), textLength, nullptr, 0);
    const bool padded = text.back() == '[';
    if (buffer == nullptr) {
        *length = yielded;
        return padded ? 2 : 1;
    }
    // The pad character makes the decoder yield one byte more than was encoded.
    const int decoded = padded ? yielded - 1 : yielded;
    if (decoded > *length) {
        *length = decoded;
        return 0;
    }
    DecodeBlobText(text.data(), textLength, buffer, decoded);
    *length = decoded;
    return 1;
}
