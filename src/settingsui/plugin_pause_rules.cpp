/*
 * Edits the paused text as a run of entries such as "A|B|"; pausing removes the class before
 * appending it, so repeated calls leave one entry.
 */
#include "settingsui/plugin_pause_rules.h"

bool IsPausedIn(const std::string& paused, const std::string& clsidText)
{
    // find() reports an empty string as present in any text, hence the separate test.
    return !clsidText.empty() && paused.find(clsidText) != std::string::npos;
}

void ResumeInText(std::string& paused, const std::string& clsidText)
{
    const std::string entry = clsidText + "|";
    for (size_t at; (at = paused.find(entry)) != std::string::npos;)
        paused.erase(at, entry.size());
}

bool PauseInText(std::string& paused, const std::string& clsidText)
{
    ResumeInText(paused, clsidText);
    const std::string entry = clsidText + "|";
    // The sum must stay below 800: 760 characters and an entry of 40 are refused.
    if (paused.size() + entry.size() >= kMaxPausedText) return false;
    paused += entry;
    return true;
}
