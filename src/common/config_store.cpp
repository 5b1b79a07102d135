/*
 * Reads and writes named settings through one interface, backed either by registry keys or by an
 * XML file; an empty file path selects the registry. Registry keys are opened onto a stack and
 * values belong to the top one, while in XML mode the document's current position plays that part.
 * An XML store is either loaded for reading or built up in memory and saved by Finish, which the
 * destructor also calls. OpenKey and CloseKey must be paired, and only a successful OpenKey is to
 * be closed.
 */
#include "common/config_store.h"

#include "common/blob_text.h"
#include "common/string_helpers.h"
#include "platform/message_box.h"
#include "platform/shell.h"
#include "platform/text_encoding.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr char kRootElement[] = "TovikConfig";
constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"gb2312\" ?>";
constexpr char kItemElement[] = "Item";
constexpr char kItemNameAttrib[] = "Att";
// Buffers of DeleteKeyTree: the longest key name and value name the registry keeps.
constexpr int kKeyNameSize = 256;
constexpr int kValueNameSize = 16384;

// A string value read into the caller's buffer must end in a NUL within it; a value stored without
// one is terminated when there is room and refused when there is not.
bool TerminateReadText(char* buffer, DWORD read, int bufferSize)
{
    // With a buffer of 8, five bytes without a NUL are terminated at index 5, while eight are
    // refused because the NUL would lie outside.
    if (std::memchr(buffer, '\0', read) != nullptr) return true;
    if (read >= static_cast<DWORD>(bufferSize)) return false;
    buffer[read] = '\0';
    return true;
}

// A store is often written on the way out of the program, where no box could be answered: a write
// that failed is told on the error output.
void ReportFailedWrite(const std::string& where, const std::string& reason)
{
    std::fprintf(stderr, "%s\n", GbkToUtf8("配置未能保存到" + where + ": " + reason).c_str());
}

}  // namespace

CConfigStore::CConfigStore(const char* makerKey, const char* productKey, std::string xmlFile, BOOL write)
    : m_filePath(std::move(xmlFile))
{
    // In registry mode the write flag plays no part: the root key is opened, and created if
    // needed, either way.
    if (m_filePath.empty()) {
        OpenRootKey(makerKey, productKey);
        return;
    }
    m_xmlMode = TRUE;
    if (!write) {
        LoadXmlFile();
        return;
    }
    m_writeMode = TRUE;
    // The document starts empty, so saving replaces the file's content instead of merging with it.
    // Entering the root here makes later elements its children.
    m_document.SetDoc(kDeclaration);
    m_document.AddElem(kRootElement);
    m_document.IntoElem();
    m_xmlReady = TRUE;
}

CConfigStore::~CConfigStore()
{
    Finish();
}

BOOL CConfigStore::Finish()
{
    // An explicit call followed by the destructor saves and reports just once; the second call
    // only repeats the result.
    if (m_finished) return m_writeError == 0;
    m_finished = TRUE;
    if (!m_xmlMode) {
        // Keys still open are closed before reporting, so that a failure in any of them is covered
        // by one message.
        while (m_depth > 0)
            CloseTopKey();
        if (m_writeError != 0) ReportFailedWrite("注册表", SystemErrorText(m_writeError));
        return m_writeError == 0;
    }
    // Only a store built for writing is saved; one opened for reading leaves its file as it was.
    if (m_xmlReady && m_writeMode && !m_filePath.empty()) {
        m_document.OutOfElem();
        if (!m_document.Save(m_filePath.c_str(), true)) {
            ReportFailedWrite(m_filePath, m_document.GetResult());
            m_writeError = EIO;
        }
    }
    return m_writeError == 0;
}

void CConfigStore::CloseTopKey()
{
    // The depth drops even when closing fails, so loops over the stack always end. Only the first
    // error is kept, as later ones may merely follow from it.
    if (RegCloseKey(m_keyStack[--m_depth]) != ERROR_SUCCESS && m_writeError == 0)
        m_writeError = errno != 0 ? errno : EIO;
}

void CConfigStore::LoadXmlFile()
{
    if (m_document.Load(m_filePath.c_str())) {
        // Without the expected root m_xmlReady stays FALSE, and reads then fail as if nothing were
        // stored.
        if (m_document.FindElem(kRootElement)) {
            m_document.IntoElem();
            m_xmlReady = TRUE;
        }
        return;
    }
    // Decided by the error and the document, not by the result text, which is in the user's language.
    const int error = m_document.GetLoadError();
    // A file under a folder that is not there (or is a file) is no file either; the start has said
    // why when it could not make the data folder.
    if (error == ENOENT || error == ENOTDIR) return;
    // An empty file is no error: the store counts as ready but holds no values.
    if (error == 0 && m_document.GetDoc().empty()) {
        m_xmlReady = TRUE;
        return;
    }
    // Reached when the file is there but could not be loaded. The store stays unready, so callers
    // fall back on their own handling of missing values.
    MessageBox(nullptr, m_document.GetResult(), "Tovik", MB_OK | MB_ICONWARNING);
}

HKEY CConfigStore::CurrentKey() const
{
    return m_depth > 0 ? m_keyStack[m_depth - 1] : nullptr;
}

std::string CConfigStore::MakeElemName(const char* name) const
{
    const std::string text = name != nullptr ? name : "";
    // An XML element name may not begin with a digit, so \"123\" becomes \"N_123\". Reading and
    // writing both go through here and thus agree on the name.
    if (!text.empty() && text[0] >= '0' && text[0] <= '9') return "N_" + text;
    return text;
}

BOOL CConfigStore::OpenRootKey(const char* makerKey, const char* productKey)
{
    // Opening another root drops the current stack first, since OpenKey takes the root as parent
    // only at depth 0.
    while (m_depth > 0)
        CloseTopKey();
    m_rootKey = HKEY_CURRENT_USER;
    // A maker A and a product B give \"software\\A\\B\"; without a product the maker's key itself
    // is the root.
    std::string path = "software";
    if (makerKey != nullptr) path += "\\" + std::string(makerKey);
    if (productKey != nullptr && *productKey != '\0') path += "\\" + std::string(productKey);
    return OpenKey(path.c_str(), TRUE);
}

BOOL CConfigStore::OpenKey(const char* name, BOOL create)
{
    if (m_xmlMode) {
        if (!m_xmlReady) return FALSE;
        const std::string element = MakeElemName(name);
        if (element.empty()) return FALSE;
        // In XML mode the store's mode decides, not the create flag. Writing adds a new element at
        // each call, so opening the same name twice gives two elements.
        if (m_writeMode) {
            if (!m_document.AddElem(element.c_str())) return FALSE;
        } else if (!m_document.FindElem(element.c_str())) {
            return FALSE;
        }
        return m_document.IntoElem();
    }
    // The stack has a fixed size; refusing here keeps the store below from running past its end.
    if (m_depth >= kMaxDepth) return FALSE;
    const HKEY parent = m_depth > 0 ? CurrentKey() : m_rootKey;
    HKEY opened = nullptr;
    const LONG result = create ? RegCreateKey(parent, name, &opened) : RegOpenKey(parent, name, &opened);
    if (result != ERROR_SUCCESS) return FALSE;
    m_keyStack[m_depth++] = opened;
    return TRUE;
}

BOOL CConfigStore::CloseKey()
{
    if (m_xmlMode) {
        if (m_xmlReady) {
            m_document.OutOfElem();
            // A reader has to start the next search from the first sibling, or elements standing
            // before the closed one would not be found. A writer keeps its position.
            if (!m_writeMode) m_document.ResetMainPos();
        }
        return TRUE;
    }
    if (m_depth == 0) return FALSE;
    CloseTopKey();
    return TRUE;
}

BOOL CConfigStore::FindNamedValue(const char* name)
{
    const std::string element = MakeElemName(name);
    // An empty name would match any element; no such element can have been written.
    return m_xmlReady && !element.empty() && m_document.FindElem(element.c_str());
}

BOOL CConfigStore::GetDword(const char* name, DWORD* value)
{
    if (m_xmlMode) {
        // On success the position rests on the value. It is reset after reading so that values can
        // be asked for in any order.
        if (!FindNamedValue(name)) return FALSE;
        *value = static_cast<DWORD>(std::atol(m_document.GetData().c_str()));
        m_document.ResetMainPos();
        return TRUE;
    }
    // Starting from zeros lets a shorter value read as a small number: the bytes 01 02 alone give
    // 0x0201, 513.
    BYTE bytes[4] = {};
    DWORD size = sizeof bytes;
    if (RegQueryValueEx(CurrentKey(), name, nullptr, bytes, &size) == ERROR_SUCCESS) {
        *value = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<DWORD>(bytes[3]) << 24;
        return TRUE;
    }
    // The fallback reads a number kept as text. Offering 100 of the 101 characters leaves a NUL at
    // the end in any case.
    char text[101] = {};
    LONG length = 100;
    if (RegQueryValue(CurrentKey(), name, text, &length) != ERROR_SUCCESS) return FALSE;
    *value = static_cast<DWORD>(std::atol(text));
    return TRUE;
}

BOOL CConfigStore::GetInt(const char* name, int* value)
{
    DWORD read = 0;
    if (!GetDword(name, &read)) return FALSE;
    *value = static_cast<int>(read);
    return TRUE;
}

BOOL CConfigStore::SetDword(const char* name, DWORD value)
{
    // Written as a signed number: 0xFFFFFFFF becomes \"-1\", which GetDword turns back into
    // 0xFFFFFFFF.
    if (m_xmlMode) return AddValueElem(name, std::to_string(static_cast<int>(value)), FALSE);
    const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
                           static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24)};
    return RegSetValueEx(CurrentKey(), name, REG_DWORD, bytes, sizeof bytes) == ERROR_SUCCESS;
}

BOOL CConfigStore::SetInt(const char* name, int value)
{
    return SetDword(name, static_cast<DWORD>(value));
}

BOOL CConfigStore::GetString(const char* name, char* buffer, int bufferSize, BOOL current)
{
    if (buffer == nullptr || bufferSize <= 0) return FALSE;
    if (m_xmlMode) {
        if (!m_xmlReady) return FALSE;
        // Reads the element the position already rests on, normally the item NextItem has just
        // found. The name is ignored and the position kept, so the enumeration can go on.
        if (current) {
            if (m_document.GetMainPos() == 0) return FALSE;
            CopyStringN(buffer, m_document.GetData().c_str(), bufferSize);
            return TRUE;
        }
        if (!FindNamedValue(name)) return FALSE;
        CopyStringN(buffer, m_document.GetData().c_str(), bufferSize);
        m_document.ResetMainPos();
        return TRUE;
    }
    // size goes in as the buffer's capacity and comes back as the number of bytes read, which
    // TerminateReadText needs.
    DWORD size = static_cast<DWORD>(bufferSize);
    if (RegQueryValueEx(CurrentKey(), name, nullptr, reinterpret_cast<BYTE*>(buffer), &size) ==
            ERROR_SUCCESS &&
        TerminateReadText(buffer, size, bufferSize))
        return TRUE;
    LONG length = bufferSize;
    return RegQueryValue(CurrentKey(), name, buffer, &length) == ERROR_SUCCESS &&
           TerminateReadText(buffer, static_cast<DWORD>(length), bufferSize);
}

BOOL CConfigStore::SetString(const char* name, const char* text, BOOL asItem)
{
    const std::string value = text != nullptr ? text : "";
    if (m_xmlMode) return AddValueElem(name, value, asItem);
    // The terminating NUL is counted in the stored size, so readers find the text already ended.
    return RegSetValueEx(CurrentKey(), name, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                         static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
}

int CConfigStore::GetBinary(const char* name, BYTE* data, DWORD* length, BOOL current)
{
    if (length == nullptr) return 0;
    if (!m_xmlMode) return RegQueryValueEx(CurrentKey(), name, nullptr, data, length) == ERROR_SUCCESS;
    if (!m_xmlReady) return 0;
    if (current ? m_document.GetMainPos() == 0 : !FindNamedValue(name)) return 0;
    // Without a buffer the capacity is 0, whatever the caller left in length. Larger capacities
    // are cut to what an int can hold.
    int size = data != nullptr ? static_cast<int>(std::min<DWORD>(*length, INT_MAX)) : 0;
    const int result = m_document.GetBinaryData(data, &size);
    // In an enumeration the position must stay on the item, or NextItem would start again from the
    // first.
    if (!current) m_document.ResetMainPos();
    *length = static_cast<DWORD>(size);
    return result;
}

BOOL CConfigStore::SetBinary(const char* name, const BYTE* data, DWORD length, BOOL asItem)
{
    if (!m_xmlMode) return RegSetValueEx(CurrentKey(), name, REG_BINARY, data, length) == ERROR_SUCCESS;
    // Base64 turns 3 bytes into 4 characters: the limit of 1610612733 bytes gives 2147483644,
    // which still fits an int. A null pointer is accepted only for an empty value.
    if (length > static_cast<DWORD>(INT_MAX / 4 * 3) || (data == nullptr && length != 0)) return FALSE;
    std::string text(GetBlobTextLength(static_cast<int>(length)), '\0');
    EncodeBlobText(data, static_cast<int>(length), text.data());
    return AddValueElem(name, text, asItem);
}

BOOL CConfigStore::AddValueElem(const char* name, const std::string& text, BOOL asItem)
{
    // Only a store built for writing adds elements; a read-mode document is never saved.
    if (!m_writeMode) return FALSE;
    if (!asItem) return m_document.AddElem(MakeElemName(name).c_str(), text.c_str());
    // An item carries its name in an attribute, so the name need not be a valid element name. Such
    // values are read back through NextItem, not by name.
    return m_document.AddElem(kItemElement, text.c_str()) &&
           m_document.SetAttrib(m_document.GetMainPos(), kItemNameAttrib, name != nullptr ? name : "");
}

BOOL CConfigStore::NextItem(char* name, int bufferSize)
{
    // Each call moves on from the current position, so a loop over items must not reset it in
    // between. Reading the item's value with current set is allowed.
    if (!m_xmlReady || name == nullptr || bufferSize <= 0 || !m_document.FindElem(kItemElement)) return FALSE;
    CopyStringN(name, m_document.GetAttrib(kItemNameAttrib).c_str(), bufferSize);
    return TRUE;
}

BOOL CConfigStore::EnumKey(int index, char* name, int bufferSize)
{
    // The XML document is walked forward only: index is ignored, and callers have to count up from
    // 0 without skipping for both backings to agree.
    if (m_xmlMode) return NextItem(name, bufferSize);
    if (name == nullptr || bufferSize <= 0 || index < 0) return FALSE;
    DWORD size = static_cast<DWORD>(bufferSize);
    return RegEnumKeyEx(CurrentKey(), static_cast<DWORD>(index), name, &size) == ERROR_SUCCESS;
}

BOOL CConfigStore::EnumValue(int index, char* name, int bufferSize, DWORD* type)
{
    // In XML mode type is left as the caller set it, since items carry no type.
    if (m_xmlMode) return NextItem(name, bufferSize);
    if (name == nullptr || bufferSize <= 0 || index < 0) return FALSE;
    DWORD size = static_cast<DWORD>(bufferSize);
    return RegEnumValue(CurrentKey(), static_cast<DWORD>(index), name, &size, type, nullptr, nullptr) ==
           ERROR_SUCCESS;
}

BOOL CConfigStore::DeleteKey(const char* name)
{
    return !m_xmlMode && RegDeleteKey(CurrentKey(), name) == ERROR_SUCCESS;
}

BOOL CConfigStore::DeleteValue(const char* name)
{
    return !m_xmlMode && RegDeleteValue(CurrentKey(), name) == ERROR_SUCCESS;
}

BOOL CConfigStore::DeleteKeyTree(const char* name)
{
    if (m_xmlMode) return FALSE;
    // A null name means the key now open: its subkeys and values go, but the key itself stays open
    // and in place.
    if (name != nullptr && !OpenKey(name, FALSE)) return FALSE;
    BOOL ok = TRUE;
    char subKey[kKeyNameSize];
    // Index 0 is asked for each time, because a deletion moves the remaining subkeys up. A failed
    // deletion ends the loop, which would otherwise meet the same subkey forever.
    while (ok && EnumKey(0, subKey, sizeof subKey))
        ok = DeleteKeyTree(subKey);
    if (name != nullptr) {
        // The key is closed first, so that CurrentKey is its parent again and the name is looked
        // up there.
        CloseKey();
        return ok && DeleteKey(name);
    }
    std::vector<char> valueName(kValueNameSize);
    // Values need their own loop only for the key that stays; a deleted key takes its values with
    // it.
    while (ok && EnumValue(0, valueName.data(), kValueNameSize))
        ok = DeleteValue(valueName.data());
    return ok;
}
