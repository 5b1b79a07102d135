#pragma once
// Memo records: the name and contact information the user keeps for a buddy, by the buddy's identity
// text, in the settings' memo-name and memo-information maps; their rows as the memo-users dialog
// edits them, and their export to and import from the "memoNickNames" XML file.
#include "common/memo_info_text.h"
#include "platform/win_types.h"

#include <array>
#include <string>
#include <vector>

class CSettings;

// The longest memo name, in bytes.
inline constexpr std::size_t kMaxMemoNameLength = 48;

// A hand-added record's key: "M", eight hexadecimal digits of the first number and the first three of
// the second, upper case.
std::string HandMadeMemoKey(DWORD first, DWORD second);

struct MemoRow {
    std::string key;
    std::string name;
    std::string info;
};
// One row per memo name, in the map's order, with the information of the same key.
std::vector<MemoRow> ReadMemoRows(const CSettings& settings);
// Both maps replaced by the rows (empty information texts included).
void WriteMemoRows(CSettings& settings, const std::vector<MemoRow>& rows);

// The export document of the rows, leaving out the user's own identity.
std::string ExportMemoDocument(const std::vector<MemoRow>& rows, const std::string& ownIdentity);
// Adds the records of an export document that the maps do not hold yet (existing keys are never
// overwritten, the own identity never imported). An element whose key is not 12 printable
// characters, whose name is empty or 50 bytes or longer, or whose information fields are longer than
// their limits is skipped. A document that is not well formed or has no root "memoNickNames" changes
// nothing: FALSE.
BOOL ImportMemoDocument(CSettings& settings, const std::string& text, const std::string& ownIdentity);
