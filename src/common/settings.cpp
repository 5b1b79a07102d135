/*
 * Puts a settings object into its default state. The constructor and every reset run the same
 * steps: plain values come from the key table, then the hot keys and status fields are set
 * directly. The absence modes come last, because their number and text are values of the settings
 * themselves.
 */
#include "common/settings.h"

#include "common/settings_keys.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

// The names of the absence modes in the status menu; modes beyond these are named like the first.
constexpr const char* kAbsenceHeads[] = {"暂离", "用餐", "开会", "来客", "出去", "回家", "很困", "工作"};

}  // namespace

CSettings::CSettings(DWORD a, DWORD b) : constructArgA(a), constructArgB(b)
{
    ResetToDefaults();
}

void CSettings::ResetToDefaults()
{
    chatFont = DefaultChatFont();
    for (const SettingKey& key : SettingKeys())
        AssignDefault(key, *this);
    std::fill(std::begin(virtualcode), std::end(virtualcode), 0);
    std::fill(std::begin(modifiers), std::end(modifiers), 0);
    PRIVTYPE_STR = 2;
    AbsenceIndex = 0;
    StatusIndex = 0;
    InitAbsenceModes();
}

void CSettings::InitAbsenceModes()
{
    // A negative ABSENCEMAX_STR counts as 0; cast to an unsigned size it would ask for a huge
    // vector.
    AbsenceModes.assign(static_cast<std::size_t>(std::max(ABSENCEMAX_STR, 0)), AbsenceMode{});
    for (std::size_t i = 0; i < AbsenceModes.size(); ++i) {
        AbsenceMode& mode = AbsenceModes[i];
        std::snprintf(mode.text, sizeof(mode.text), "%s", StrReply.c_str());
        // With ten modes, indexes 8 and 9 get the first name again.
        std::snprintf(mode.head, sizeof(mode.head), "%s",
                      i < std::size(kAbsenceHeads) ? kAbsenceHeads[i] : kAbsenceHeads[0]);
    }
}

std::string CSettings::ServicePage(const char* page) const
{
    return WebServiceUrl.empty() ? std::string() : WebServiceUrl + page;
}

std::string CSettings::GetAppKeyName()
{
    return "Tovik";
}
