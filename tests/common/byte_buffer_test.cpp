/*
 * Checks a growable byte buffer: how its capacity follows its content, how bytes are taken from
 * the front or read with a moving position, and how it is sent to and filled from a socket.
 * Transfers run once over a real connected socket pair, to prove that bytes arrive, and once over
 * a scripted socket that can shorten, fail or throw on demand. Patterned data lets the tests
 * notice lost, repeated or shifted bytes.
 */
#include "common/byte_buffer.h"

#include "platform/async_socket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// i * 31 alone would repeat every 256 bytes. Adding i / 256 shifts each following run by one, so
// byte 0 is 0 but byte 256 is 1, and a displaced block shows up in a comparison.
std::vector<BYTE> Pattern(size_t size)
{
    std::vector<BYTE> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = BYTE(i * 31 + i / 256);
    return bytes;
}

std::vector<BYTE> Contents(const CByteBuffer& buffer)
{
    return std::vector<BYTE>(buffer.GetData(), buffer.GetData() + buffer.GetLength());
}

// A connected pair of stream sockets; the first end is wrapped in a socket object.
class ByteBufferOverSocketPair : public ::testing::Test {
protected:
    void SetUp() override
    {
        int ends[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        ASSERT_TRUE(socket.Attach(ends[0]));
        peer = ends[1];
    }
    // Runs even if SetUp failed, which is why peer starts at -1. A test that closes the peer
    // itself must set it back to -1, or the descriptor would be closed twice.
    void TearDown() override
    {
        if (peer >= 0) ::close(peer);
    }

    CAsyncSocket socket;
    int peer = -1;
};

// A socket object that accepts at most a few bytes per send, or fails after a number of sends.
class ScriptedSocket : public CAsyncSocket {
public:
    int Send(const void* buffer, int length, int) override
    {
        // Noted before the failure check, so the failing call is counted too. With
        // sendsBeforeFailure at 1, the first call succeeds and the second fails.
        requested.push_back(length);
        if (int(requested.size()) > sendsBeforeFailure) {
            if (throwOnFailure) throw std::runtime_error("socket failed");
            return failureResult;
        }
        // Taking less than asked for imitates a partial send, and the caller has to offer the rest
        // again.
        const int taken = std::min(length, acceptPerSend);
        const BYTE* bytes = static_cast<const BYTE*>(buffer);
        accepted.insert(accepted.end(), bytes, bytes + taken);
        return taken;
    }
    int Receive(void* buffer, int length, int) override
    {
        // With a value of 2, two calls fill the whole request and the third throws. The default of
        // 0 throws at once.
        if (receivesLeft-- == 0) throw std::runtime_error("socket failed");
        std::fill_n(static_cast<BYTE*>(buffer), length, BYTE('r'));
        return length;
    }

    int acceptPerSend = 1 << 30;
    int sendsBeforeFailure = 1 << 30;
    // Returned by a failing send unless throwOnFailure is set, in which case the exception takes
    // its place.
    int failureResult = -1;
    bool throwOnFailure = false;
    int receivesLeft = 0;
    std::vector<int> requested;
    std::vector<BYTE> accepted;
};

}  // namespace

TEST(ByteBuffer, GrowsByWholeKibibytesAndGivesBackALargeBlock)
{
    CByteBuffer buffer;
    const std::vector<BYTE> bytes = Pattern(600 * 1024);
    EXPECT_EQ(buffer.Append(bytes.data(), 1), 1u);
    EXPECT_EQ(buffer.GetCapacity(), 1024u);
    // One byte more than a kibibyte needs a second one, so the capacity becomes 2048.
    EXPECT_EQ(buffer.Append(bytes.data() + 1, 1024), 1025u);
    EXPECT_EQ(buffer.GetCapacity(), 2048u);

    buffer.Append(bytes.data() + 1025, DWORD(bytes.size() - 1025));
    EXPECT_EQ(buffer.GetCapacity(), 600u * 1024);
    buffer.Consume(590 * 1024);
    EXPECT_EQ(buffer.GetLength(), 10u * 1024);
    EXPECT_EQ(buffer.GetCapacity(), 600u * 1024);  // only the next append gives memory back
    const BYTE one = 0x5A;
    EXPECT_EQ(buffer.Append(&one, 1), 10u * 1024 + 1);
    // The 10 KiB + 1 bytes now held need far less than 600 KiB, so this append shrinks the block,
    // though only to 256 KiB and not to the exact need.
    EXPECT_EQ(buffer.GetCapacity(), 256u * 1024);

    std::vector<BYTE> expected(bytes.end() - 10 * 1024, bytes.end());
    expected.push_back(one);
    EXPECT_EQ(Contents(buffer), expected);
}

TEST(ByteBuffer, FilledPieceByPieceItGrowsGeometrically)
{
    // A megabyte in socket-sized pieces: a fixed growth step would move the data a thousand times.
    CByteBuffer buffer;
    const std::vector<BYTE> piece = Pattern(1024);
    int growths = 0;
    DWORD capacity = 0;
    for (int i = 0; i < 1024; ++i) {
        buffer.Append(piece.data(), DWORD(piece.size()));
        // Counts changes of capacity, each of which may mean moving everything held so far.
        if (buffer.GetCapacity() != capacity) ++growths;
        capacity = buffer.GetCapacity();
    }
    EXPECT_EQ(buffer.GetLength(), 1024u * 1024);
    EXPECT_LT(growths, 40);
    // Growing in proportion must not waste too much either: the spare room stays smaller than the
    // content.
    EXPECT_LT(capacity, 2u * buffer.GetLength());
}

TEST(ByteBuffer, AppendThatCannotBeHeldLeavesTheBufferUnchanged)
{
    CByteBuffer buffer;
    const std::vector<BYTE> bytes = Pattern(10);
    buffer.Append(bytes.data(), 10);
    // 10 + 0xFFFFFFFF would wrap to 9 in 32 bits. The source has only 10 bytes, so the refusal
    // must come before any of it is read.
    EXPECT_EQ(buffer.Append(bytes.data(), 0xFFFFFFFFu), 10u);
    // Here the length still fits, at 0xFFFFFC0A, but rounding it up to a whole kibibyte gives
    // 2^32.
    EXPECT_EQ(buffer.Append(bytes.data(), 0xFFFFFC00u), 10u);  // capacity would pass 32 bits
    EXPECT_EQ(buffer.GetCapacity(), 1024u);
    EXPECT_EQ(Contents(buffer), bytes);
}

TEST(ByteBuffer, ConsumeAndMoveFromTakeFromTheFront)
{
    const std::vector<BYTE> bytes = Pattern(100);
    CByteBuffer source;
    source.Append(bytes.data(), 100);
    source.Consume(101);  // more than held: nothing happens
    EXPECT_EQ(source.GetLength(), 100u);
    source.Consume(10);
    EXPECT_EQ(Contents(source), std::vector<BYTE>(bytes.begin() + 10, bytes.end()));

    CByteBuffer target;
    EXPECT_EQ(target.MoveFrom(source, 5), 5u);
    EXPECT_EQ(Contents(target), std::vector<BYTE>(bytes.begin() + 10, bytes.begin() + 15));
    // Of 100 bytes, 10 were consumed and 5 moved, which leaves 85. They must land behind the 5
    // already in the target.
    EXPECT_EQ(target.MoveFrom(source, CByteBuffer::kAll), 85u);
    EXPECT_EQ(source.GetLength(), 0u);
    EXPECT_EQ(Contents(target), std::vector<BYTE>(bytes.begin() + 10, bytes.end()));
    EXPECT_EQ(target.MoveFrom(source, CByteBuffer::kAll), 0u);
}

TEST(ByteBuffer, ReadStopsAtTheEnd)
{
    const std::vector<BYTE> bytes = Pattern(10);
    CByteBuffer buffer;
    buffer.Append(bytes.data(), 10);
    BYTE out[6] = {};
    EXPECT_EQ(buffer.Read(out, 6), 6u);
    EXPECT_EQ(std::vector<BYTE>(out, out + 6), std::vector<BYTE>(bytes.begin(), bytes.begin() + 6));
    // A short read returns what is left, 10 - 6 = 4, and the next one returns 0.
    EXPECT_EQ(buffer.Read(out, 6), 4u);
    EXPECT_EQ(std::vector<BYTE>(out, out + 4), std::vector<BYTE>(bytes.begin() + 6, bytes.end()));
    EXPECT_EQ(buffer.Read(out, 6), 0u);
    // Reading only advances a position and removes nothing, so going back to 0 makes the same
    // bytes readable again.
    buffer.SetReadPosition(0);
    EXPECT_EQ(buffer.Read(out, 1), 1u);
    EXPECT_EQ(out[0], bytes[0]);
}

TEST_F(ByteBufferOverSocketPair, SendToAndReceiveFromCarryEveryByte)
{
    const std::vector<BYTE> bytes = Pattern(5000);
    CByteBuffer outgoing;
    outgoing.Append(bytes.data(), 5000);
    // The peer does not read until this returns, so the amount has to fit into what the kernel
    // buffers for the pair.
    ASSERT_TRUE(outgoing.SendTo(socket));
    EXPECT_EQ(Contents(outgoing), bytes);  // sending leaves the buffer as it was

    std::vector<BYTE> arrived(5000);
    size_t have = 0;
    // A stream read may return fewer bytes than asked for, hence the loop.
    while (have < arrived.size()) {
        const ssize_t n = ::read(peer, arrived.data() + have, arrived.size() - have);
        ASSERT_GT(n, 0);
        have += size_t(n);
    }
    EXPECT_EQ(arrived, bytes);

    // The peer answers and closes its sending side: everything up to the close is received.
    ASSERT_EQ(::write(peer, bytes.data(), 3000), 3000);
    ::shutdown(peer, SHUT_WR);
    CByteBuffer incoming;
    // An orderly close by the peer is the normal end of receiving and counts as success.
    EXPECT_TRUE(incoming.ReceiveFrom(socket));
    EXPECT_EQ(Contents(incoming), std::vector<BYTE>(bytes.begin(), bytes.begin() + 3000));
}

TEST_F(ByteBufferOverSocketPair, SendToAClosedPeerFailsWithoutASignal)
{
    ::close(peer);
    peer = -1;
    const std::vector<BYTE> bytes = Pattern(10);
    CByteBuffer buffer;
    buffer.Append(bytes.data(), 10);
    // Writing to a closed stream peer raises SIGPIPE by default, which would end the whole test
    // program. Reaching this result shows that the failure arrives as an error only.
    EXPECT_FALSE(buffer.SendTo(socket));
}

TEST(ByteBuffer, SendToContinuesWherePartialSendsStopped)
{
    const std::vector<BYTE> bytes = Pattern(2500);
    CByteBuffer buffer;
    buffer.Append(bytes.data(), 2500);
    ScriptedSocket socket;
    socket.acceptPerSend = 700;
    EXPECT_TRUE(buffer.SendTo(socket));
    EXPECT_EQ(socket.accepted, bytes);
    // Pieces are capped at 1024 bytes and start where the last send stopped. With 700 taken each
    // time, 2500, 1800, 1100 and 400 bytes remain, so only the last request is shorter.
    EXPECT_EQ(socket.requested, (std::vector<int>{1024, 1024, 1024, 400}));
}

TEST(ByteBuffer, SendToFailsWhenASendTakesNothingFailsOrThrows)
{
    const std::vector<BYTE> bytes = Pattern(3000);
    CByteBuffer buffer;
    buffer.Append(bytes.data(), 3000);
    // A send that takes 0 bytes must count as a failure like -1, since repeating it could loop
    // forever.
    for (int failureResult : {0, -1}) {
        ScriptedSocket socket;
        socket.sendsBeforeFailure = 1;
        socket.failureResult = failureResult;
        EXPECT_FALSE(buffer.SendTo(socket));
        EXPECT_EQ(socket.requested.size(), 2u);  // stops at the first failed piece
    }
    ScriptedSocket throwing;
    throwing.sendsBeforeFailure = 0;
    throwing.throwOnFailure = true;
    // The exception must not leave SendTo. It is turned into the same false result.
    EXPECT_FALSE(buffer.SendTo(throwing));
    EXPECT_EQ(Contents(buffer), bytes);
}

TEST(ByteBuffer, SendToOfAnEmptyBufferSucceedsWithoutTheSocket)
{
    CByteBuffer buffer;
    ScriptedSocket socket;
    // Any send would fail, so success is possible only if the socket is never called.
    socket.sendsBeforeFailure = 0;
    EXPECT_TRUE(buffer.SendTo(socket));
    EXPECT_TRUE(socket.requested.empty());
}

TEST(ByteBuffer, ReceiveFromKeepsWhatArrivedBeforeTheSocketThrew)
{
    CByteBuffer buffer;
    ScriptedSocket socket;
    socket.receivesLeft = 2;
    EXPECT_FALSE(buffer.ReceiveFrom(socket));
    // Two receives of 1024 bytes each were stored before the third threw. The result is false, but
    // those bytes stay in the buffer.
    EXPECT_EQ(Contents(buffer), std::vector<BYTE>(2048, 'r'));
}
