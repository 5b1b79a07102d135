/*
 * Builds the user's shown name; both pointers may be null, and with neither given the result is
 * empty.
 */
#include "chat/own_name.h"

#include "common/settings.h"
#include "common/string_helpers.h"
#include "net/msg_manager.h"

std::string FormatOwnDisplayName(const CSettings* settings, const CMsgManager* manager)
{
    std::string name;
    if (settings != nullptr) name = FixedFieldText(settings->NICKNAMESTR_STR);
    if (name.empty() && manager != nullptr) name = manager->Identity().userName;
    std::string absence;
    // The index is checked against the list before use, so one out of range simply leaves the name
    // without brackets.
    if (settings != nullptr && settings->ABSENCECHECK_STR != 0 && settings->AbsenceIndex >= 0 &&
        settings->AbsenceIndex < static_cast<int>(settings->AbsenceModes.size()))
        absence = FixedFieldText(settings->AbsenceModes[settings->AbsenceIndex].head);
    return absence.empty() ? name : name + "[" + absence + "]";
}
