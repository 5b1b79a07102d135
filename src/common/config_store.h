#pragma once
// The one persistence layer of the settings: named values inside nested named keys, kept either in the
// registry (under HKEY_CURRENT_USER "software\<maker>\<product>") or in one XML file whose root element
// is TovikConfig. An empty file name chooses the registry. A store is a stack object used for one load
// or one save; in XML write mode the destructor writes the file, which is always rebuilt from nothing.
//
// XML layout: keys are elements, values are child elements whose text is the value (decimal for
// numbers, blob text for binary data); names starting with a digit get "N_" in front; list entries are
// <Item Att="name">value</Item>. Reading finds named values in any order; enumeration walks the Item
// elements in document order.
#include "common/xml_document.h"
#include "platform/registry.h"
#include "platform/win_types.h"

#include <string>

class CConfigStore {
public:
    // xmlFile empty: registry mode, positioned in the product key (created when missing).
    // Otherwise XML mode: write 0 loads the file for reading, write 1 starts an empty document.
    CConfigStore(const char* makerKey, const char* productKey, std::string xmlFile, BOOL write);
    ~CConfigStore();
    CConfigStore(const CConfigStore&) = delete;
    CConfigStore& operator=(const CConfigStore&) = delete;

    // Ends the use of the store now rather than in the destructor: closes every open key, and in XML
    // write mode writes the file. FALSE when something written did not reach its file (told on the
    // error output as well).
    BOOL Finish();

    // Registry mode: closes every open key and opens (creating) "software\maker\product"; NULL or empty
    // keys shorten the path, both NULL give "software".
    BOOL OpenRootKey(const char* makerKey, const char* productKey);
    // Enters the named key below the current one. XML write mode always adds it; XML read mode finds the
    // next element of that name from the current position.
    BOOL OpenKey(const char* name, BOOL create);
    BOOL CloseKey();

    // On failure the output is left untouched.
    BOOL GetDword(const char* name, DWORD* value);
    BOOL GetInt(const char* name, int* value);
    BOOL SetDword(const char* name, DWORD value);
    BOOL SetInt(const char* name, int value);

    // current 1 (XML only): reads the list entry found by the last EnumValue or EnumKey. The text is cut
    // to bufferSize-1 bytes and always terminated.
    BOOL GetString(const char* name, char* buffer, int bufferSize, BOOL current = FALSE);
    // asItem 1 (XML only): writes a list entry <Item Att="name">.
    BOOL SetString(const char* name, const char* text, BOOL asItem = FALSE);

    // *length holds the buffer's size on entry and the stored size on return; a NULL buffer asks for the
    // size only. In XML mode the size query answers 2 when the stored text ends with the pad character,
    // and the size is then one more than the data.
    int GetBinary(const char* name, BYTE* data, DWORD* length, BOOL current = FALSE);
    BOOL SetBinary(const char* name, const BYTE* data, DWORD length, BOOL asItem = FALSE);

    // Registry: the index-th sub-key or value of the current key. XML: the next Item element after the
    // current position (the index is not used); its Att value is the name. type may be NULL.
    BOOL EnumKey(int index, char* name, int bufferSize);
    BOOL EnumValue(int index, char* name, int bufferSize, DWORD* type = nullptr);

    // Registry only; they fail in XML mode.
    BOOL DeleteKey(const char* name);
    BOOL DeleteValue(const char* name);
    // Deletes the named sub-key with everything below it; a NULL name empties the current key instead.
    BOOL DeleteKeyTree(const char* name);

    // The element name of a key or value: "N_" in front of a name that starts with a digit.
    std::string MakeElemName(const char* name) const;

    static constexpr int kMaxDepth = 30;

private:
    HKEY CurrentKey() const;
    // Closes the innermost open key, which writes what changed below it; a failure is remembered.
    void CloseTopKey();
    // Moves to the next child element named for name, searched from the current position.
    BOOL FindNamedValue(const char* name);
    BOOL AddValueElem(const char* name, const std::string& text, BOOL asItem);
    BOOL NextItem(char* name, int bufferSize);
    void LoadXmlFile();

    HKEY m_rootKey = nullptr;
    BOOL m_xmlMode = FALSE;
    BOOL m_xmlReady = FALSE;
    BOOL m_writeMode = FALSE;
    std::string m_filePath;
    CXmlDocument m_document;
    int m_depth = 0;
    int m_writeError = 0;  // the error of the first write that failed
    BOOL m_finished = FALSE;
    HKEY m_keyStack[kMaxDepth] = {};
};
