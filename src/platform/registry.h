#pragma once
// The program's registry: two key trees (HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE) of named keys that
// hold DWORD, string and binary values. Each tree is kept in one file under $XDG_CONFIG_HOME/tovik/,
// loaded on first use and rewritten whole (atomically) whenever a changed tree's key is closed or
// flushed, so a crash leaves the old or the new file. Key paths are GBK, separated by '\', and compared
// without regard to ASCII case; names keep the case they were created with. Thread-safe within one
// process; only one process may write the trees.
//
// The value "TOVIK" of HKEY_LOCAL_MACHINE "software\microsoft\windows\currentversion\run" is the
// desktop's autostart entry (autostart/tovik.desktop), whose Exec line is the value's command line.
#include "platform/win_errors.h"
#include "platform/win_types.h"

#include <cstdint>

struct HKEY__;
using HKEY = HKEY__*;

inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(std::uintptr_t{0x80000001});
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(std::uintptr_t{0x80000002});

constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

// Opens an existing key below parent (an empty or NULL path opens parent again).
LONG RegOpenKey(HKEY parent, const char* subKey, HKEY* result);
// Opens the key, creating every missing level.
LONG RegCreateKey(HKEY parent, const char* subKey, HKEY* result);
// Closes the handle and writes its tree when it has unsaved changes (ERROR_WRITE_FAULT when that fails;
// the handle is closed all the same and the changes stay pending).
LONG RegCloseKey(HKEY key);
// Writes the key's tree when it has unsaved changes.
LONG RegFlushKey(HKEY key);

// Reads a value (NULL or "" names the key's default value). size holds the buffer's size on entry and
// the stored size on return; a NULL data asks for the size only; a too small buffer gives
// ERROR_MORE_DATA. type may be NULL.
LONG RegQueryValueEx(HKEY key, const char* name, DWORD* type, BYTE* data, DWORD* size);
// Reads the default value of the sub-key (NULL: of key itself) as a string, as RegQueryValueEx does.
LONG RegQueryValue(HKEY key, const char* subKey, char* data, LONG* size);
LONG RegSetValueEx(HKEY key, const char* name, DWORD type, const BYTE* data, DWORD size);
LONG RegDeleteValue(HKEY key, const char* name);

// The index-th sub-key name (sub-keys in ASCII-case-insensitive order of their names) or value (values
// in the order they were first set). nameSize holds the buffer size on entry and the name's length
// without the NUL on return. ERROR_NO_MORE_ITEMS past the end. type, data and dataSize may be NULL.
LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* nameSize);
LONG RegEnumValue(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* type, BYTE* data,
                  DWORD* dataSize);

// Deletes a sub-key that has no sub-keys of its own (ERROR_ACCESS_DENIED otherwise).
LONG RegDeleteKey(HKEY key, const char* subKey);

// Writes the key with all its sub-keys and values to a new file, readable by the user alone
// (ERROR_ALREADY_EXISTS when the file exists). RegRestoreKey replaces the key's contents by those of
// such a file; a file that is damaged anywhere (its checksum), not a regular file or larger than 64 MiB
// changes nothing (ERROR_BADDB).
LONG RegSaveKey(HKEY key, const char* file);
LONG RegRestoreKey(HKEY key, const char* file);

// Forgets the trees held in memory, unsaved changes included, so that the next call reads the files
// again: what a new process would see.
void DiscardRegistryCache();
