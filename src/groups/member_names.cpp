/*
 * Resolves member keys to readable names. NamedMemberText splits a stored text into name and key
 * and asks its callback when the name is missing; KnownMemberName can answer such a question from
 * the user's own identity first and the host list second.
 */
#include "groups/member_names.h"

#include "common/settings.h"
#include "common/string_helpers.h"

namespace {

// Member keys are the identity texts of buddy records: hexadecimal digits, at most 17 characters.
bool LooksLikeMemberKey(std::string_view text)
{
    // Seventeen characters fit six digit pairs joined by five dashes, as in "00-11-22-33-44-55".
    if (text.empty() || text.size() > 17) return false;
    for (const char c : text)
        if (!(c >= '0' && c <= '9') && !(c >= 'A' && c <= 'F') && !(c >= 'a' && c <= 'f') && c != '-')
            return false;
    return true;
}

}  // namespace

const BuddyRecord* FirstMemberBuddy(const CBuddyList& hosts, std::string_view memberKey)
{
    for (int i = 0; i < hosts.GetCount(); ++i) {
        const BuddyRecord* buddy = hosts.GetAt(i);
        if (buddy != nullptr && buddy->extensionLevel != 0 && FixedFieldText(buddy->identity) == memberKey)
            return buddy;
    }
    return nullptr;
}

std::string OwnMemberName(const CSettings* settings, const LocalIdentity& own)
{
    if (settings != nullptr && settings->NICKNAMESTR_STR[0] != '\0')
        return std::string(FixedFieldText(settings->NICKNAMESTR_STR));
    return own.userName;
}

std::string KnownMemberName(const CBuddyList& hosts, const CSettings* settings, const LocalIdentity& own,
                            std::string_view memberKey)
{
    // An empty key stops here; otherwise it would match a buddy whose identity field is blank.
    if (memberKey.empty()) return {};
    // The own key is tested before the host list, so the user's nickname setting wins over a
    // display name listed there.
    if (own.macText == memberKey) return OwnMemberName(settings, own);
    const BuddyRecord* buddy = FirstMemberBuddy(hosts, memberKey);
    return buddy != nullptr ? std::string(FixedFieldText(buddy->displayName)) : std::string();
}

std::string NamedMemberText(std::string_view text, const std::function<std::string(std::string_view)>& nameOf)
{
    std::string_view name;
    std::string_view key = text;
    // The last '(' is taken because a name may contain brackets: "Li(PC)(00AB)" splits into
    // "Li(PC)" and "00AB".
    const std::size_t open = text.rfind('(');
    if (open != std::string_view::npos && text.ends_with(')')) {
        name = text.substr(0, open);
        // The 2 drops both brackets. For "Li(00AB)" the size is 8 and open is 2, leaving 4
        // characters.
        key = text.substr(open + 1, text.size() - open - 2);
    }
    // Guards ordinary text that happens to end in brackets: "Li(PC)" has no hexadecimal key and
    // comes back whole.
    if (!LooksLikeMemberKey(key)) return std::string(text);
    const std::string known = name.empty() ? nameOf(key) : std::string(name);
    return known.empty() ? std::string(text) : known;
}
