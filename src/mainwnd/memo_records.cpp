#include "mainwnd/memo_records.h"

#include "common/memo_groups_xml.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "common/xml_document.h"

#include <cstdio>
#include <map>

namespace {

constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"gb2312\" ?>";
constexpr char kRoot[] = "memoNickNames";
constexpr char kElement[] = "UserName";

}  // namespace

std::string HandMadeMemoKey(DWORD first, DWORD second)
{
    char digits[2][9];
    std::snprintf(digits[0], sizeof digits[0], "%08x", static_cast<unsigned>(first));
    std::snprintf(digits[1], sizeof digits[1], "%08x", static_cast<unsigned>(second));
    return MakeUpperAscii(std::string("M") + digits[0] + std::string(digits[1], 3));
}

std::vector<MemoRow> ReadMemoRows(const CSettings& settings)
{
    std::vector<MemoRow> rows;
    for (const auto& [key, name] : settings.memoNickNames) {
        const auto info = settings.memoUsesInfos.find(key);
        rows.push_back({key, name, info != settings.memoUsesInfos.end() ? info->second : std::string()});
    }
    return rows;
}

void WriteMemoRows(CSettings& settings, const std::vector<MemoRow>& rows)
{
    settings.memoNickNames.clear();
    settings.memoUsesInfos.clear();
    for (const MemoRow& row : rows) {
        settings.memoNickNames[row.key] = row.name;
        settings.memoUsesInfos[row.key] = row.info;
    }
}

std::string ExportMemoDocument(const std::vector<MemoRow>& rows, const std::string& ownIdentity)
{
    CXmlDocument document;
    document.SetDoc(kDeclaration);
    document.AddElem(kRoot);
    document.IntoElem();
    for (const MemoRow& row : rows) {
        if (row.key == ownIdentity) continue;
        document.AddElem(kElement);
        const int element = document.GetMainPos();
        document.SetAttrib(element, "MAC", row.key.c_str());
        document.SetAttrib(element, "NickName", row.name.c_str());
        WriteMemoInfoAttributes(document, element, row.info);
    }
    document.OutOfElem();
    return document.GetDoc();
}

BOOL ImportMemoDocument(CSettings& settings, const std::string& text, const std::string& ownIdentity)
{
    CXmlDocument document;
    if (!document.SetDocText(text) || !document.IsWellFormed() || !document.FindElem(kRoot)) return FALSE;
    // Gathered first and applied at the end: a file that turns out damaged changes nothing.
    std::map<std::string, std::string> names, infos;
    document.IntoElem();
    while (document.FindElem(kElement)) {
        const std::string key = document.GetAttrib("MAC");
        const std::string name = document.GetAttrib("NickName");
        if (!IsPrintableMemoKey(key) || key == ownIdentity || name.empty() ||
            name.size() > kMaxImportedMemoNameLength)
            continue;
        MemoInfoFields fields;
        if (!ReadMemoInfoAttributes(document, fields)) continue;
        names.emplace(key, name);
        bool any = false;
        for (const std::string& field : fields)
            any = any || !field.empty();
        if (any) infos.emplace(key, JoinMemoInfo(fields));
    }
    for (const auto& [key, name] : names)
        settings.memoNickNames.emplace(key, name);
    for (const auto& [key, info] : infos)
        settings.memoUsesInfos.emplace(key, info);
    return TRUE;
}
