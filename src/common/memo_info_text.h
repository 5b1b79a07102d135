#pragma once
// The memo information the user keeps for a buddy, as the settings store it: six contact fields, each
// followed by a separator, in one text; and a buddy's 12-character key as the memo lists show it.
#include <array>
#include <cstddef>
#include <string>

inline constexpr char kMemoInfoSeparator[] = "#~$#";
// Office telephone, home telephone, mobile, e-mail, address, other information.
inline constexpr int kMemoInfoFields = 6;
using MemoInfoFields = std::array<std::string, kMemoInfoFields>;
// The longest text of each field, in bytes.
inline constexpr std::array<std::size_t, kMemoInfoFields> kMemoInfoLimits = {20, 20, 20, 30, 100, 200};
// A buddy's key: the identity text, normally its MAC address in hexadecimal.
inline constexpr std::size_t kMemoKeyLength = 12;

// The fields of an information text: split at every separator, trimmed, empty pieces kept; missing
// ones are empty.
MemoInfoFields SplitMemoInfo(const std::string& info);
// The six fields, each followed by the separator.
std::string JoinMemoInfo(const MemoInfoFields& fields);
// Something besides separators and blanks is left in the text.
bool MemoInfoHasContent(const std::string& info);

// A 12-character key shown as six pairs joined by "-"; any other key as it is.
std::string DisplayedMemoKey(const std::string& key);
