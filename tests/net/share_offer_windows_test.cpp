// The offer of requested shared files goes out from the requester's chat window, whose timer resends
// it; a requester without one gets a hidden window, but a flood of requests from many hosts makes only
// a few new windows a minute, and the others are told that they cannot download now.
#include "net/message_commands.h"
#include "support/chat_request_fakes.h"
#include "support/engine_fixture.h"

#include <arpa/inet.h>

#include <set>
#include <string>

namespace {

// Chat windows that exist only once the engine asked for a hidden one to be made.
class WindowMakingEngine : public ChatRecordingEngine {
public:
    ChatEndpoint* OpenChatWindow(BuddyRecord* buddy, ChatShowMode, ChatCreateMode create) override
    {
        if (create == ChatCreateMode::kHidden) made.insert(buddy->address);
        return made.count(buddy->address) != 0 ? &chats[buddy->address] : nullptr;
    }
    std::set<DWORD> made;
};

class ShareOfferWindowsTest : public EngineFixture<WindowMakingEngine> {};

TEST_F(ShareOfferWindowsTest, AFloodOfRequestsMakesFewWindowsAndAWindowThatExistsOffersAgain)
{
    constexpr int kHosts = CMsgEngine::kShareOfferWindowsPerMinute + 5;
    for (int host = 0; host < kHosts; ++host) {
        char dotted[16], mac[16];
        std::snprintf(dotted, sizeof dotted, "198.18.0.%d", 10 + host);
        std::snprintf(mac, sizeof mac, "AABBCCDDEE%02X", 10 + host);
        Deliver(Datagram(kCommandGetSharedFiles, 4, mac, "1_10:00", 2000 + host), dotted);
    }
    ASSERT_EQ(engine->made.size(), static_cast<std::size_t>(CMsgEngine::kShareOfferWindowsPerMinute));
    for (const DWORD address : engine->made) EXPECT_EQ(engine->chats[address].shareOffers.size(), 1u);
    // The hosts beyond the bound are answered with a message that they cannot download now.
    std::set<DWORD> toldNo;
    for (const SentDatagram& datagram : manager->sent)
        if ((ParseSent(datagram, 0, 0).command & kCommandMask) == kCommandSendMsg) toldNo.insert(datagram.address);
    EXPECT_EQ(toldNo.size(), 5u);
    for (const DWORD address : toldNo) EXPECT_EQ(engine->made.count(address), 0u);

    // A requester whose window exists is offered again from it, whatever the count of new windows.
    const DWORD first = inet_addr("198.18.0.10");
    ASSERT_EQ(engine->made.count(first), 1u);
    Deliver(Datagram(kCommandGetSharedFiles, 4, "AABBCCDDEE0A", "1_10:00", 3000), "198.18.0.10");
    EXPECT_EQ(engine->chats[first].shareOffers.size(), 2u);
    EXPECT_EQ(engine->made.size(), static_cast<std::size_t>(CMsgEngine::kShareOfferWindowsPerMinute));
}

// A wrong share password is refused before a window is made for the request: guesses from many hosts
// leave the new windows of the minute to the requests that give the right one.
TEST_F(ShareOfferWindowsTest, AWrongPasswordMakesNoWindow)
{
    std::snprintf(settings.FileSharePwd, sizeof settings.FileSharePwd, "%s", "scrambled");
    for (int host = 0; host < CMsgEngine::kShareOfferWindowsPerMinute + 5; ++host) {
        char dotted[16], mac[16];
        std::snprintf(dotted, sizeof dotted, "198.18.0.%d", 10 + host);
        std::snprintf(mac, sizeof mac, "AABBCCDDEE%02X", 10 + host);
        Deliver(Datagram(kCommandGetSharedFiles, 4, mac, "wrong||1_10:00", 2000 + host), dotted);
    }
    EXPECT_TRUE(engine->made.empty());
    for (const SentDatagram& datagram : manager->sent)
        EXPECT_NE(ParseSent(datagram, 0, 0).command & kCommandMask, kCommandSendMsg);
    Deliver(Datagram(kCommandGetSharedFiles, 4, "AABBCCDDEEF0", "scrambled||1_10:00", 3000), "198.18.0.240");
    EXPECT_EQ(engine->made.size(), 1u);
    EXPECT_EQ(engine->chats[inet_addr("198.18.0.240")].shareOffers.size(), 1u);
}

}  // namespace
