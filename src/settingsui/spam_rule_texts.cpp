/*
 * Maps stored rule values to display texts and compares rules for the duplicate check.
 */
#include "settingsui/spam_rule_texts.h"

#include <cstring>

namespace {

// The fallback must be a valid index. With five action texts, value 5 is out of range and gives
// entry 4.
template <std::size_t N>
std::string TextOf(const std::array<const char*, N>& texts, int value, std::size_t fallback)
{
    return value >= 0 && static_cast<std::size_t>(value) < N ? texts[static_cast<std::size_t>(value)] : texts[fallback];
}

}  // namespace

std::string SpamScopeText(int value)
{
    return TextOf(kSpamScopeTexts, value, 0);
}

std::string SpamMatchText(int value)
{
    return TextOf(kSpamMatchTexts, value, 0);
}

std::string SpamFileText(int value)
{
    return TextOf(kSpamFileTexts, value, 0);
}

std::string SpamActionText(int value)
{
    // The fallback is the last entry, so new action texts belong before it.
    return TextOf(kSpamActionTexts, value, kSpamActionTexts.size() - 1);
}

bool IsSameSpamRule(const SpamRuleRecord& a, const SpamRuleRecord& b)
{
    // Compares up to the terminator and never beyond the field.
    return std::strncmp(a.content, b.content, sizeof a.content) == 0 &&
           a.broadcastCondition == b.broadcastCondition && a.matchMode == b.matchMode &&
           a.fileCondition == b.fileCondition && a.action == b.action;
}
