// Taking over the names and broadcast lists of IP Messenger, whose settings lie in the user's registry
// under "software\HSTools", when a user starts for the first time.
#include "common/config_store.h"
#include "common/settings.h"
#include "common/settings_persist.h"
#include "common/string_helpers.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr char kVendorKey[] = "HSTools";
constexpr char kEnglishKey[] = "IPMsgEng";
constexpr char kChineseKey[] = "IPMsgChineseGB";
constexpr char kBroadcastKey[] = "BroadCast";

// A registry store positioned at "software"; IP Messenger's keys are only opened, never created.
struct IPMsgKeys {
    CConfigStore store{nullptr, nullptr, std::string(), FALSE};

    bool Open(const char* program, const char* subKey = nullptr)
    {
        return store.OpenKey(kVendorKey, FALSE) && store.OpenKey(program, FALSE) &&
               (subKey == nullptr || store.OpenKey(subKey, FALSE));
    }
};

std::vector<std::string> ReadBroadcastEntries(const char* program)
{
    IPMsgKeys keys;
    return keys.Open(program, kBroadcastKey) ? ReadNumberedTexts(keys.store, 512)
                                             : std::vector<std::string>{};
}

void TakeName(const std::string& value, char (&field)[50])
{
    const std::string name(TrimWhiteSpace(value));
    if (!name.empty()) CopyStringN(field, name.c_str(), sizeof field);
}

}  // namespace

std::string CSettings::ReadIPMsgValue(const std::string& name)
{
    IPMsgKeys keys;
    char value[512] = {};
    if (!keys.Open(kEnglishKey) || !keys.store.GetString(name.c_str(), value, sizeof value)) return {};
    return value;
}

void ImportIPMsgBroadcastList(std::vector<std::string>& out)
{
    out = ReadBroadcastEntries(kEnglishKey);
    for (const std::string& entry : ReadBroadcastEntries(kChineseKey))
        if (std::find(out.begin(), out.end(), entry) == out.end()) out.push_back(entry);
}

void ImportIPMsgNames(CConfigStore& store, CSettings& settings)
{
    int fontHeight = 0;
    store.GetInt("Height", &fontHeight);
    if (fontHeight != 0 || !TrimWhiteSpace(settings.NICKNAMESTR_STR).empty() ||
        !TrimWhiteSpace(settings.GROUPNAMESTR_STR).empty())
        return;
    TakeName(settings.ReadIPMsgValue("NickNameStr"), settings.NICKNAMESTR_STR);
    TakeName(settings.ReadIPMsgValue("GroupNameStr"), settings.GROUPNAMESTR_STR);
}
