/*
 * Tests the voice media from the inside out: the datagram format, the jitter buffer that puts
 * datagrams in order, the codec, and then two CVoiceChat objects talking over loopback. In the
 * full path a captured block is coded, numbered and sent; the receiver checks the source, orders
 * by number, decodes and plays. A player short of sound calls back, and the buffer then gives up a
 * missing number, with made-up sound if the player is not yet dry. Sound is judged by the power at
 * its own frequency against others, since a lossy codec does not return the same samples.
 */
#include "transfer/voice_chat.h"

#include "fake_wave_devices.h"
#include "free_udp_ports.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>
#include <tuple>
#include <string>
#include <vector>

namespace {

// Payload byte i holds i + 1, so the first is 1 and the last equals the payload size, which shows
// a shift or a cut at either end. The resize then shortens the datagram or pads it with zeros to
// get a wrong length.
std::vector<BYTE> Bytes(DWORD sequence, int length)
{
    VoiceDatagram datagram;
    datagram.sequence = sequence;
    for (int i = 0; i < kVoicePayloadBytes; ++i) datagram.payload[static_cast<std::size_t>(i)] = static_cast<BYTE>(i + 1);
    const auto packed = PackVoiceDatagram(datagram);
    std::vector<BYTE> bytes(packed.begin(), packed.end());
    bytes.resize(static_cast<std::size_t>(length), 0);
    return bytes;
}

TEST(VoiceDatagramTest, ParsesWholeDatagramsOnly)
{
    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
        bool parsed;
    };
    const std::vector<Case> cases = {
        {"whole", Bytes(0x01020304, kVoiceDatagramBytes), true},
        {"short by one", Bytes(7, kVoiceDatagramBytes - 1), false},
        {"header alone", Bytes(7, kVoiceHeaderBytes), false},
        {"longer", Bytes(7, kVoiceDatagramBytes + 1), false},
        {"empty", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto datagram = ParseVoiceDatagram(c.bytes.data(), static_cast<int>(c.bytes.size()));
        ASSERT_EQ(datagram.has_value(), c.parsed);
        // A refused datagram has no value to look into.
        if (!c.parsed) continue;
        EXPECT_EQ(datagram->sequence, 0x01020304u);
        EXPECT_EQ(datagram->payload[0], 1);
        EXPECT_EQ(datagram->payload[kVoicePayloadBytes - 1], kVoicePayloadBytes);
    }
    // The number is little-endian at the front, twelve zero bytes follow.
    const auto bytes = Bytes(0x01020304, kVoiceDatagramBytes);
    EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + 4), (std::vector<BYTE>{4, 3, 2, 1}));
    EXPECT_EQ(std::vector<BYTE>(bytes.begin() + 4, bytes.begin() + 16), std::vector<BYTE>(12, 0));
}

TEST(VoiceJitterBufferTest, PlaysInOrderAndNeverWaitsLongForAGap)
{
    struct Case {
        const char* name;
        std::vector<DWORD> arrivals;
        std::vector<DWORD> played;
    };
    // In {1, 3, 4, 5, 6} number 1 plays at once, 3 and 4 wait for 2, and the arrival of 5 makes
    // three waiting: 2 is given up and 3, 4, 5 play together. The jump from 1 to 40 takes the same
    // path, so the wait depends on how many are waiting, not on how many are missing. After
    // 0xFFFFFFFF the next number is 0, so order cannot be a plain less-than.
    const std::vector<Case> cases = {
        {"in order", {5, 6, 7}, {5, 6, 7}},
        {"one swapped pair", {1, 3, 2, 4}, {1, 2, 3, 4}},
        {"a repeat and an old one are dropped", {1, 2, 2, 3, 1, 4}, {1, 2, 3, 4}},
        {"a lost one is given up behind the third waiting", {1, 3, 4, 5, 6}, {1, 3, 4, 5, 6}},
        {"a late one after its gap was given up is dropped", {1, 3, 4, 5, 2, 6}, {1, 3, 4, 5, 6}},
        {"a long loss costs a short wait", {1, 40, 41, 42, 43}, {1, 40, 41, 42, 43}},
        {"numbers wrap", {0xFFFFFFFE, 0xFFFFFFFF, 0, 1}, {0xFFFFFFFE, 0xFFFFFFFF, 0, 1}},
        {"a new peer's first number is where it starts", {900, 901}, {900, 901}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<DWORD> played;
        CVoiceJitterBuffer buffer([&](const VoiceDatagram& d) { played.push_back(d.sequence); });
        for (DWORD sequence : c.arrivals) {
            VoiceDatagram datagram;
            datagram.sequence = sequence;
            buffer.Push(datagram);
            // Reaching the limit releases those waiting within the same Push, so the count is
            // below it again on return.
            EXPECT_LT(buffer.Waiting(), CVoiceJitterBuffer::kMaxWaiting);
        }
        EXPECT_EQ(played, c.played);
    }
}

// Arrivals (numbers), the player about to run dry (kLow) and run dry (kDry): what plays, made-up
// sound as "c".
TEST(VoiceJitterBufferTest, APlayerRunningDryGivesTheGapUpAndFillsIt)
{
    // Two sequence numbers serve as markers for the player's calls, so no case may use 0 or
    // 0xFFFFFFFF as an arrival.
    constexpr DWORD kLow = 0, kDry = 0xFFFFFFFF;
    struct Case {
        const char* name;
        std::vector<DWORD> events;
        std::string played;
    };
    // In {1, 0, 0, 0, 0, 4} the first two low calls make up 2 and 3, the other two do nothing, and
    // 4 is next in line and plays. In {1, 3, 4, 0, 5} one made-up block stands for 2, which frees
    // 3 and 4 at once. In the case with 5 and kDry, made-up sound covered 2 and 3, so 5 waits for
    // 4 until the dry player gives 4 up.
    const std::vector<Case> cases = {
        {"a lost one is made up and the next plays after it", {1, 0, 3}, "1c3"},
        {"a late one after its sound was made up is dropped", {1, 0, 2, 3}, "1c3"},
        {"those waiting behind the gap play at once", {1, 3, 4, 0, 5}, "1c345"},
        {"two in a row at most: a peer gone quiet is not talked over", {1, 0, 0, 0, 0, 4}, "1cc4"},
        {"the count starts anew once a datagram plays", {1, 0, 3, 0, 0, 6}, "1c3cc6"},
        {"once the player ran dry, what waits behind the gap plays", {1, 3, 4, kDry, 5}, "1345"},
        {"a dry player with nothing waiting gives no number up", {1, kDry, kDry, 2}, "12"},
        {"made-up sound stopped and the player ran dry", {1, 0, 0, 0, 5, kDry, 6}, "1cc56"},
        {"nothing is made up before the first datagram", {0, 7, 8}, "78"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string played;
        CVoiceJitterBuffer buffer([&](const VoiceDatagram& d) { played += std::to_string(d.sequence); });
        for (DWORD event : c.events) {
            VoiceDatagram datagram;
            datagram.sequence = event;
            // GiveUpNext may make sound up for the next number through the function it is given;
            // GiveUpGap has no such function and just skips to what is waiting.
            if (event == kLow)
                buffer.GiveUpNext([&] { played += "c"; });
            else if (event == kDry)
                buffer.GiveUpGap();
            else
                buffer.Push(datagram);
        }
        EXPECT_EQ(played, c.played);
    }
}

TEST(VoiceJitterBufferTest, AFloodHoldsNoMoreThanItsSlotsAndResetStartsAnew)
{
    std::vector<DWORD> played;
    CVoiceJitterBuffer buffer([&](const VoiceDatagram& d) { played.push_back(d.sequence); });
    VoiceDatagram datagram;
    datagram.sequence = 1;
    buffer.Push(datagram);
    // Every other number, far ahead and backward: nothing piles up.
    for (DWORD i = 0; i < 100000; ++i) {
        // The numbers run 1000000, 10, 999998, 24 and so on: the even steps count down from far
        // ahead, the odd ones climb from below.
        datagram.sequence = (i % 2 == 0) ? 1000000 - i : i * 7 + 3;
        buffer.Push(datagram);
        ASSERT_LT(buffer.Waiting(), CVoiceJitterBuffer::kMaxWaiting);
    }
    // Reset has to forget the expected number as well as the waiting datagrams; otherwise 2 would
    // count as old and be dropped.
    buffer.Reset();
    played.clear();
    datagram.sequence = 2;  // below what played before: a new call starts there
    buffer.Push(datagram);
    EXPECT_EQ(played, std::vector<DWORD>{2});
}

// The start is counted in samples, so blocks made with n times the block length join without a
// jump in phase. The peak of 8000 stays well inside 16 bits.
std::vector<std::int16_t> Tone(double hertz, int start, int count)
{
    std::vector<std::int16_t> samples(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        samples[static_cast<std::size_t>(i)] =
            static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * hertz * (start + i) / kWaveSampleRate));
    return samples;
}

// The power of one frequency in the samples (Goertzel).
double Power(const std::vector<std::int16_t>& samples, double hertz)
{
    // The result is not divided by the number of samples, so powers may be compared between
    // frequencies of the same samples or between blocks of equal length.
    const double coefficient = 2 * std::cos(2 * M_PI * hertz / kWaveSampleRate);
    double previous = 0, before = 0;
    for (std::int16_t sample : samples) {
        const double next = sample + coefficient * previous - before;
        before = previous;
        previous = next;
    }
    return previous * previous + before * before - coefficient * previous * before;
}

TEST(VoiceCodecTest, CodesWholeBlocksAndKeepsATone)
{
    CVoiceCodec codec;
    std::vector<std::int16_t> block(CVoiceCodec::kBlockSamples);
    BYTE coded[CVoiceCodec::kBlockBytes];
    EXPECT_FALSE(codec.Encode(block.data(), CVoiceCodec::kBlockSamples - 1, coded));
    EXPECT_FALSE(codec.Encode(nullptr, CVoiceCodec::kBlockSamples, coded));
    EXPECT_FALSE(codec.Decode(coded, CVoiceCodec::kBlockBytes + 1, block.data()));
    EXPECT_FALSE(codec.Decode(coded, CVoiceCodec::kBlockBytes, nullptr));

    std::vector<std::int16_t> decoded;
    for (int n = 0; n < 10; ++n) {
        const auto tone = Tone(600, n * CVoiceCodec::kBlockSamples, CVoiceCodec::kBlockSamples);
        ASSERT_TRUE(codec.Encode(tone.data(), CVoiceCodec::kBlockSamples, coded));
        ASSERT_TRUE(codec.Decode(coded, CVoiceCodec::kBlockBytes, block.data()));
        // The first two blocks are left out because a codec needs some sound before its output
        // settles; eight blocks remain to be measured.
        if (n >= 2) decoded.insert(decoded.end(), block.begin(), block.end());
    }
    // A factor of 50 in power is about 17 dB: the tone stands clear of other frequencies, with
    // room for coding noise.
    EXPECT_GT(Power(decoded, 600), 50 * Power(decoded, 1100));
    EXPECT_GT(Power(decoded, 600), 50 * Power(decoded, 300));
}

// A block that never came is made up from the sound before it: the tone goes on, and it fades
// rather than repeat for ever.
TEST(VoiceCodecTest, AMadeUpBlockCarriesTheToneOn)
{
    CVoiceCodec codec;
    std::vector<std::int16_t> block(CVoiceCodec::kBlockSamples);
    BYTE coded[CVoiceCodec::kBlockBytes];
    // Ten real blocks go first, so the decoder has a past from which the made-up block can be
    // built.
    for (int n = 0; n < 10; ++n) {
        const auto tone = Tone(600, n * CVoiceCodec::kBlockSamples, CVoiceCodec::kBlockSamples);
        ASSERT_TRUE(codec.Encode(tone.data(), CVoiceCodec::kBlockSamples, coded));
        ASSERT_TRUE(codec.Decode(coded, CVoiceCodec::kBlockBytes, block.data()));
    }
    // Power of the last real block. The first made-up one must keep more than a twentieth of it,
    // and after twenty more the block must have fallen below that twentieth.
    const double heard = Power(block, 600);
    ASSERT_TRUE(codec.Conceal(block.data()));
    EXPECT_GT(Power(block, 600), heard / 20);
    EXPECT_GT(Power(block, 600), 50 * Power(block, 1100));
    for (int n = 0; n < 20; ++n) ASSERT_TRUE(codec.Conceal(block.data()));
    EXPECT_LT(Power(block, 600), heard / 20);
    EXPECT_FALSE(codec.Conceal(nullptr));
}

// Looks every 10 ms for up to about two seconds and returns as soon as the condition holds; the
// last look decides the result.
bool WaitFor(const std::function<bool()>& done)
{
    for (int i = 0; i < 200 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}

// Two callers on one machine with crossed ports: A sends to the port B listens on, and the other
// way round. Both ask the same flag whether the call is agreed, so clearing it silences both. It
// is atomic because the chats may ask from a thread other than the test's.
class VoiceChatTest : public ::testing::Test {
protected:
    std::atomic<bool> allowed{true};
    FakeDevices a, b;
    std::unique_ptr<CVoiceChat> callerA, callerB;
    DWORD portA = 0, portB = 0;

    void SetUp() override
    {
        std::tie(portA, portB) = FreePortPair();
        callerA = std::make_unique<CVoiceChat>([this] { return allowed.load(); }, std::move(a.devices),
                                               VoicePorts{portA, portB});
        callerB = std::make_unique<CVoiceChat>([this] { return allowed.load(); }, std::move(b.devices),
                                               VoicePorts{portB, portA});
    }
    // Talk(5, 10) goes on with the tone where Talk(10) left off.
    void Talk(int blocks, int start = 0)
    {
        for (int n = 0; n < blocks; ++n)
            a.Capture(Tone(600, (start + n) * kWaveBlockSamples, kWaveBlockSamples));
    }
    // A datagram to B's port from that local source address.
    void SendToB(const char* source, DWORD sequence)
    {
        const SOCKET socket = OpenSocket(SOCK_DGRAM);
        // Port 0 lets the system pick the source port, so the sender can be known to B by its
        // address alone.
        ASSERT_EQ(BindSocket(socket, inet_addr(source), 0), 0);
        const auto bytes = Bytes(sequence, kVoiceDatagramBytes);
        SendDatagramTo(socket, bytes.data(), kVoiceDatagramBytes, inet_addr("127.0.0.1"), htons(portB));
        CloseSocket(socket);
    }
};

TEST_F(VoiceChatTest, TheAgreedPeerIsHeardUntilTheCallStops)
{
    ASSERT_TRUE(callerA->Start("127.0.0.1"));
    ASSERT_TRUE(callerB->Start("127.0.0.1"));
    EXPECT_FALSE(callerB->Start("127.0.0.1")) << "one call at a time";
    EXPECT_TRUE(callerB->DevicesOpen());
    Talk(10);
    // Ten captured blocks must come out as ten played ones; the wait covers the way through the
    // sockets.
    ASSERT_TRUE(WaitFor([&] { return b.Played() == 10u * kWaveBlockSamples; }));
    EXPECT_GT(callerA->CaptureLevel(), 0);
    EXPECT_GT(callerB->PlaybackLevel(), 0);
    {
        // The player's samples can be added to from another thread, so they are copied under the
        // lock. The first two blocks are skipped while the codec settles.
        std::lock_guard<std::mutex> lock(b.mutex);
        const std::vector<std::int16_t> tail(b.player->played.begin() + 2 * kWaveBlockSamples, b.player->played.end());
        EXPECT_GT(Power(tail, 600), 50 * Power(tail, 1100));
    }

    callerB->Stop();
    EXPECT_FALSE(callerB->Talking());
    EXPECT_FALSE(b.Capture(Tone(600, 0, kWaveBlockSamples))) << "the recorder is closed";
    EXPECT_FALSE(b.player->open);
    Talk(5, 10);
    // That nothing arrives cannot be waited for, so the test gives a stray datagram 100 ms to show
    // itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(b.Played(), 10u * kWaveBlockSamples) << "nothing plays after the hang-up";
}

TEST_F(VoiceChatTest, OthersAndCallsNotAgreedAreNotHeard)
{
    ASSERT_TRUE(callerB->Start("127.0.0.1"));
    SendToB("127.0.0.2", 1);  // a stranger on another address
    SendToB("127.0.0.1", 1);  // the peer, from a port of its own choosing
    ASSERT_TRUE(WaitFor([&] { return b.Played() == 1u * kWaveBlockSamples; }));
    // 2 is the very number B expects next, so nothing but the source address keeps it from being
    // played.
    SendToB("127.0.0.2", 2);
    SendToB("127.0.0.1", 1);  // old
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(b.Played(), 1u * kWaveBlockSamples);

    // The negotiation no longer stands: nothing is sent nor played.
    ASSERT_TRUE(callerA->Start("127.0.0.1"));
    allowed = false;
    // Taken after the flag is cleared, so it is the count that must stand still while A goes on
    // capturing.
    const DWORD sent = callerA->DatagramsSent();
    Talk(3);
    // Again the next number in order and from the right peer: the missing agreement alone stops
    // it.
    SendToB("127.0.0.1", 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(callerA->DatagramsSent(), sent);
    EXPECT_EQ(b.Played(), 1u * kWaveBlockSamples);
}

// The player about to run dry before a datagram came: made-up sound goes to it as a stand-in (a
// clocked player learns no jitter from it), and the datagram after the gap plays behind it. Once it
// has run dry, a datagram waiting behind a gap plays without made-up sound ahead of it.
TEST_F(VoiceChatTest, APlayerRunningDryGetsAStandInOrWhatWaits)
{
    ASSERT_TRUE(callerB->Start("127.0.0.1"));
    SendToB("127.0.0.1", 1);
    ASSERT_TRUE(WaitFor([&] { return b.Played() == 1u * kWaveBlockSamples; }));
    // false means about to run dry and true means already dry. The sound is handed over within the
    // call, so the count is checked without waiting.
    b.player->starving(false);
    EXPECT_EQ(b.Played(), 2u * kWaveBlockSamples);
    SendToB("127.0.0.1", 2);  // too late: its sound was made up
    SendToB("127.0.0.1", 3);
    ASSERT_TRUE(WaitFor([&] { return b.Played() == 3u * kWaveBlockSamples; }));

    SendToB("127.0.0.1", 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(b.Played(), 3u * kWaveBlockSamples) << "5 waits for 4 while sound plays";
    b.player->starving(true);
    EXPECT_EQ(b.Played(), 4u * kWaveBlockSamples);
    std::lock_guard<std::mutex> lock(b.mutex);
    EXPECT_EQ(b.player->standIns, 1);
}

// Start still returns true when a device or the port cannot be opened: the call stands,
// DevicesOpen tells that there is no media, and DeviceError gives the reason.
TEST_F(VoiceChatTest, ACallWhoseDevicesFailRunsWithoutMediaAndSaysWhy)
{
    b.player->fail = true;
    EXPECT_TRUE(callerB->Start("127.0.0.1"));
    EXPECT_TRUE(callerB->Talking());
    EXPECT_FALSE(callerB->DevicesOpen());
    EXPECT_EQ(callerB->DeviceError(), "无法打开放音设备");
    EXPECT_FALSE(b.Capture(Tone(600, 0, kWaveBlockSamples))) << "the recorder was never opened";

    // The port is free again for the one that can open it.
    ASSERT_TRUE(callerA->Start("127.0.0.1"));
    FakeDevices other;
    // Its devices work and its listening port is the one callerA holds, so the port alone makes it
    // fail, and the error has to name that port.
    CVoiceChat taken([] { return true; }, std::move(other.devices), VoicePorts{portA, portB});
    EXPECT_TRUE(taken.Start("127.0.0.1"));
    EXPECT_FALSE(taken.DevicesOpen());
    EXPECT_NE(taken.DeviceError().find(std::to_string(portA)), std::string::npos);
}

}  // namespace
