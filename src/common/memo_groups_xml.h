#pragma once
// The user's own grouping of buddies and the memo names with their contact details as one XML file,
// written from and read into the settings' memo maps. The document has two top-level elements:
// "MemoGroups" with a "UserGroup" (MAC, GroupName) per grouped buddy, and "memoNickNames" with a
// "UserName" (MAC, NickName and the six detail attributes) per memo name. The user's own identity is
// never written nor read.
#include "common/memo_info_text.h"

#include <string>
#include <vector>

class CSettings;
class CXmlDocument;

// The document of the settings' memo maps; buddies in the group "自己" are left out.
std::string ExportMemoGroupsXml(const CSettings& settings, const std::string& ownIdentity);

struct MemoGroupsImport {
    bool hadMemoGroups = false;  // the file had the groups' element: the import counts as done
    bool changed = false;        // a memo map changed: the buddy view must show them anew
    std::vector<std::string> createdGroups;
};
// Takes the groups and names of the document into the settings. Replacing overwrites what the maps
// hold for a buddy; appending keeps a buddy's memo name and details, and its group unless that is
// "我的好友". An element whose key is not 12 printable characters, whose name is empty or 50 bytes or
// longer, or whose details do not fit is skipped; a group that does not exist is created when its name
// is acceptable as a new group's, else the element is skipped.
MemoGroupsImport ImportMemoGroupsXml(CSettings& settings, const std::string& text, bool replace,
                                     const std::string& ownIdentity);

// The detail attributes of a memo-name element, shared by both memo files: written from a details
// text as far as it has pieces, and read with their right ends trimmed (false when one is longer than
// its field or holds the separator).
void WriteMemoInfoAttributes(CXmlDocument& document, int element, const std::string& info);
bool ReadMemoInfoAttributes(const CXmlDocument& document, MemoInfoFields& fields);
// The longest name, in bytes, that a memo file may give a buddy or a group.
inline constexpr std::size_t kMaxImportedMemoNameLength = 49;
// A memo key as files may carry it: 12 printable ASCII characters.
bool IsPrintableMemoKey(const std::string& key);
