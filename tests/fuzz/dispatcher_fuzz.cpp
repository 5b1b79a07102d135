// Feeds one arbitrary datagram, under settings picked by the input, through the engine's receive path: parse,
// filter, dispatch and the presence and host-list handlers, answering into a recording manager. Input: byte 0
// the settings switches, byte 1 the last octet of the sender's address, then the datagram, which is delivered
// twice (the second time it is a repetition).
#include "common/settings.h"
#include "fuzz/fuzz_engine.h"
#include "net/engine_timers.h"
#include "net/message_commands.h"
#include "platform/async_select.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace {

void ApplySwitches(CSettings& settings, std::uint8_t switches)
{
    settings.ResetToDefaults();
    settings.InitAbsenceModes();
    settings.DELAYTIME_STR = 0;  // no nested wait between broadcasts
    if (switches & 0x01) settings.StatusValue |= kStatusInvisible;
    settings.AllBlackList = (switches & 0x02) != 0;
    settings.NoShowBlackUser = (switches & 0x04) != 0;
    settings.IPMsgCompatible = (switches & 0x08) == 0;
    settings.LISTGET_STR = (switches & 0x10) != 0;
    settings.QunNoAdd = (switches & 0x20) != 0;
    if (switches & 0x40) {
        settings.MemberGroups.resize(2);
        std::snprintf(settings.MemberGroups[0].name, sizeof settings.MemberGroups[0].name, "%s",
                      kMyFriendsGroup);
        std::snprintf(settings.MemberGroups[1].name, sizeof settings.MemberGroups[1].name, "%s", "同事");
        settings.MemberGroups[1].blackList = (switches & 0x02) != 0;
        settings.MemberGroups[1].stayVisible = 1;
        settings.MemberGroups[1].shareWithoutPassword = 1;
        settings.groupNameIndex[kMyFriendsGroup] = "0";
        settings.groupNameIndex["同事"] = "1";
        settings.memoGroupNames["AABBCCDDEEFF"] = "同事";
        std::snprintf(settings.FileShareInfo, sizeof settings.FileShareInfo, "%s", "0::/nonexistent");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // One engine for the whole run; its host list and settings are renewed for every input.
    static FuzzEngine run;
    if (size < 2) return 0;
    auto settings = std::make_unique<CSettings>(0, 0);
    ApplySwitches(*settings, data[0]);
    CMsgEngine& engine = run.engine;
    engine.SetSettings(settings.get());
    // A host-list transfer is under way, so that list offers and answers are taken too.
    engine.SetLastBroadcastTime((data[0] & 0x80) ? 1 : 0);

    const std::string datagram(reinterpret_cast<const char*>(data) + 2, size - 2);
    const DWORD from = htonl((198u << 24) | (18u << 16) | data[1]);
    for (int delivery = 0; delivery < 2; ++delivery) {
        run.manager.incoming.push_back({from, htons(2425), datagram});
        engine.OnUdpPacket(WSAMAKESELECTREPLY(FD_READ, 0));
    }
    engine.OnTimer(kEntryAnswerTimer);  // the delayed entry answers go out

    engine.DeleteAllBuddies();
    engine.AddressMap().clear();
    engine.SetSettings(nullptr);
    run.manager.sent.clear();
    return 0;
}
