/*
 * Exchanges the settings' buddy groups, memo names and contact details with an XML text. Export
 * walks the group map and the name map and writes one top-level element for each. Import checks
 * the text first; then ImportGroups and ImportNames each enter their element, filter its children
 * one by one and write accepted entries straight into the settings, noting the outcome in a shared
 * MemoGroupsImport. An entry that fails a check is skipped without stopping the rest.
 */
#include "common/memo_groups_xml.h"

#include "common/buddy_groups.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "common/xml_document.h"

#include <map>

namespace {

constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"gb2312\" ?>";
constexpr char kGroupsRoot[] = "MemoGroups";
constexpr char kGroupElement[] = "UserGroup";
constexpr char kNamesRoot[] = "memoNickNames";
constexpr char kNameElement[] = "UserName";
// Indexed together with MemoInfoFields and kMemoInfoLimits, so the three must keep the same order.
constexpr const char* kInfoAttributes[kMemoInfoFields] = {"OfficeTel", "HomeTel", "CellPhone",
                                                          "Email",     "Address", "Others"};

bool IsImportableName(const std::string& name)
{
    return !name.empty() && name.size() <= kMaxImportedMemoNameLength;
}

// The group exists, or was made now (and is listed among the created ones).
bool EnsureBuddyGroup(CSettings& settings, const std::string& name, MemoGroupsImport& result)
{
    if (LocateBuddyGroup(settings, name) >= 0) return true;
    if (!AppendBuddyGroup(settings, MakeBuddyGroupRecord(name))) return false;
    result.createdGroups.push_back(name);
    return true;
}

void ImportGroups(CXmlDocument& document, CSettings& settings, bool replace, const std::string& ownIdentity,
                  MemoGroupsImport& result)
{
    document.IntoElem();
    while (document.FindElem(kGroupElement)) {
        const std::string key = document.GetAttrib("MAC");
        const std::string group = document.GetAttrib("GroupName");
        if (!IsPrintableMemoKey(key) || !IsImportableName(group) || key == ownIdentity) continue;
        const auto current = settings.memoGroupNames.find(key);
        // When appending, a buddy already in another group stays there: one in "Work" is not moved
        // to "Family", whereas one in kMyFriendsGroup is.
        if (!replace && current != settings.memoGroupNames.end() && current->second != kMyFriendsGroup) continue;
        // Comes after the filters, so that an element they reject creates no group.
        if (!EnsureBuddyGroup(settings, group, result)) continue;
        settings.memoGroupNames[key] = group;
        result.changed = true;
    }
    document.OutOfElem();
}

void ImportNames(CXmlDocument& document, CSettings& settings, bool replace, const std::string& ownIdentity,
                 MemoGroupsImport& result)
{
    document.IntoElem();
    while (document.FindElem(kNameElement)) {
        const std::string key = document.GetAttrib("MAC");
        const std::string name = document.GetAttrib("NickName");
        MemoInfoFields fields;
        // Details that do not fit reject the name as well; nothing of the element is taken.
        if (!IsPrintableMemoKey(key) || !IsImportableName(name) || key == ownIdentity ||
            !ReadMemoInfoAttributes(document, fields))
            continue;
        // Name and details are judged separately: when appending, a buddy that has a name but no
        // details keeps the name and gains the details.
        if (replace || settings.memoNickNames.count(key) == 0) {
            settings.memoNickNames[key] = name;
            result.changed = true;
        }
        const std::string info = JoinMemoInfo(fields);
        // Joined empty fields still hold six separators, so emptiness needs MemoInfoHasContent;
        // without content the stored details stay, even when replacing.
        if (MemoInfoHasContent(info) && (replace || settings.memoUsesInfos.count(key) == 0))
            settings.memoUsesInfos[key] = info;
    }
    document.OutOfElem();
}

}  // namespace

bool IsPrintableMemoKey(const std::string& key)
{
    if (key.size() != kMemoKeyLength) return false;
    // Bytes from 0x80 up fail whether char is signed (negative, so below the blank) or unsigned
    // (above '~').
    for (const char c : key)
        if (c <= ' ' || c > '~') return false;
    return true;
}

void WriteMemoInfoAttributes(CXmlDocument& document, int element, const std::string& info)
{
    if (TrimRightWhiteSpace(info).empty()) return;
    const std::vector<std::string> pieces = SplitString(info, kMemoInfoSeparator, true, true);
    for (std::size_t i = 0; i < pieces.size() && i < kMemoInfoFields; ++i)
        document.SetAttrib(element, kInfoAttributes[i], pieces[i].c_str());
}

bool ReadMemoInfoAttributes(const CXmlDocument& document, MemoInfoFields& fields)
{
    // The limits are inclusive: a 20-byte OfficeTel passes, 21 bytes fail.
    for (int i = 0; i < kMemoInfoFields; ++i) {
        fields[i] = std::string(TrimRightWhiteSpace(document.GetAttrib(kInfoAttributes[i])));
        // A separator inside a field would shift every field behind it.
        if (fields[i].size() > kMemoInfoLimits[i] || fields[i].find(kMemoInfoSeparator) != std::string::npos)
            return false;
    }
    return true;
}

std::string ExportMemoGroupsXml(const CSettings& settings, const std::string& ownIdentity)
{
    CXmlDocument document;
    document.SetDoc(kDeclaration);
    document.AddElem(kGroupsRoot);
    document.IntoElem();
    for (const auto& [key, group] : settings.memoGroupNames) {
        if (group == kSelfGroup) continue;
        document.AddElem(kGroupElement);
        document.SetAttrib(document.GetMainPos(), "MAC", key.c_str());
        document.SetAttrib(document.GetMainPos(), "GroupName", group.c_str());
    }
    // Back to the top level, so that the names' root becomes a sibling of the groups' root rather
    // than a child.
    document.OutOfElem();
    document.AddElem(kNamesRoot);
    document.IntoElem();
    for (const auto& [key, name] : settings.memoNickNames) {
        if (key == ownIdentity) continue;
        document.AddElem(kNameElement);
        const int element = document.GetMainPos();
        document.SetAttrib(element, "MAC", key.c_str());
        document.SetAttrib(element, "NickName", name.c_str());
        // Details are written only along with a memo name, as attributes of its element.
        if (const auto info = settings.memoUsesInfos.find(key); info != settings.memoUsesInfos.end())
            WriteMemoInfoAttributes(document, element, info->second);
    }
    document.OutOfElem();
    return document.GetDoc();
}

MemoGroupsImport ImportMemoGroupsXml(CSettings& settings, const std::string& text, bool replace,
                                     const std::string& ownIdentity)
{
    MemoGroupsImport result;
    CXmlDocument document;
    document.SetDocText(text);
    // Tested before anything is changed, so a malformed text leaves the settings as they were.
    if (!document.AreTopElementsWellFormed()) return result;
    if (document.FindElem(kGroupsRoot)) {
        result.hadMemoGroups = true;
        ImportGroups(document, settings, replace, ownIdentity, result);
    }
    // Starts the search over, so the names are found wherever they stand relative to the groups,
    // or without them.
    document.ResetMainPos();
    if (document.FindElem(kNamesRoot)) ImportNames(document, settings, replace, ownIdentity, result);
    return result;
}
