/*
 * Provides registry calls over two key trees held in memory, each loaded from its own file on
 * first use and written back whole. A handle stands for a tree and a path of names, so operations
 * on a key's contents walk that path again and notice when the key has gone. Changes mark the tree
 * dirty and reach the disk when a handle is closed, on an explicit flush, after a restore or at
 * process exit. One mutex guards trees and handles. The program's start-up value is diverted to
 * the autostart functions instead of the tree.
 */
#include "platform/registry.h"

#include "platform/autostart_entry.h"
#include "platform/file_system.h"
#include "platform/registry_tree.h"
#include "platform/text_encoding.h"
#include "platform/user_folders.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

namespace {

// Returned when a handle is still open but its path no longer leads to a key.
constexpr LONG ERROR_KEY_DELETED = 1018;
// 67,108,864 bytes, the largest file RegRestoreKey will read.
constexpr off_t kMaxSavedKeyFileSize = 64 * 1024 * 1024;

// The machine tree's start-up key; its value "TOVIK" lives in the desktop's autostart folder.
const std::vector<std::string> kRunKeyPath = {"software", "microsoft", "windows", "currentversion", "run"};
constexpr std::string_view kAutostartValueName = "TOVIK";

// One tree with its file. The root means nothing until LoadHive has run, and code that changes it
// must set dirty, or the change is not written.
struct Hive {
    explicit Hive(const char* name) : fileName(name) {}

    const char* fileName;
    RegistryKeyNode root;
    // Set even when reading failed, so the file is not tried again on every call.
    bool loaded = false;
    bool dirty = false;
    // False when the file could be neither read nor set aside: writing it would lose what it holds.
    bool writable = true;

    std::string FilePath() const { return UserConfigHome() + "/tovik/" + fileName; }
};

// What a handle stands for; an empty path is the tree's root. It holds names and no node pointer,
// because a node can be deleted or replaced while the handle is open.
struct OpenKey {
    Hive* hive;
    std::vector<std::string> path;
};

struct RegistryState {
    // Not recursive: the public functions and OpenOrCreate take it, and the helpers they call
    // under it must not.
    std::mutex mutex;
    Hive user{"registry-hkcu"};
    Hive machine{"registry-hklm"};
    std::map<std::uintptr_t, OpenKey> handles;
    std::uintptr_t nextHandle = 0x1000;  // never reused, so a stale handle only fails

    // Defined further down, after FlushHive, which it needs.
    ~RegistryState();
};

RegistryState& State()
{
    static RegistryState state;
    return state;
}

bool SamePath(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (CompareNamesIgnoringCase(a[i], b[i]) != 0) return false;
    }
    return true;
}

// A damaged file is renamed out of the way (file.damaged, file.damaged.1, ...) so nothing is lost.
bool SetDamagedFileAside(const std::string& path)
{
    std::string aside = path + ".damaged";
    for (int n = 1; PathExists(aside); ++n)
        aside = path + ".damaged." + std::to_string(n);
    return std::rename(GbkToUtf8(path).c_str(), GbkToUtf8(aside).c_str()) == 0;
}

// The caller holds the mutex. Does nothing for a loaded tree, so unsaved changes are not
// overwritten by the file's contents.
void LoadHive(Hive& hive)
{
    if (hive.loaded) return;
    hive.loaded = true;
    hive.root = RegistryKeyNode{};
    hive.dirty = false;
    hive.writable = true;
    std::string bytes;
    const std::string path = hive.FilePath();
    if (!ReadWholeFile(path, bytes)) {
        // A missing file is the normal first start and may be created. After any other read error
        // writing stays barred. errno has to be examined before another call can change it.
        hive.writable = errno == ENOENT;
    } else if (!ParseKeyTree(bytes, hive.root)) {
        // The next flush puts a new file at this path, so writing is allowed only once the damaged
        // one has been renamed.
        hive.writable = SetDamagedFileAside(path);
    }
    // Adding these keys does not set dirty, so a program that only reads causes no write on their
    // account.
    if (&hive == &State().machine) {
        RegistryKeyNode* key = &hive.root;  // the start-up key always exists, as on any system
        for (const std::string& name : kRunKeyPath)
            key = key->AddSubKey(name);
    }
}

// Writes the whole tree if it has changed. On failure dirty stays set, so a later flush tries
// again.
LONG FlushHive(Hive& hive)
{
    // A tree that was not loaded is not dirty either, so its empty root is not written over the
    // file.
    if (!hive.dirty) return ERROR_SUCCESS;
    const std::string path = hive.FilePath();
    if (!hive.writable || !CreateFolderTree(UserConfigHome() + "/tovik") ||
        !WritePrivateFileAtomically(path, SerializeKeyTree(hive.root)))
        return ERROR_WRITE_FAULT;
    hive.dirty = false;
    return ERROR_SUCCESS;
}

// Saves changes whose handles were not closed. A failure at this point can no longer be reported.
RegistryState::~RegistryState()
{
    FlushHive(user);
    FlushHive(machine);
}

// The open key of a handle (the trees' roots for the predefined handles), its tree loaded.
OpenKey* FindOpenKey(HKEY key, OpenKey& predefined)
{
    // The predefined handles have no entry in the table, so the caller lends storage for one. The
    // result may point into it and must not outlive it; otherwise it points at the table's entry,
    // which stays put until that handle is closed.
    RegistryState& state = State();
    Hive* hive = nullptr;
    if (key == HKEY_CURRENT_USER) hive = &state.user;
    if (key == HKEY_LOCAL_MACHINE) hive = &state.machine;
    OpenKey* open = nullptr;
    if (hive != nullptr) {
        predefined = OpenKey{hive, {}};
        open = &predefined;
    } else if (const auto found = state.handles.find(reinterpret_cast<std::uintptr_t>(key));
               found != state.handles.end()) {
        open = &found->second;
    }
    // Ordinary handles need this too: after DiscardRegistryCache they still exist while their tree
    // is unloaded.
    if (open != nullptr) LoadHive(*open->hive);
    return open;
}

// Follows the names one level at a time; an empty path gives the root, and the first missing name
// gives null.
RegistryKeyNode* FindNode(RegistryKeyNode& root, const std::vector<std::string>& path)
{
    RegistryKeyNode* node = &root;
    for (std::size_t i = 0; node != nullptr && i < path.size(); ++i)
        node = node->FindSubKey(path[i]);
    return node;
}

// What every value operation starts with: the handle's key, which must still exist.
struct ResolvedKey {
    OpenKey* open = nullptr;
    RegistryKeyNode* node = nullptr;
    LONG error = ERROR_SUCCESS;
};

ResolvedKey Resolve(HKEY key, OpenKey& predefined)
{
    ResolvedKey resolved;
    resolved.open = FindOpenKey(key, predefined);
    if (resolved.open == nullptr) {
        resolved.error = ERROR_INVALID_HANDLE;
        return resolved;
    }
    resolved.node = FindNode(resolved.open->hive->root, resolved.open->path);
    if (resolved.node == nullptr) resolved.error = ERROR_KEY_DELETED;
    return resolved;
}

// The key must have resolved without error, since open is dereferenced at once. A null name means
// the default value and does not match.
bool IsAutostartValue(const ResolvedKey& key, const char* name)
{
    return key.open->hive == &State().machine && SamePath(key.open->path, kRunKeyPath) && name != nullptr &&
           CompareNamesIgnoringCase(name, kAutostartValueName) == 0;
}

// A null name and an empty one both mean the key's default value.
std::string_view NameOf(const char* name)
{
    return name != nullptr ? std::string_view(name) : std::string_view();
}

// Reports the full size whether or not the data fits, so a caller can ask with null data first and
// then allocate. For 6 stored bytes and a capacity of 4, size becomes 6, nothing is copied and
// ERROR_MORE_DATA is returned.
LONG CopyData(std::string_view stored, BYTE* data, DWORD* size)
{
    if (size == nullptr) return data == nullptr ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
    const DWORD capacity = *size;
    *size = static_cast<DWORD>(stored.size());
    if (data == nullptr) return ERROR_SUCCESS;
    if (stored.size() > capacity) return ERROR_MORE_DATA;
    std::memcpy(data, stored.data(), stored.size());
    return ERROR_SUCCESS;
}

// The size includes the NUL on the way in but not on the way out: "Run" needs at least 4 and
// reports 3. When the buffer is too small the size is left as it was.
LONG CopyName(std::string_view stored, char* name, DWORD* nameSize)
{
    if (name == nullptr || nameSize == nullptr) return ERROR_INVALID_PARAMETER;
    if (stored.size() >= *nameSize) return ERROR_MORE_DATA;
    std::memcpy(name, stored.data(), stored.size());
    name[stored.size()] = '\0';
    *nameSize = static_cast<DWORD>(stored.size());
    return ERROR_SUCCESS;
}

// Walks down from the parent one name at a time, adding missing keys when create is set, and
// registers a new handle for the key it reaches. Without any names, the new handle stands for the
// parent itself.
LONG OpenOrCreate(HKEY parent, const char* subKey, HKEY* result, bool create)
{
    if (result == nullptr) return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(State().mutex);
    OpenKey predefined;
    const ResolvedKey key = Resolve(parent, predefined);
    if (key.error != ERROR_SUCCESS) return key.error;
    // A copy, because the path grows below while the parent handle's own entry must stay
    // unchanged.
    OpenKey opened{key.open->hive, key.open->path};
    RegistryKeyNode* node = key.node;
    for (const std::string& name : SplitKeyPath(NameOf(subKey))) {
        RegistryKeyNode* next = node->FindSubKey(name);
        if (next == nullptr && create) {
            // The limit applies only to keys about to be added; with one level fewer in the path,
            // the new key is the deepest allowed.
            if (opened.path.size() >= static_cast<std::size_t>(kMaxRegistryDepth))
                return ERROR_INVALID_PARAMETER;
            next = node->AddSubKey(name);
            opened.hive->dirty = true;
        }
        if (next == nullptr) return ERROR_FILE_NOT_FOUND;
        // Records the name as the tree spells it, which may differ in case from the caller's.
        opened.path.push_back(next->name);
        node = next;
    }
    const std::uintptr_t handle = State().nextHandle++;
    State().handles.emplace(handle, std::move(opened));
    *result = reinterpret_cast<HKEY>(handle);
    return ERROR_SUCCESS;
}

}  // namespace

LONG RegOpenKey(HKEY parent, const char* subKey, HKEY* result)
{
    return OpenOrCreate(parent, subKey, result, false);
}

LONG RegCreateKey(HKEY parent, const char* subKey, HKEY* result)
{
    return OpenOrCreate(parent, subKey, result, true);
}

LONG RegCloseKey(HKEY key)
{
    std::lock_guard lock(State().mutex);
    const auto found = State().handles.find(reinterpret_cast<std::uintptr_t>(key));
    if (found == State().handles.end()) return ERROR_INVALID_HANDLE;
    // Fetched before the entry is erased; the tree belongs to the state, so the reference stays
    // good.
    Hive& hive = *found->second.hive;
    State().handles.erase(found);
    // The handle is gone even when this write fails and its error is returned.
    return FlushHive(hive);
}

LONG RegFlushKey(HKEY key)
{
    std::lock_guard lock(State().mutex);
    OpenKey predefined;
    // Does not require the key to exist, so a handle whose key was deleted can still bring that
    // deletion to disk.
    OpenKey* open = FindOpenKey(key, predefined);
    return open != nullptr ? FlushHive(*open->hive) : ERROR_INVALID_HANDLE;
}

LONG RegQueryValueEx(HKEY key, const char* name, DWORD* type, BYTE* data, DWORD* size)
{
    std::lock_guard lock(State().mutex);
    OpenKey predefined;
    const ResolvedKey resolved = Resolve(key, predefined);
    if (resolved.error != ERROR_SUCCESS) return resolved.error;
    if (IsAutostartValue(resolved, name)) {
        std::string commandLine;
        if (!ReadAutostartEntry(commandLine)) return ERROR_FILE_NOT_FOUND;
        if (type != nullptr) *type = REG_SZ;
        // String data counts its terminating NUL, so a command line of 3 characters reports 4
        // bytes.
        return CopyData(std::string_view(commandLine.c_str(), commandLine.size() + 1), data, size);
    }
    const RegistryValue* value = resolved.node->FindValue(NameOf(name));
    if (value == nullptr) return ERROR_FILE_NOT_FOUND;
    if (type != nullptr) *type = value->type;
    return CopyData(value->data, data, size);
}

// Reads the default value of a subkey through a temporary handle. It takes no lock itself, because
// each function it calls does and the mutex is not recursive.
LONG RegQueryValue(HKEY key, const char* subKey, char* data, LONG* size)
{
    HKEY sub = nullptr;
    LONG result = RegOpenKey(key, subKey, &sub);
    if (result != ERROR_SUCCESS) return result;
    // A zero or negative size counts as no room, instead of turning into a huge unsigned capacity.
    DWORD length = size != nullptr && *size > 0 ? static_cast<DWORD>(*size) : 0;
    result = RegQueryValueEx(sub, nullptr, nullptr, reinterpret_cast<BYTE*>(data),
                             size != nullptr ? &length : nullptr);
    if (size != nullptr) *size = static_cast<LONG>(length);
    RegCloseKey(sub);
    return result;
}

LONG RegSetValueEx(HKEY key, const char* name, DWORD type, const BYTE* data, DWORD size)
{
    // Null data is accepted only together with a size of 0.
    if (data == nullptr && size != 0) return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(State().mutex);
    OpenKey predefined;
    const ResolvedKey resolved = Resolve(key, predefined);
    if (resolved.error != ERROR_SUCCESS) return resolved.error;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (IsAutostartValue(resolved, name)) {
        if (type != REG_SZ) return ERROR_INVALID_PARAMETER;
        // c_str() ends at the first NUL, so it makes no difference whether size counted the
        // terminator. This takes effect at once and does not mark the tree dirty.
        return WriteAutostartEntry(bytes.c_str()) ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
    }
    resolved.node->SetValue(NameOf(name), type, bytes);
    // Only memory has changed so far; closing a handle of this tree or flushing it writes the
    // file.
    resolved.open->hive->dirty = true;
    return ERROR_SUCCESS;
}

LONG RegDeleteValue(HKEY key, const char* name)
{
    std::lock_guard lock(State().mutex);
    OpenKey predefined;
    const ResolvedKey resolved = Resolve(key, predefined);
    if (resolved.error != ERROR_SUCCESS) return resolved.error;
    if (IsAutostartValue(resolved, name))
        return RemoveAutostartEntry() ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    if (!resolved.node->RemoveValue(NameOf(name))) return ERROR_FILE_NOT_FOUND;
    resolved.open->hive->dirty = true;
    return ERROR_SUCCESS;
}

// The index is a position in the current list, so adding or removing keys between calls can shift
// what it refers to.
LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* nameSize)
{
    std::lock_guard lock(State().mutex);
    OpenKey predefined;
    const ResolvedKey resolved = Resolve(key, predefined);
    if (resolved.error != ERROR_SUCCESS) return resolved.error;
    if (index >= resolved.node->subKeys.size()) return ERROR_NO_MORE_ITEMS;
    return CopyName(resolved.node->subKeys[index]->name, name, nameSize);
}

// Lists only the values held in the tree; the autostart entry is not consulted here.
LONG RegEnumValue(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* type, BYTE* data,
                  DWORD* dataSize)
{
    std::lock_guard lock(State().mutex);
    OpenKey predefined;
    const ResolvedKey resolved = Resolve(key, predefined);
    if (resolved.error != ERROR_SUCCESS) return resolved.error;
    if (index >= resolved.node->values.size()) return ERROR_NO_MORE_ITEMS;
    const RegistryValue& value = resolved.node->values[index];
    // The name goes first: if it does not fit, type and data stay untouched. If only the data does
    // not fit, the name and type have already been filled in.
    const LONG result = CopyName(value.name, name, nameSize);
    if (result != ERROR_SUCCESS) return result;
    if (type != nullptr) *type = value.type;
    return CopyData(value.data, data, dataSize);
}

LONG RegDeleteKey(HKEY key, const char* subKey)
{
    std::vector<std::string> path = SplitKeyPath(NameOf(subKey));
    // Without a name the target would be the handle's own key, which this call does not delete.
    if (path.empty()) return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(State().mutex);
    OpenKey predefined;
    const ResolvedKey resolved = Resolve(key, predefined);
    if (resolved.error != ERROR_SUCCESS) return resolved.error;
    const std::string last = path.back();
    path.pop_back();
    // The search is relative to the handle's key: for the names a, b, c it finds b through a, then
    // removes c from it.
    RegistryKeyNode* parent = FindNode(*resolved.node, path);
    RegistryKeyNode* target = parent != nullptr ? parent->FindSubKey(last) : nullptr;
    if (target == nullptr) return ERROR_FILE_NOT_FOUND;
    // Only a key without subkeys can be deleted; its values go with it.
    if (!target->subKeys.empty()) return ERROR_ACCESS_DENIED;
    parent->RemoveSubKey(last);
    resolved.open->hive->dirty = true;
    return ERROR_SUCCESS;
}

LONG RegSaveKey(HKEY key, const char* file)
{
    if (file == nullptr) return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(State().mutex);
    OpenKey predefined;
    const ResolvedKey resolved = Resolve(key, predefined);
    if (resolved.error != ERROR_SUCCESS) return resolved.error;
    // An existing file is refused rather than replaced.
    if (PathExists(file)) return ERROR_ALREADY_EXISTS;
    return WritePrivateFileAtomically(file, SerializeSavedKey(*resolved.node)) ? ERROR_SUCCESS
                                                                              : ERROR_WRITE_FAULT;
}

// The file is read and parsed in full before the lock is taken, so a bad file leaves the tree
// unchanged and other threads do not wait for the reading.
LONG RegRestoreKey(HKEY key, const char* file)
{
    if (file == nullptr) return ERROR_INVALID_PARAMETER;
    // A file far larger than any settings tree is not read into memory at all.
    struct stat info {};
    if (::stat(GbkToUtf8(file).c_str(), &info) != 0) return errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED;
    // Only a regular file is accepted; reading from a pipe, for one, could wait without end.
    if (!S_ISREG(info.st_mode) || info.st_size > kMaxSavedKeyFileSize) return ERROR_BADDB;
    std::string bytes;
    // The file can disappear after the stat, so the error is sorted out again here.
    if (!ReadWholeFile(file, bytes)) return errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED;
    RegistryKeyNode restored;
    if (!ParseSavedKey(bytes, restored)) return ERROR_BADDB;
    std::lock_guard lock(State().mutex);
    OpenKey predefined;
    const ResolvedKey resolved = Resolve(key, predefined);
    if (resolved.error != ERROR_SUCCESS) return resolved.error;
    // Replaces the contents without merging, while the key keeps its name and place. Open handles
    // to subkeys go on working if the restored tree has the same path, and otherwise report
    // ERROR_KEY_DELETED.
    resolved.node->values = std::move(restored.values);
    resolved.node->subKeys = std::move(restored.subKeys);
    resolved.open->hive->dirty = true;
    // Written at once. If that fails the error is returned, but the restored contents stay in
    // memory and the tree stays dirty.
    return FlushHive(*resolved.open->hive);
}

// Drops both trees along with any changes not yet written, so the next use reads the files again.
// Open handles are kept and find their keys again by name.
void DiscardRegistryCache()
{
    std::lock_guard lock(State().mutex);
    for (Hive* hive : {&State().user, &State().machine}) {
        hive->loaded = false;
        hive->dirty = false;
        hive->root = RegistryKeyNode{};
    }
}
