// The offer of requested shared files goes out from the requester's chat window, whose timer resends
// it; a requester without one gets a hidden window, but a flood of requests from many hosts makes only
// a few new windows a minute, and the others are told that they cannot download now.
#include "common/settings.h"
#include "net/message_commands.h"
#include "net/packet_texts.h"
#include "platform/clock.h"
#include "support/chat_request_fakes.h"
#include "support/engine_fixture.h"
#include "support/test_folder.h"

#include <arpa/inet.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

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

// A download request of thousands of items inside a shared folder is longer than a datagram's record
// holds: it is read whole from the datagram, so its last items are offered too.
TEST_F(ShareOfferWindowsTest, ARequestLongerThanARecordHoldsIsReadWhole)
{
    const std::string folder = FreshTestFolder();
    constexpr int kItems = 4000;
    for (int i = 0; i < kItems; ++i)
        std::filesystem::create_directories(folder + "/pub/big/f" + std::to_string(i));
    std::snprintf(settings.FileShareInfo, sizeof settings.FileShareInfo, "1::%s/pub", folder.c_str());
    std::snprintf(settings.xmlPath, sizeof settings.xmlPath, "%s/TovikCfg.xml", folder.c_str());
    std::string body = "\\pub\\big>";
    for (int i = 0; i < kItems; ++i) {
        const std::string path = folder + "/pub/big/f" + std::to_string(i);
        struct stat info {};
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        char token[8];
        std::strftime(token, sizeof token, "%H:%M", std::localtime(&info.st_mtime));
        body += (i == 0 ? "" : ";") + std::string("1<") + token + "<f" + std::to_string(i);
    }
    const std::string datagram = Datagram(kCommandGetFolderFiles, 4, "AABBCCDDEEF0", body, 3000);
    ASSERT_GT(datagram.size(), static_cast<std::size_t>(kMaxReceivedPacket));
    ASSERT_LE(datagram.size(), static_cast<std::size_t>(kMaxDatagram));
    Deliver(datagram, "198.18.0.240");
    const auto& offers = engine->chats[inet_addr("198.18.0.240")].shareOffers;
    ASSERT_EQ(offers.size(), 1u);
    ASSERT_EQ(offers[0].items.size(), static_cast<std::size_t>(kItems));
    EXPECT_EQ(offers[0].items.back().walked.names.back(), "f" + std::to_string(kItems - 1));
}

// Listing and offering shares is charged to the asker's address by its time (here each request its
// least, a millisecond), a buddy's as a colleague's: an address that spent its part is not walked for
// until its next period, but told why in one line, while another address is answered.
TEST_F(ShareOfferWindowsTest, ShareWorkIsChargedToTheAskersAddressWhoIsToldWhy)
{
    struct Asker {
        const char* what;
        const char* dotted;
        const char* mac;
        bool marked;
    };
    constexpr int kPart = CMsgEngine::kShareWorkMsPerPeriod;
    for (const Asker& asker : {Asker{"a listed colleague", "198.18.0.50", "AABBCCDDEEF1", false},
                               Asker{"a marked buddy", "198.18.0.52", "AABBCCDDEEF3", true}}) {
        SCOPED_TRACE(asker.what);
        if (asker.marked) {
            settings.memoNickNames[asker.mac] = "LiSi";
            settings.memoAddresses[asker.mac] = asker.dotted;
        }
        ClockOverride clock(1000, 0);
        Deliver(Datagram(kCommandBrEntry, 4, asker.mac, "LiSi", 1500), asker.dotted);  // a stranger is not told
        const DWORD address = inet_addr(asker.dotted);
        const auto& spender = engine->chats[address].shareOffers;
        const auto toldWhy = [&] {
            std::vector<std::string> lines;
            for (const SentDatagram& datagram : manager->sent) {
                const MsgPacket sent = ParseSent(datagram, 0, 0);
                if (datagram.address == address && (sent.command & kCommandMask) == kCommandSendMsg)
                    lines.push_back(PacketBodyText(sent));
            }
            return lines;
        };
        manager->sent.clear();
        for (int n = 0; n < kPart; ++n)
            Deliver(Datagram(kCommandGetSharedFiles, 4, asker.mac, "1_10:00", 2000 + n), asker.dotted);
        EXPECT_EQ(spender.size(), static_cast<std::size_t>(kPart));
        EXPECT_TRUE(toldWhy().empty());
        clock.AdvanceMs(3000);
        for (int n = 0; n < 3; ++n)
            Deliver(Datagram(kCommandGetSharedFiles, 4, asker.mac, "1_10:00", 4000 + n), asker.dotted);
        EXPECT_EQ(spender.size(), static_cast<std::size_t>(kPart));
        ASSERT_EQ(toldWhy().size(), 1u) << "one line a period";
        EXPECT_NE(toldWhy()[0].find("请在7秒后再查看"), std::string::npos) << toldWhy()[0];
        Deliver(Datagram(kCommandGetSharedFiles, 4, "AABBCCDDEEF2", "1_10:00", 4100), "198.18.0.51");
        EXPECT_EQ(engine->chats[inet_addr("198.18.0.51")].shareOffers.size(), 1u);
        clock.AdvanceMs(CMsgEngine::kShareWorkPeriodMs);
        Deliver(Datagram(kCommandGetSharedFiles, 4, asker.mac, "1_10:00", 4200), asker.dotted);
        EXPECT_EQ(spender.size(), static_cast<std::size_t>(kPart) + 1);
        engine->chats.clear();
        manager->sent.clear();
    }
}

}  // namespace
