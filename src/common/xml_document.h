#pragma once
// The program's XML reader and writer. The document is kept as one GBK text exactly as it will be
// written, beside a table of element records; every edit splices the text and patches the table,
// so saving is a plain write of the text. Navigation walks three positions: the parent whose
// children are walked, the main (current) element, and the current child of the main element.
#include "common/xml_element_table.h"
#include "platform/win_types.h"

#include <string>
#include <string_view>

struct XmlAttributeSpan;

class CXmlDocument {
public:
    CXmlDocument();

    // Reads the whole file (GBK path) and parses it; the result text says "<n> bytes", with
    // ", <problem>" behind it when the document is not well formed, or the system's error text.
    BOOL Load(const char* file);
    // Replaces the file with the text in one step, so a crash leaves the old or the new file.
    // A private file (the settings, which hold secrets) is readable only by the user.
    BOOL Save(const char* file, bool privateFile = false);
    // Replace the text (NULL: empty) and parse it; SetDocText keeps the result text as it was.
    BOOL SetDoc(const char* text);
    BOOL SetDocText(const std::string& text);
    const std::string& GetDoc() const { return m_text; }
    const std::string& GetResult() const { return m_result; }
    // The system error (errno) that made the last Load fail to read its file; 0 when it was read.
    int GetLoadError() const { return m_loadError; }

    BOOL FindElem(const char* name = nullptr);
    BOOL FindChildElem(const char* name = nullptr);
    BOOL IntoElem();
    BOOL OutOfElem();
    // One top-level element, every node parsed and ended properly.
    BOOL IsWellFormed() const;
    // The same, but allowing several top-level elements (files made of sibling sections).
    BOOL AreTopElementsWellFormed() const;
    int GetMainPos() const { return m_mainPos; }
    // Forgets the main element (and its child), so the next FindElem starts at the first child.
    void ResetMainPos();

    std::string GetData() const;
    std::string GetAttrib(const char* name) const;
    std::string GetAttribAt(int position, const char* name) const;
    // Decodes the main element's blob text. With a buffer, *length holds its size on entry and the
    // decoded length on return; 0 when the data does not fit (then *length is the size needed).
    // With a NULL buffer only the length is reported: 2 when the text ends with the pad character,
    // and then the length is one more than the data. 0 and length 0 for an empty text.
    int GetBinaryData(BYTE* buffer, int* length) const;

    BOOL AddElem(const char* name, const char* data = nullptr);
    // With options 1 the text is written as a CDATA section.
    BOOL SetDataAt(int position, const char* text, int options = 0);
    BOOL SetDataInt(int position, int value);
    BOOL SetAttrib(int position, const char* name, const char* value);
    BOOL SetAttribInt(int position, const char* name, int value);
    BOOL RemoveElem();
    BOOL SetBinaryData(const BYTE* data, int length);

private:
    BOOL Parse(std::string* error);
    bool IsLivePosition(int position) const;
    std::string_view TagName(int position) const;
    int FindSibling(int from, const char* name) const;
    bool FindAttribute(int position, std::string_view name, XmlAttributeSpan& span) const;
    void Splice(int offset, int removed, const std::string& inserted, int edited);

    std::string m_text;
    std::string m_result;
    int m_loadError = 0;
    int m_parentPos = 0;
    int m_mainPos = 0;
    int m_childPos = 0;
    bool m_notWellFormed = false;
    bool m_openEnd = false;  // the text ends inside a node or a double-byte character
    XmlElementTable m_elements;
};
