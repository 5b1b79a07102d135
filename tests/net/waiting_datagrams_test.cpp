#include "net/engine/waiting_datagrams.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

class WaitingDatagramsTest : public ::testing::Test {
protected:
    bool Add(const char* dotted, DWORD port, const std::string& bytes,
             SourceClass sourceClass = SourceClass::kStranger)
    {
        buffer->from.sin_addr.s_addr = inet_addr(dotted);
        buffer->from.sin_port = htons(static_cast<uint16_t>(port));
        buffer->count = static_cast<int>(bytes.size());
        std::memcpy(buffer->data, bytes.data(), bytes.size());
        return waiting.Add(*buffer, sourceClass);
    }
    static HostId Source(const char* dotted, DWORD port)
    {
        HostId source;
        source.address = inet_addr(dotted);
        source.port = htons(static_cast<uint16_t>(port));
        return source;
    }
    std::string Take()
    {
        if (!waiting.TakeInto(*buffer)) return "(none)";
        return std::string(buffer->data, static_cast<std::size_t>(buffer->count));
    }

    WaitingDatagrams waiting;
    std::unique_ptr<RecvBuffer> buffer = std::make_unique<RecvBuffer>();
};

TEST_F(WaitingDatagramsTest, HandsBackWhatWaitsInTheOrderItCameWithItsSource)
{
    EXPECT_TRUE(waiting.Empty());
    ASSERT_TRUE(Add("198.18.0.2", 2425, "one"));
    ASSERT_TRUE(Add("198.18.0.3", 2426, "two"));
    EXPECT_TRUE(waiting.HoldsFrom(Source("198.18.0.2", 2425)));
    EXPECT_FALSE(waiting.HoldsFrom(Source("198.18.0.2", 2426))) << "another port of the address";
    EXPECT_EQ(Take(), "one");
    EXPECT_FALSE(waiting.HoldsFrom(Source("198.18.0.2", 2425)));
    EXPECT_EQ(Take(), "two");
    EXPECT_EQ(buffer->from.sin_addr.s_addr, inet_addr("198.18.0.3"));
    EXPECT_EQ(buffer->from.sin_port, htons(2426));
    EXPECT_EQ(buffer->data[3], '\0');
    EXPECT_EQ(Take(), "(none)");
    EXPECT_TRUE(waiting.Empty());
}

// The marked hosts' datagrams first, then the listed hosts', then the strangers'; within a class the
// addresses take turns and within an address its ports, each source keeping its own order and the
// class it began to wait in.
TEST_F(WaitingDatagramsTest, ClassesGoInOrderAndAddressesThenPortsTakeTurns)
{
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(Add("198.18.0.9", 2425 + i % 2, "forged" + std::to_string(i), SourceClass::kListed));
        ASSERT_TRUE(Add("198.18.1.1", 5000, "stranger" + std::to_string(i)));
    }
    ASSERT_TRUE(Add("198.18.0.2", 2425, "colleague", SourceClass::kListed));
    ASSERT_TRUE(Add("198.18.0.3", 2425, "buddy", SourceClass::kMarked));
    // Its first datagram waits as a stranger's: the next one waits behind it, whatever its class now.
    ASSERT_TRUE(Add("198.18.1.2", 2425, "entry"));
    ASSERT_TRUE(Add("198.18.1.2", 2425, "message", SourceClass::kListed));

    const std::vector<std::string> expected = {"buddy",     "forged0",   "colleague", "forged1",
                                               "forged2",   "stranger0", "entry",     "stranger1",
                                               "message",   "stranger2", "(none)"};
    std::vector<std::string> taken;
    for (std::size_t i = 0; i < expected.size(); ++i)
        taken.push_back(Take());
    EXPECT_EQ(taken, expected);
    EXPECT_TRUE(waiting.Empty());
}

TEST_F(WaitingDatagramsTest, OneFloodingAddressKeepsToItsShareAndOthersStillGetIn)
{
    const std::string entry(400, 'e');
    int kept = 0;
    for (int i = 0; i < 5000; ++i)
        kept += Add("198.18.0.9", 2425 + i % 8, entry) ? 1 : 0;
    // The flooder's own oldest make room for its newest, within what one address may hold.
    EXPECT_EQ(kept, 5000);
    EXPECT_GT(waiting.Dropped(), 4000u);
    int held = 0;
    while (Take() != "(none)")
        ++held;
    // What was pushed out holds up none of the flooder's ports.
    for (DWORD port = 2425; port < 2425 + 8; ++port)
        EXPECT_FALSE(waiting.HoldsFrom(Source("198.18.0.9", port))) << port;
    EXPECT_LE(static_cast<std::size_t>(held) * entry.size(), WaitingDatagrams::kBounds.perAddress);
    EXPECT_EQ(static_cast<std::uint64_t>(held) + waiting.Dropped(), 5000u);

    // Thousands of newcomers fill the strangers' part; then a newcomer is refused, and a listed host
    // queued behind its address still gets in.
    int admitted = 0;
    for (int i = 0; i < 20000; ++i) {
        const std::string address =
            "198.18." + std::to_string(1 + i / 250) + "." + std::to_string(1 + i % 250);
        admitted += Add(address.c_str(), 2425, entry) ? 1 : 0;
    }
    EXPECT_LT(admitted, 20000);
    EXPECT_LE(static_cast<std::size_t>(admitted) * entry.size(), WaitingDatagrams::kBounds.strangers);
    EXPECT_FALSE(Add("198.18.200.1", 2425, entry));
    EXPECT_TRUE(Add("198.18.200.2", 2425, entry, SourceClass::kListed));
}

}  // namespace
