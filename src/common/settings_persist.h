#pragma once
// The pieces of the settings load and save, one per stored value kind or sub-key, shared by
// settings_load.cpp and settings_save.cpp. Every reader keeps the member's current value (the default)
// when the store lacks what it reads.
#include "platform/win_types.h"

#include <string>
#include <vector>

class CConfigStore;
class CSettings;

// Plain values of the key table held directly in subKey (null: the settings key itself), except the
// chat font and the blobs; each is checked by its range rule after reading.
void ReadTableKeys(CConfigStore& store, CSettings& settings, const char* subKey);
// The plain values of one save group, in table order; a group kept in a sub-key opens it (created).
void WriteTableKeys(CConfigStore& store, CSettings& settings, DWORD saveGroup, BOOL localMode);

// The blobs of the key table (the user's pictures).
void ReadTableBlobs(CConfigStore& store, CSettings& settings);
void WriteTableBlobs(CConfigStore& store, CSettings& settings);

// The chat font from its values; a font without height, weight or face name is the default font.
void LoadChatFont(CConfigStore& store, CSettings& settings);

// The four hot keys: stored values below 0 are ignored, only the low 16 bits are used.
void ReadHotKeys(CConfigStore& store, CSettings& settings);
void WriteHotKeys(CConfigStore& store, const CSettings& settings);

// A binary value: its size is asked for first, then it is read whole; empty when absent, unreadable or
// larger than limit bytes. current reads the list entry found by the last enumeration (XML).
std::vector<BYTE> ReadBinaryValue(CConfigStore& store, const char* name, DWORD limit = 0xFFFFFFFF,
                                  BOOL current = FALSE);
void WriteBinaryValue(CConfigStore& store, const char* name, const std::vector<BYTE>& bytes);

// Texts stored as the values "0", "1", ... of the current key, read until the first missing number
// (each cut to bufferSize - 1 bytes). With deleteLeftovers the numbered values behind the written ones
// are deleted (registry storage).
std::vector<std::string> ReadNumberedTexts(CConfigStore& store, int bufferSize);
void WriteNumberedTexts(CConfigStore& store, const std::vector<std::string>& texts, BOOL deleteLeftovers);

// The memo maps and the group-status map; memoGroupNames receives every distinct memo group name.
void ReadMemoBlobs(CConfigStore& store, CSettings& settings, std::vector<std::string>& memoGroupNames);
void WriteMemoBlobs(CConfigStore& store, CSettings& settings);

// The buddy groups with the built-in ones, and a group for every memo group name not yet present.
void ReadBuddyGroups(CConfigStore& store, CSettings& settings,
                     const std::vector<std::string>& memoGroupNames);
void WriteBuddyGroups(CConfigStore& store, const CSettings& settings);

// Sub-keys of the settings key.
void ReadBroadcastList(CConfigStore& store, CSettings& settings);
void WriteBroadcastList(CConfigStore& store, const CSettings& settings, BOOL registryStorage);
void ReadSpamRules(CConfigStore& store, CSettings& settings);
void WriteSpamRules(CConfigStore& store, const CSettings& settings, BOOL registryStorage);
void ReadRecentContacts(CConfigStore& store, CSettings& settings);
void WriteRecentContacts(CConfigStore& store, const CSettings& settings);
void ReadKeyStore(CConfigStore& store, CSettings& settings);
void WriteKeyStore(CConfigStore& store, const CSettings& settings);
void ReadGroupRooms(CConfigStore& store);
void WriteGroupRooms(CConfigStore& store);

// The nickname and group name of IP Messenger, taken over on a user's first start.
void ImportIPMsgNames(CConfigStore& store, CSettings& settings);
// IP Messenger's broadcast entries: its English list first, then what its Chinese list adds.
void ImportIPMsgBroadcastList(std::vector<std::string>& out);

// The chat-log path (created where missing) handed to the application, and the work folder with the
// data folders below it.
void PrepareChatLog(CSettings& settings);
void SettleWorkFolder(CSettings& settings);
