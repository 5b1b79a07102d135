/*
 * Works out the answer delay and the texts for presence traffic from the values passed in, keeping
 * no state and sending nothing. The engine's presence methods call these functions and send the
 * results.
 */
#include "net/engine/presence_texts.h"

#include "common/settings.h"

#include <cstdlib>

namespace {

constexpr int kStayVisibleOptionWord = 17;
constexpr std::size_t kVisibilityListRoom = 16284;

BOOL SameSlash24(DWORD a, DWORD b)
{
    // Network order: the first three octets are the first three bytes in memory.
    const auto* x = reinterpret_cast<const BYTE*>(&a);
    const auto* y = reinterpret_cast<const BYTE*>(&b);
    return x[0] == y[0] && x[1] == y[1] && x[2] == y[2];
}

}  // namespace

UINT EntryAnswerDelay(int buddyCount, DWORD senderAddress, DWORD localAddress, int random)
{
    // The masks limit the delay to 1023, 2047 or 4095 ms. With 120 buddies, a sender outside the
    // local /24 and random 5000, the delay is 5000 & 0x7FF = 904 ms.
    if (buddyCount < 50 || SameSlash24(senderAddress, localAddress)) return random & 0x3FF;
    if (buddyCount < 300) return random & 0x7FF;
    return random & 0xFFF;
}

std::string BuildVisibilityListBody(const CSettings& settings, const char* computerName)
{
    std::string identities;
    for (const auto& [identity, groupName] : settings.memoGroupNames) {
        const auto found = settings.groupNameIndex.find(groupName);
        // A memo whose group no longer exists, or whose position is out of range, adds no
        // identity.
        if (found == settings.groupNameIndex.end()) continue;
        const int index = std::atoi(found->second.c_str());
        if (index < 0 || index >= static_cast<int>(settings.MemberGroups.size())) continue;
        if (settings.MemberGroups[index].OptionWord(kStayVisibleOptionWord) != 0)
            identities += identity + "#";
    }
    if (identities.empty()) return {};
    std::string body = settings.NICKNAMESTR_STR[0] != 0 ? settings.NICKNAMESTR_STR : computerName;
    body.append("@##~@").append(settings.GROUPNAMESTR_STR).append("@##~@").append(identities);
    // Keeps the body at 16283 bytes or fewer; the cut falls at the end, so the last identities are
    // lost first.
    if (body.size() >= kVisibilityListRoom) body.resize(kVisibilityListRoom - 1);
    return body;
}

std::string AbsenceInfoAnswer(const CSettings& settings)
{
    const int mode = settings.AbsenceIndex;
    // An absence index outside the list of modes falls back to the not-absent text.
    if (settings.ABSENCECHECK_STR > 0 && mode >= 0 && mode < static_cast<int>(settings.AbsenceModes.size()))
        return settings.AbsenceModes[mode].text;
    return kNotAbsentAnswer;
}
