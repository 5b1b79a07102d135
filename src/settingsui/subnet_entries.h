#pragma once
// The other-subnet list as its editors handle it: entries are one dotted address or a range "a - b";
// these rules check and normalise typed or imported entries, form the entry of two addresses, and
// read and write the list's text file.
#include "platform/win_types.h"

#include <optional>
#include <string>
#include <vector>

// An entry passes when it is four dotted numbers 0 to 255 (at most three digits each, an empty one
// counting as 0, the first not 0), or two such separated by "-"; the normal form of a range joins its
// trimmed sides with " - ". The caller trims the entry.
bool ValidateIpEntry(const std::string& entry, std::string* normalised);

// The entry of two addresses in ascending order: the address alone when both are equal; nothing when
// either is 0. `blockers` receives the texts whose presence in the list refuses it (the low address
// and the range).
std::optional<std::string> RangeEntry(DWORD from, DWORD to, std::vector<std::string>* blockers);

// The two addresses an entry puts back into the controls when it is removed.
std::pair<DWORD, DWORD> AddressesOfEntry(const std::string& entry);

// The export file: the header line and each entry, every line ended by CR CR LF.
inline constexpr const char* kSubnetFileHeader = "------其他网段好友IP数据------";
std::string SubnetExportText(const std::vector<std::string>& entries);
// The valid entries of an import file in its order (normal forms); nothing when the first line
// (trimmed at its right end) is not the header.
std::optional<std::vector<std::string>> SubnetImportEntries(const std::string& text);

// The question before IP Messenger's entries are imported: the count and at most five entries.
std::string IpMsgImportQuestion(const std::vector<std::string>& found);
