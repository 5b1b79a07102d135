/*
 * Tests how pictures are cut into chunks, sent, collected, stored and shown, with recorded
 * datagrams and a fake chat window in place of a network. Chunks come from a real send job or are
 * built by hand, and the receiver gathers them in slots until a picture is whole, writes it to
 * "RecvFace" and tells the chat or room window. Acknowledgements go into the same record of sent
 * datagrams, which reading them empties, so each check sees what came since the one before. Head
 * and personal pictures come in one unacknowledged chunk and are filed under the sender's
 * identity.
 */
#include "media/picture_preparation.h"
#include "media/group_picture_window.h"
#include "media/head_photos.h"
#include "media/picture_receiver.h"
#include "net/buddy_identity.h"

#include "common/bitmap_files.h"
#include "common/packed_dib.h"
#include "common/picture_files.h"
#include "net/engine/send_job_wnd.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "support/engine_fixture.h"
#include "support/fake_chat_endpoint.h"
#include "support/pump_events.h"
#include "support/test_folder.h"
#include "transfer/screen_image_coding.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// SetUp enters a buddy at this address, so chunks from it come from a listed sender; the other
// addresses used in the tests are strangers.
constexpr const char* kSender = "198.18.0.7";

// Stands in for the chat window and records what the receiver reports. shown is a map, so a
// picture shown twice leaves one entry, while the lists keep order and repeats.
class PictureChat : public FakeChatEndpoint {
public:
    void ReplacePicturePlaceholderFile(const std::string& path, DWORD id) override { shown[id] = path; }
    void OnPictureChunkAck(DWORD id, int chunk) override { acks.emplace_back(id, chunk); }
    void ShowPictureLost(DWORD id) override { lost.push_back(id); }
    void RefreshPeerRecord(const BuddyRecord* record) override { refreshed.push_back(record); }
    std::map<DWORD, std::string> shown;
    std::vector<DWORD> lost;
    std::vector<std::pair<DWORD, int>> acks;
    std::vector<const BuddyRecord*> refreshed;
};

// Answers every request for a chat window with the one PictureChat, whoever the buddy is, so the
// tests find all reports in one place.
class PictureEngine : public RecordingEngine {
public:
    ChatEndpoint* OpenChatWindow(BuddyRecord*, ChatShowMode, ChatCreateMode) override { return &chat; }
    BOOL AnyChatWindow(const std::function<BOOL(ChatEndpoint&)>& visit) override { return visit(chat); }
    void ShowBuddyHeadPhoto(BuddyRecord* buddy) override { headPhotosShown.push_back(buddy); }
    PictureChat chat;
    std::vector<BuddyRecord*> headPhotosShown;
};

// Takes the place of the window that a send job reports to. It keeps the lParam of each "done"
// message, which is the job's own pointer.
class OwnerWindow : public MessageWindow {
public:
    LRESULT WindowProc(UINT message, WPARAM, LPARAM lParam) override
    {
        if (message == WM_SEND_JOB_DONE) finished.push_back(lParam);
        return 0;
    }
    std::vector<LPARAM> finished;
};

// One chunk of a picture sent as a file's bytes.
PictureChunkHeader FileChunk(DWORD id, DWORD totalSize, int count, int number, long offset, int length)
{
    // The group id and purpose keep their defaults, so this describes an ordinary chat picture.
    // Chunk numbers count from 1, offsets from 0.
    PictureChunkHeader header;
    header.pictureId = id;
    header.totalSize = totalSize;
    header.chunkCount = count;
    header.chunkNo = number;
    header.offset = offset;
    header.chunkLength = length;
    header.sourceKind = kPictureFile;
    return header;
}

// A head picture of that size sent in one chunk.
PictureChunkHeader WholeHeadPicture(DWORD id, std::size_t size, int sourceKind, int compression)
{
    // The single chunk is number 1 of 1 at offset 0, and its length equals the total size. Callers
    // pass the size as sent, after any compression.
    PictureChunkHeader header = FileChunk(id, static_cast<DWORD>(size), 1, 1, 0, static_cast<int>(size));
    header.sourceKind = sourceKind;
    header.compression = compression;
    header.purpose = kPictureForHead;
    return header;
}

// Draws an ellipse ten pixels in from each edge and a red band 8 pixels high from the middle down.
// The flat areas compress well and leave places whose colour a test can probe.
QImage Drawing(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(QColor(250, 240, 200));
    QPainter painter(&picture);
    painter.setBrush(QColor(30, 120, 200));
    painter.drawEllipse(10, 10, width - 20, height - 20);
    painter.fillRect(0, height / 2, width, 8, QColor(200, 30, 30));
    return picture;
}

// Holds an engine with one listed buddy, a receiver registered as its picture handler, and a fresh
// work folder with the picture subfolders that chunks are stored in.
class PictureTransferTest : public EngineFixture<PictureEngine> {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        const std::string folder = FreshTestFolder();
        std::snprintf(settings.SYSWORKDIR_STR, sizeof settings.SYSWORKDIR_STR, "%s", folder.c_str());
        for (const char* sub : {"RecvFace", "SendFace", "CustomFace"})
            std::filesystem::create_directories(folder + "/tovik/" + sub);
        MakeReceiver();
        // Lists the sender under the identity AABBCCDDEE07. This makes it a known host to the
        // receiver's limits and gives the head picture tests a record to look up.
        MsgPacket entry = PacketFrom("peer", "PEERHOST", kSender, 0x03, "");
        engine->AddOrUpdateBuddy(&entry, 0x03, "peer", "", 4, 0, 0, "AABBCCDDEE07", 0, 0, "2.5a");
        owner.CreateWindowHandle();
    }
    void TearDown() override
    {
        // The engine holds a bare pointer to the receiver, so it is cleared before the receiver is
        // destroyed.
        engine->Handlers().media = nullptr;
        receiver.reset();
        // Gives back the reference that Recipient took for each buddy.
        for (BuddyRecord* buddy : recipients) ReleaseBuddy(buddy);
        EngineFixture::TearDown();
    }

    // A receiver within those bounds, the engine's picture handler.
    void MakeReceiver(PictureReceiveLimits limits = {}, ReceivedPictureLimits fileLimits = {},
                      HeadPhotoBounds photoBounds = {})
    {
        // Also called in the middle of a test to change the limits. The old receiver goes with its
        // slots, so the new one starts with no picture under way.
        receiver =
            std::make_unique<CPictureReceiver>(PictureReceiverContextOf(*engine), limits, fileLimits, photoBounds);
        // The engine must be pointed at the new receiver, as its former pointer names a destroyed
        // one.
        engine->Handlers().media = receiver.get();
    }

    // Makes a buddy that is not in the host list. The fixture keeps a reference to it until
    // TearDown, so it outlives the job it is added to.
    BuddyRecord* Recipient(const char* dotted, int level)
    {
        auto* buddy = new BuddyRecord;
        RetainBuddy(buddy);
        std::strcpy(buddy->userName, dotted);
        buddy->address = inet_addr(dotted);
        buddy->port = htons(2425);
        // The level decides whether pictures are sent to the buddy at all: in the sending test
        // level 4 gets chunks and level 0 gets none.
        buddy->extensionLevel = level;
        recipients.push_back(buddy);
        return buddy;
    }

    // Gives the path at which the receiver is expected to store a picture; nothing is created.
    std::string RecvFace(DWORD id, int type) const
    {
        return GetPictureFilePath(settings.SYSWORKDIR_STR, id, type, FALSE, "RecvFace");
    }

    // A chunk from the sender as the dispatcher hands it to the receiver.
    void Chunk(const PictureChunkHeader& header, const std::string& bytes, DWORD options = 0,
               const char* sender = kSender)
    {
        // The packet's text is the chunk header; any options, such as 0x800 for no
        // acknowledgement, are added to the command's bits.
        MsgPacket packet = PacketFrom("peer", "PEERHOST", sender, kCommandPictureChunkAttached | options,
                                      FormatPictureChunkHeader(header).c_str());
        // The length is moved past the zero that ends the header text, so the picture's bytes
        // start right behind it and their own length is given separately.
        packet.bodyLength += 1;
        std::memcpy(packet.data + packet.bodyLength, bytes.data(), bytes.size());
        packet.extensionLength = static_cast<LONG>(bytes.size());
        receiver->OnRecvPictureData(&packet);
    }

    // Takes all datagrams sent so far and keeps the texts of the acknowledgements, so a second
    // call returns just newer ones. The mask drops the option bits, leaving the command itself.
    std::vector<std::string> AcksSent()
    {
        std::vector<std::string> acks;
        for (const auto& [datagram, packet] : TakeSent())
            if ((packet.command & 0xFF) == kCommandPictureChunkAck) acks.emplace_back(packet.data);
        return acks;
    }

    std::unique_ptr<CPictureReceiver> receiver;
    std::vector<BuddyRecord*> recipients;
    OwnerWindow owner;
};

// Follows two pictures all the way: the job sends them, the recorded datagrams of one recipient
// are fed back to the receiver, and the stored files are compared with the drawings.
TEST_F(PictureTransferTest, AMessagesPicturesReachEveryRecipientInChunksAndArriveWhole)
{
    settings.BmpUdpSendSize = 65536;  // more than a datagram holds: chunks are cut to fit
    const QImage small = Drawing(200, 150), large = Drawing(500, 400);  // large: 600,000 bytes of bitmap
    const std::map<DWORD, QImage> box = {{0x1001, small}, {0x1002, large}};
    // The callback gives a null image for an id the box does not hold. 0x9999 is such an id, and
    // the pictures on either side of it must still go out.
    InputBoxPictures pictures(
        [&](DWORD id, BOOL* animated) {
            *animated = FALSE;
            const auto found = box.find(id);
            return found != box.end() ? found->second : QImage();
        },
        &settings);

    // The job is handed to the engine's list below and ends with DeleteFinishedJob, so the test
    // does not delete it itself.
    auto* job = new CSendJobWnd;
    job->CreateWindowHandle();
    job->Prepare(manager.get(), &engine->Hosts(), &settings, nullptr, nullptr, nullptr, owner.GetSafeHwnd());
    engine->SendJobs().AddHead(job);
    for (BuddyRecord* buddy : {Recipient("198.18.0.2", 4), Recipient("198.18.0.3", 0), Recipient("198.18.0.4", 4)})
        job->AddRecipient(buddy);
    // One state for each of the three recipients, made after they have been added and before the
    // pictures are sent.
    job->CreateRecipientStates(3);
    // A job is done when both halves are. Counting one in advance lets the end of the pictures
    // alone bring the "done" message.
    job->m_nFinishedHalves = 1;  // the text half is through
    job->SendPictures({0x1001, 0x9999, 0x1002}, &pictures);
    // The sending goes on while events are pumped, so the test waits for the owner to be told
    // instead of checking straight away.
    ASSERT_TRUE(PumpUntil([&] { return owner.finished.size() == 1; }));
    EXPECT_EQ(owner.finished[0], reinterpret_cast<LPARAM>(job));
    engine->DeleteFinishedJob(job);

    // Every chunk fits one datagram and goes to both recipients of the program's own, in turn.
    std::vector<std::string> toFirst;
    std::map<int, int> perRecipient;
    for (const SentDatagram& datagram : manager->sent) {
        ASSERT_LE(datagram.bytes.size(), static_cast<std::size_t>(kMaxPacketSize));
        ++perRecipient[ntohl(datagram.address) & 0xFF];
        if ((ntohl(datagram.address) & 0xFF) == 2) toFirst.push_back(datagram.bytes);
    }
    // The recipient with level 0 gets no chunk at all.
    EXPECT_EQ(perRecipient.count(3), 0u);
    EXPECT_EQ(perRecipient[2], perRecipient[4]);
    // More than two chunks for two pictures: at least one of them really was cut.
    EXPECT_GT(perRecipient[2], 2);
    // The picture datagrams are dropped from the record so that what is found in it afterwards was
    // sent by the receiver.
    manager->sent.clear();

    // The receiver takes them in reverse order and acknowledges each; both pictures come out whole.
    std::reverse(toFirst.begin(), toFirst.end());
    // Each picture's last chunk comes first, so the receiver has to place the bytes by their
    // offsets and not by arrival.
    for (const std::string& bytes : toFirst) Deliver(bytes, kSender);
    EXPECT_EQ(AcksSent().size(), toFirst.size());
    EXPECT_TRUE(receiver->Slots().empty());
    ASSERT_EQ(engine->chat.shown.size(), 2u);
    EXPECT_EQ(engine->chat.shown[0x1001], RecvFace(0x1001, kPictureBmp));
    const QImage smallBack = LoadBitmapFile(RecvFace(0x1001, kPictureBmp));
    // The loaded file may have another pixel format, so it is converted before the two images are
    // compared.
    EXPECT_EQ(smallBack.convertToFormat(QImage::Format_RGB32), small);  // LZW: exact
    const QImage largeBack = LoadBitmapFile(RecvFace(0x1002, kPictureBmp));
    ASSERT_EQ(largeBack.size(), large.size());  // JPEG: close
    // The point (250, 100) lies inside the blue ellipse and well above the red band at 200 to 207,
    // in a flat area where JPEG changes little.
    const QColor a = largeBack.pixelColor(250, 100), b = large.pixelColor(250, 100);
    EXPECT_NEAR(a.blue(), b.blue(), 8);
    // The sender keeps what it sent in "SendFace".
    EXPECT_TRUE(std::filesystem::exists(GetPictureFilePath(settings.SYSWORKDIR_STR, 0x1002, kPictureBmp, FALSE, "SendFace")));
}

// Sends chunks that break one rule at a time and then good ones, watching both slots and
// acknowledgements: a sender repeats what is not acknowledged, so silence and an answer mean
// different things.
TEST_F(PictureTransferTest, TheReceiverTakesOnlyChunksThatFit)
{
    PictureChunkHeader header;
    header.pictureId = 0x2001;
    header.totalSize = 6;
    header.chunkCount = 2;
    header.chunkLength = 3;
    header.sourceKind = kPictureFile;
    header.chunkNo = 8001;
    Chunk(header, "abc");
    EXPECT_TRUE(AcksSent().empty());  // beyond 8000: dropped, not acknowledged

    header.chunkNo = 2;
    // Offset 4 plus 3 bytes makes 7, one past the 6 announced.
    header.offset = 4;
    Chunk(header, "def");  // would overrun the picture: neither kept nor acknowledged, so sent again
    EXPECT_TRUE(receiver->Slots().empty());
    EXPECT_TRUE(AcksSent().empty());
    // From offset 3 the same bytes end exactly at 6, which is allowed.
    header.offset = 3;
    Chunk(header, "def");
    Chunk(header, "def");  // a repeat is acknowledged again but not counted
    EXPECT_EQ(AcksSent(), (std::vector<std::string>{"00002001|2#", "00002001|2#"}));
    ASSERT_EQ(receiver->Slots().size(), 1u);
    // Two copies came but one chunk is counted; otherwise the picture would pass for complete with
    // its first half missing.
    EXPECT_EQ(receiver->Slots()[0].receivedCount, 1);

    header.chunkNo = 1;
    header.offset = 0;
    Chunk(header, "abc", 0x800);  // completes it; this one asks for no acknowledgement
    EXPECT_TRUE(AcksSent().empty());
    std::string stored;
    // The bytes are no picture, yet they are stored as they came: a file sent as its own bytes is
    // not decoded here.
    ASSERT_TRUE(ReadWholeFile(RecvFace(0x2001, kPictureGif), stored));
    EXPECT_EQ(stored, "abcdef");

    // Headers of nine pieces, pictures beyond any datagram budget and group pictures make no slot.
    MsgPacket nine = PacketFrom("peer", "PEERHOST", kSender, kCommandPictureChunkAttached, "00003001|6|0|2|1|3|2|1|0#");
    receiver->OnRecvPictureData(&nine);
    PictureChunkHeader huge = header;
    huge.pictureId = 0x3002;
    // One byte over the limit is enough to be refused, whatever the chunk itself holds.
    huge.totalSize = CPictureReceiver::kMaxTotalSize + 1;
    Chunk(huge, "abc");
    PictureChunkHeader group = header;
    group.pictureId = 0x3003;
    // This receiver has been given no group target, so it knows of no room that the picture could
    // belong to.
    group.groupId = 0x77;
    Chunk(group, "abc");
    EXPECT_TRUE(receiver->Slots().empty());
}

// Checks the test that each chunk header must pass, apart from any receiver: total size, chunk
// count, number, offset and length must agree with each other and with the fixed bounds.
TEST(PictureChunkHeaders, OnlyASizeTheChunksCanCarryWithinTheBoundIsTaken)
{
    struct Case {
        const char* what;
        DWORD totalSize;
        int chunkCount, chunkNo;
        // length is the number of bytes that really came. It is passed beside the header, whose
        // own chunkLength stays unset here.
        long offset, length;
        bool fits;
    };
    constexpr DWORD kMax = CPictureReceiver::kMaxTotalSize;
    // The accepted cases sit on the bounds and several refused ones just past them: two chunks can
    // carry 2 * kMaxPictureChunk bytes, and one byte more is refused.
    const Case cases[] = {
        {"the second of two chunks", 6, 2, 2, 3, 3, true},
        {"every chunk full", 2 * kMaxPictureChunk, 2, 1, 0, kMaxPictureChunk, true},
        {"the largest picture", kMax, kMaxPictureChunks, 1, 0, 600, true},
        {"nothing announced", 0, 1, 1, 0, 1, false},
        {"past the largest picture", kMax + 1, kMaxPictureChunks, 1, 0, 600, false},
        {"131 MB in one empty chunk", 131u << 20, 1, 1, 0, 0, false},
        {"more than the chunks carry", 2 * kMaxPictureChunk + 1, 2, 1, 0, kMaxPictureChunk, false},
        {"a chunk number past the count", 6, 2, 3, 0, 3, false},
        {"no chunk number", 6, 2, 0, 0, 3, false},
        {"more chunks than are ever taken", 6, kMaxPictureChunks + 1, 1, 0, 3, false},
        {"an empty chunk", 6, 2, 1, 0, 0, false},
        {"a chunk bigger than a datagram holds", kMax, 300, 1, 0, kMaxPictureChunk + 1, false},
        {"before the picture", 6, 2, 1, -1, 3, false},
        {"past the picture's end", 6, 2, 2, 4, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PictureChunkHeader header;
        header.totalSize = c.totalSize;
        header.chunkCount = c.chunkCount;
        header.chunkNo = c.chunkNo;
        header.offset = c.offset;
        EXPECT_EQ(PictureChunkFits(header, c.length), c.fits);
    }
}

// Checks placing and assembling without the network. Placing looks at one chunk alone, so chunks
// that leave a gap or overlap are all taken, and it is the assembling that finds they do not make
// a picture.
TEST(PictureAssembly, OnlyChunksThatCoverThePictureExactlyMakeIt)
{
    struct Case {
        const char* what;
        std::vector<std::pair<long, std::string>> chunks;  // numbered from 1
        std::string whole;                                  // "": no picture
    };
    // In the gap case bytes 0, 1 and 3 to 5 are there and byte 2 is not. In the overlap case both
    // chunks bring byte 3, 7 bytes for a picture of 6.
    const Case cases[] = {
        {"in order", {{0, "abc"}, {3, "def"}}, "abcdef"},
        {"numbered against their order", {{3, "def"}, {0, "abc"}}, "abcdef"},
        {"a gap", {{0, "ab"}, {3, "def"}}, ""},
        {"an overlap", {{0, "abcd"}, {3, "def"}}, ""},
        {"short of the size", {{0, "abc"}}, ""},
    };
    PictureChunkHeader header;
    header.totalSize = 6;
    header.chunkCount = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PictureRecvSlot slot = EmptyPictureSlot(header);
        int number = 0;
        // Numbers are given in the order of the list, so in the second case chunk 1 holds the end
        // of the picture; the offset decides where bytes go.
        for (const auto& [offset, bytes] : c.chunks)
            EXPECT_TRUE(PlacePictureChunk(slot, ++number, offset, reinterpret_cast<const BYTE*>(bytes.data()),
                                          static_cast<long>(bytes.size())));
        // An empty result means that the chunks do not make the picture.
        const std::vector<BYTE> whole = AssemblePicture(slot);
        EXPECT_EQ(std::string(whole.begin(), whole.end()), c.whole);
    }
    // A chunk past the end or of a number beyond the count is not placed; a repeat keeps the first.
    PictureRecvSlot slot = EmptyPictureSlot(header);
    const BYTE bytes[] = {'a', 'b', 'c', 'd'};
    // Offset 3 plus 4 bytes is 7, past the size of 6.
    EXPECT_FALSE(PlacePictureChunk(slot, 2, 3, bytes, 4));
    EXPECT_FALSE(PlacePictureChunk(slot, 3, 0, bytes, 3));
    EXPECT_TRUE(PlacePictureChunk(slot, 1, 0, bytes, 3));
    // Number 1 is already there, so this counts as a repeat in spite of its other offset: it is
    // reported as placed, but the count below stays at 1.
    EXPECT_TRUE(PlacePictureChunk(slot, 1, 1, bytes, 3));
    EXPECT_EQ(slot.receivedCount, 1);
}

TEST_F(PictureTransferTest, APictureOfTheLargestSizeInTheSmallestChunksIsKeptFromEveryClass)
{
    // 4,000,000 bytes in 512-byte chunks: 7,813 chunks, each acknowledged as it is kept, the picture
    // stored whole, from a stranger, and from the listed sender two at once, their chunks interleaved
    // as the passes of a message with two pictures may bring them.
    constexpr DWORD kSize = 4000000;
    constexpr int kChunk = 512;
    // Rounded up: 4,000,000 / 512 is 7,812.5, so there are 7,813 chunks and the last one holds 256
    // bytes.
    constexpr int kCount = (kSize + kChunk - 1) / kChunk;
    std::string picture(kSize, '\0');
    // i * 7 alone repeats every 256 bytes and would make all full chunks equal. Adding i / 512
    // makes neighbouring chunks differ, so a chunk put in its neighbour's place shows.
    for (DWORD i = 0; i < kSize; ++i) picture[i] = static_cast<char>(i * 7 + i / 512);
    struct Case {
        const char* sender;
        DWORD pictures;
    };
    for (const Case& c : {Case{"198.18.0.9", 1}, Case{kSender, 2}}) {
        SCOPED_TRACE(c.sender);
        // The ids depend on the address, 0x7090 for the stranger and 0x7070 for the listed sender.
        // They must not meet, since a picture already on disk is acknowledged whole and not
        // collected again.
        const DWORD first = 0x7000 + (ntohl(inet_addr(c.sender)) & 0xFF) * 16;
        for (int number = 1; number <= kCount; ++number) {
            const long offset = static_cast<long>(number - 1) * kChunk;
            const int length = static_cast<int>(std::min<long>(kChunk, kSize - offset));
            // The pictures take turns chunk by chunk, so both slots stay open until the last
            // round.
            for (DWORD id = first; id < first + c.pictures; ++id)
                Chunk(FileChunk(id, kSize, kCount, number, offset, length), picture.substr(offset, length), 0,
                      c.sender);
        }
        // That is 7,813 for the stranger and 15,626 for the listed sender with its two pictures.
        EXPECT_EQ(AcksSent().size(), static_cast<std::size_t>(kCount) * c.pictures);
        for (DWORD id = first; id < first + c.pictures; ++id) {
            std::string stored;
            ASSERT_TRUE(ReadWholeFile(RecvFace(id, kPictureGif), stored));
            // Compared inside EXPECT_TRUE, so a failure does not print four million bytes twice.
            EXPECT_TRUE(stored == picture);
        }
        EXPECT_TRUE(receiver->Slots().empty());
    }
}

// Fills the receiver's room step by step and checks who has to give way, first with the bytes as
// the limit that bites and then with the number of pictures.
TEST_F(PictureTransferTest, PicturesUnderWayAreChargedTheirSizeToTheirSendersByClass)
{
    // The clock stands still until the test moves it, so no picture times out between steps.
    ClockOverride clock(1000, 1500000000);
    // Each picture of 3 x 800 bytes is charged 2,400 at its first chunk: two per sender, three in all.
    // The sender is listed, the others are strangers.
    MakeReceiver(PictureReceiveLimits{{5000, 7200, 7200, 0}, {4, 4, 4, 0}});
    const std::string bytes(800, 'x');
    // Sends one 800-byte chunk and returns the number of acknowledgements it brought: 1 if it was
    // kept, 0 if there was no room.
    auto chunk = [&](DWORD id, int number, const char* sender) {
        Chunk(FileChunk(id, 3 * 800, 3, number, (number - 1) * 800, 800), bytes, 0, sender);
        return AcksSent().size();
    };
    struct Step {
        const char* what;
        DWORD id;
        int number;
        const char* sender;
        std::size_t acks, kept;
        std::vector<DWORD> lost;
    };
    // The steps build on each other. Completing 0x10 leaves 0x11, then 0x12 joins it and 0x13
    // pushes 0x11 out. With 0x20 the three slots hold 7,200 bytes, so 0x21 is turned away and
    // nobody else's picture goes for it.
    const Step steps[] = {
        {"a first picture", 0x10, 1, kSender, 1, 1, {}},
        {"its second chunk", 0x10, 2, kSender, 1, 1, {}},
        {"a second picture", 0x11, 1, kSender, 1, 2, {}},
        {"the first is charged whole: its last chunk finds its room", 0x10, 3, kSender, 1, 1, {}},
        {"a third", 0x12, 1, kSender, 1, 2, {}},
        {"a fourth takes the place of the sender's oldest, which shows as missing", 0x13, 1, kSender, 1, 2, {0x11}},
        {"a stranger", 0x20, 1, "198.18.0.8", 1, 3, {}},
        {"past the bytes in all, another stranger finds no room", 0x21, 1, "198.18.0.9", 0, 3, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(chunk(step.id, step.number, step.sender), step.acks);
        EXPECT_EQ(receiver->Slots().size(), step.kept);
        EXPECT_EQ(engine->chat.lost, step.lost);
        // Emptied after each step, so a step lists the pictures lost through it alone.
        engine->chat.lost.clear();
    }
    EXPECT_EQ(engine->chat.shown.count(0x10), 1u);
    // Pictures that never complete give their bytes back after their time-out and show as missing.
    clock.AdvanceMs(60001);
    EXPECT_EQ(chunk(0x21, 1, "198.18.0.9"), 1u);
    // The chunk refused before is now taken, and its slot is the only one: 0x12, 0x13 and 0x20
    // have all gone. Two of the three are reported to the chat window as lost.
    EXPECT_EQ(receiver->Slots().size(), 1u);
    EXPECT_EQ(engine->chat.lost.size(), 2u);

    // Counted by pictures: a sender's newer picture takes the place of its oldest, a stranger's that
    // of its own, and a stranger finds no room in a listed sender's pictures.
    MakeReceiver(PictureReceiveLimits{{1 << 20, 1 << 20, 1 << 20, 0}, {2, 3, 3, 0}});
    EXPECT_EQ(chunk(0x30, 1, kSender), 1u);
    EXPECT_EQ(chunk(0x31, 1, kSender), 1u);
    // The listed sender's third picture replaces 0x30, so it still holds two.
    EXPECT_EQ(chunk(0x32, 1, kSender), 1u);
    EXPECT_EQ(chunk(0x40, 1, "198.18.0.8"), 1u);
    // With three pictures in all the room is full, so 0x41 replaces the same stranger's 0x40.
    EXPECT_EQ(chunk(0x41, 1, "198.18.0.8"), 1u);
    // This stranger has no picture of its own to give up, so its chunk is neither kept nor
    // acknowledged. 0x31, 0x32 and 0x41 remain.
    EXPECT_EQ(chunk(0x50, 1, "198.18.0.9"), 0u);
    EXPECT_EQ(receiver->Slots().size(), 3u);
}

TEST_F(PictureTransferTest, APictureThatCannotBeKeptIsNeverAcknowledgedWholeAndShowsMissing)
{
    // The folder keeps files of at most 1,000 bytes: a picture of 2,400 is refused on completion.
    MakeReceiver(PictureReceiveLimits{}, ReceivedPictureLimits{{.files = {10, 10, 10, 0}, .bytes = {1000, 1000, 1000, 0}}});
    const std::string bytes(800, 'x');
    for (int number = 1; number <= 3; ++number)
        Chunk(FileChunk(0x60, 3 * 800, 3, number, (number - 1) * 800, 800), bytes);
    // The third chunk completes the picture and is left unacknowledged because the file could not
    // be kept. Answering it would tell the sender that everything had arrived.
    EXPECT_EQ(AcksSent(), (std::vector<std::string>{"00000060|1#", "00000060|2#"}));
    EXPECT_EQ(engine->chat.lost, std::vector<DWORD>{0x60});
    EXPECT_FALSE(std::filesystem::exists(RecvFace(0x60, kPictureGif)));
    EXPECT_TRUE(receiver->Slots().empty());
}

TEST_F(PictureTransferTest, ReceivedPictureFilesAreOwnerOnlyAndTheOldestGoPastTheCap)
{
    // The folder holds three files here, and the byte limits are far too large to matter.
    MakeReceiver(PictureReceiveLimits{}, ReceivedPictureLimits{{.files = {3, 3, 3, 0}, .bytes = {1 << 20, 1 << 20, 1 << 20, 0}}});
    for (DWORD id = 0x61; id <= 0x65; ++id)
        Chunk(FileChunk(id, 4, 1, 1, 0, 4), "GIF" + std::string(1, static_cast<char>(id)));
    const std::string folder = std::string(settings.SYSWORKDIR_STR) + "/tovik/RecvFace";
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
        // Read and write for the owner and nothing for anyone else, checked on each file that is
        // left.
        EXPECT_EQ(entry.status().permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
    // A directory is listed in no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    // Five pictures came with ids 0x61 to 0x65; the two oldest files made way for the last two.
    EXPECT_EQ(names, (std::vector<std::string>{"00000063.gif", "00000064.gif", "00000065.gif"}));
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    EXPECT_EQ(engine->chat.shown[0x65], RecvFace(0x65, kPictureGif));
}

// Walks a group picture through a room that is not held, a room that is held, a picture already on
// disk and the user's setting against group pictures.
TEST_F(PictureTransferTest, GroupPicturesAreTakenForHeldRoomsOnlyNeverAcknowledgedAndShownInTheRoom)
{
    // Records what is shown in the room, apart from the engine's chat window, so a picture sent to
    // the wrong one of the two is noticed.
    class RoomWindow : public GroupPictureWindow {
    public:
        void ReplacePicturePlaceholderFile(const std::string& path, DWORD id) override { shown[id] = path; }
        std::map<DWORD, std::string> shown;
    } room;
    // The first function tells whether the user holds a room, the second gives the room's window.
    receiver->SetGroupTarget({[](DWORD id) { return id == 0x77; }, [&room](DWORD) { return &room; }});
    PictureChunkHeader header;
    header.pictureId = 0x5001;
    header.totalSize = 6;
    header.chunkCount = 2;
    header.sourceKind = kPictureFile;
    header.groupId = 0x78;  // a room the user does not hold
    header.chunkNo = 1;
    Chunk(header, "abc");
    EXPECT_TRUE(receiver->Slots().empty());

    header.groupId = 0x77;
    Chunk(header, "abc");
    header.chunkNo = 2;
    header.offset = 3;
    Chunk(header, "def");
    EXPECT_TRUE(AcksSent().empty());
    // The finished picture goes to the room's window and not to a chat with its sender.
    EXPECT_TRUE(engine->chat.shown.empty());
    EXPECT_EQ(room.shown[0x5001], RecvFace(0x5001, kPictureGif));
    // A picture on disk shows with every chunk that comes, still unacknowledged.
    room.shown.clear();
    // The header still describes chunk 2, which completed the picture before; now it finds the
    // file on disk and opens no slot.
    Chunk(header, "def");
    EXPECT_EQ(room.shown[0x5001], RecvFace(0x5001, kPictureGif));
    EXPECT_TRUE(AcksSent().empty());

    // The user who refuses group pictures takes none.
    settings.QunNoRecvBmp = 1;
    // A new id, because the earlier picture is on disk and would not show whether new ones are
    // still collected.
    header.pictureId = 0x5002;
    Chunk(header, "def");
    EXPECT_TRUE(receiver->Slots().empty());
}

// Checks the short way for a picture the receiver already has: its chunks are answered without
// being collected, within limits, and the sender's side of acknowledgements is checked at the end.
TEST_F(PictureTransferTest, APictureOnDiskIsAcknowledgedWholeAtOnce)
{
    // The file is put where the receiver would store the picture, before any chunk of it arrives.
    SaveBitmapToBmpFile(Drawing(20, 20), RecvFace(0x4001, kPictureBmp));
    PictureChunkHeader header;
    header.pictureId = 0x4001;
    header.totalSize = 1200;
    header.chunkCount = 3;
    header.chunkNo = 2;
    header.offset = 512;
    header.chunkLength = 512;
    Chunk(header, std::string(512, 'x'));
    // The chunk that came is acknowledged first and then the others in order, so the sender can
    // stop after one chunk.
    EXPECT_EQ(AcksSent(), (std::vector<std::string>{"00004001|2#", "00004001|1#", "00004001|3#"}));
    EXPECT_EQ(engine->chat.shown[0x4001], RecvFace(0x4001, kPictureBmp));
    header.chunkNo = 3;
    Chunk(header, "x");  // later chunks are only acknowledged
    EXPECT_EQ(AcksSent(), std::vector<std::string>{"00004001|3#"});
    EXPECT_TRUE(receiver->Slots().empty());

    // A header claiming thousands of chunks, perhaps from a forged address, cannot make the receiver
    // answer each datagram with thousands of acknowledgements: bursts are few and short per address.
    header.chunkCount = kMaxPictureChunks;
    // 128 bytes for each chunk keeps the announced size within what so many chunks can carry, so
    // the header is not refused for its size.
    header.totalSize = kMaxPictureChunks * 128;
    header.chunkNo = 1;
    header.offset = 0;
    std::size_t acks = 0;
    for (int i = 0; i < 20; ++i) {
        Chunk(header, "x");
        acks += AcksSent().size();
    }
    // Each of the 20 chunks gets its own acknowledgement. One burst was already spent on the first
    // chunk above, hence the - 1 on the bursts; a burst includes the chunk's own acknowledgement,
    // already among the 20, hence the other - 1.
    EXPECT_EQ(acks, 20u + (kWholeAckBurstsPerPeriod - 1) * (kMaxWholeAckBurst - 1));

    // Acknowledgements of pictures sent reach the sender's chat window.
    MsgPacket ack = PacketFrom("peer", "PEERHOST", kSender, kCommandPictureChunkAck, "00000abc|7#");
    // The text is the picture's id in hex and the chunk number, so this one reaches the window as
    // (0xabc, 7).
    receiver->OnRecvPictureAck(&ack);
    MsgPacket bad = PacketFrom("peer", "PEERHOST", kSender, kCommandPictureChunkAck, "00000abc|7|1#");
    // Three pieces instead of two: the acknowledgement is dropped and the window hears of the
    // first one only.
    receiver->OnRecvPictureAck(&bad);
    EXPECT_EQ(engine->chat.acks, (std::vector<std::pair<DWORD, int>>{{0xabc, 7}}));
}

}  // namespace

// Sends a compressed head picture and then a raw personal one, and checks that each replaces or
// joins the right files and updates the right window.
TEST_F(PictureTransferTest, HeadAndPersonalPicturesAreKeptUnderTheSendersIdentityAndShown)
{
    const std::string folder = settings.SYSWORKDIR_STR;
    const std::vector<BYTE> bmp = EncodeBmpFile(Drawing(40, 30), 24);
    HGLOBAL packed = LzwCompressGlobal(GlobalBlockOf(bmp));
    ASSERT_NE(packed, nullptr);
    // The bytes are copied out with the block's own size, since the block is freed on the next
    // line.
    const std::string lzw(reinterpret_cast<const char*>(GlobalLock(packed)), GlobalSize(packed));
    GlobalFree(packed);
    BuddyRecord* peer = engine->Hosts().GetAt(0);
    ASSERT_NE(peer, nullptr);
    std::strcpy(peer->identity, "AABBCCDDEE01");  // as the chunks' headers name the sender

    // An older head picture of the peer goes; its personal picture stays.
    std::filesystem::create_directories(HeadPhotoFolder(folder));
    // A photo's file name is one digit for its purpose, the 12 characters of the identity and a
    // count in 8 hex digits: here 0, AABBCCDDEE01 and 00000010.
    const std::string older = HeadPhotoFolder(folder) + "/0AABBCCDDEE0100000010.bmp";
    // Purpose 2 files it as a personal picture, with the count 0x10 that is looked up again
    // further down.
    StoreHeadPhoto(folder, bmp.data(), bmp.size(), 2, "AABBCCDDEE01", 0x10);
    { std::FILE* f = std::fopen(older.c_str(), "w"); std::fclose(f); }

    PictureChunkHeader header = WholeHeadPicture(1, lzw.size(), kPictureCompressedBitmap, kPictureLzwCompressed);
    Chunk(header, lzw);
    EXPECT_TRUE(AcksSent().empty());  // head pictures are sent once, unacknowledged
    std::string path;
    // The count in the file's name is the size as sent, here the compressed one, although the file
    // itself holds the larger restored bitmap.
    EXPECT_EQ(FindHeadPhotoFile(folder, kHeadPictureDigit, "AABBCCDDEE01", &path), lzw.size());
    EXPECT_FALSE(std::filesystem::exists(older));
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::string stored;
    ASSERT_TRUE(ReadWholeFile(path, stored));
    EXPECT_TRUE(stored == std::string(bmp.begin(), bmp.end()));  // the restored .bmp file
    EXPECT_EQ(engine->headPhotosShown, std::vector<BuddyRecord*>{peer});
    EXPECT_EQ(FindHeadPhotoFile(folder, kPersonalPictureDigit, "AABBCCDDEE01", nullptr), 0x10u);

    // A personal picture sent raw: its id becomes the record's count and the chat window repaints.
    header.compression = kPictureNotCompressed;
    header.purpose = kPictureForPersonal;
    // The header is used again, so both sizes must now give the uncompressed length; the old ones
    // would describe the LZW data.
    header.totalSize = header.chunkLength = static_cast<int>(bmp.size());
    Chunk(header, std::string(bmp.begin(), bmp.end()));
    EXPECT_EQ(peer->personalPictureLength, static_cast<LONG>(bmp.size()));
    EXPECT_EQ(engine->chat.refreshed, std::vector<const BuddyRecord*>{peer});
    // The new personal picture is now the one found, with its own length as the count in place of
    // 0x10.
    EXPECT_EQ(FindHeadPhotoFile(folder, kPersonalPictureDigit, "AABBCCDDEE01", nullptr), bmp.size());
}

// Follows one host that keeps changing its announced identity, and checks that neither the number
// of photos nor the photo of a marked buddy can be changed that way.
TEST_F(PictureTransferTest, HeadPhotosAreBoundedAndKeptOnlyUnderTheIdentityListedAtTheirPlace)
{
    // One address keeps at most 3 photos; a quarter of the 8 in all is kept for marked hosts.
    HeadPhotoBounds bounds;
    // The test sends from one address, so the limit of 3 is the one reached; the total of 8 is
    // not.
    bounds.bounds.files = {.perAddress = 3, .strangers = 0, .inAll = 8, .forMarked = 2, .oldestGivesWay = true};
    MakeReceiver(PictureReceiveLimits{}, ReceivedPictureLimits{}, bounds);
    const std::string folder = settings.SYSWORKDIR_STR;
    const std::string buddy = "00E04C0000B1";
    BuddyRecord* peer = engine->Hosts().GetAt(0);
    ASSERT_NE(peer, nullptr);
    const std::string photo(300, 'p');
    DWORD id = 0x100;
    // Builds the packet itself instead of using Chunk because it also sets the identity that the
    // chunk claims. Each call takes a new picture id.
    auto sendPhoto = [&](const char* chunkIdentity) {
        const PictureChunkHeader header =
            WholeHeadPicture(++id, photo.size(), kPictureUncompressedData, kPictureNotCompressed);
        MsgPacket packet = PacketFrom("peer", "PEERHOST", kSender, kCommandPictureChunkAttached,
                                      FormatPictureChunkHeader(header).c_str());
        std::strcpy(packet.macText, chunkIdentity);
        packet.bodyLength += 1;
        std::memcpy(packet.data + packet.bodyLength, photo.data(), photo.size());
        packet.extensionLength = static_cast<LONG>(photo.size());
        receiver->OnRecvPictureData(&packet);
    };
    // Lists the whole photo folder, so photos under every identity count, not just those a lookup
    // would find.
    auto photos = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(HeadPhotoFolder(folder)))
            names.push_back(entry.path().filename().string());
        return names;
    };

    // The chunk names the buddy's identity: the photo is kept under the one listed at its place.
    std::strcpy(peer->identity, "AABBCCDDEE07");
    sendPhoto(buddy.c_str());
    // Nothing is stored under the identity named in the chunk; what counts is the one in the host
    // list for the sender's address.
    EXPECT_EQ(FindHeadPhotoFile(folder, kHeadPictureDigit, buddy, nullptr), 0u);
    EXPECT_EQ(FindHeadPhotoFile(folder, kHeadPictureDigit, "AABBCCDDEE07", nullptr), photo.size());

    // The host announces new identities one after the other: its address keeps its 3 newest photos.
    for (int i = 0; i < 20; ++i) {
        char identity[16];
        // Four hex digits of the counter make each identity new; the last, with i = 19, is
        // AABBCCDD0013.
        std::snprintf(identity, sizeof identity, "AABBCCDD%04X", i);
        std::strcpy(peer->identity, identity);
        sendPhoto(buddy.c_str());
    }
    // 21 photos have been sent from this address by now, and the last one is among the three kept.
    EXPECT_EQ(photos().size(), 3u);
    EXPECT_EQ(FindHeadPhotoFile(folder, kHeadPictureDigit, "AABBCCDD0013", nullptr), photo.size());

    // Announcing an identity the user marked at another place, it keeps no photo for it.
    settings.memoNickNames[buddy] = "老王";
    HostId elsewhere;
    elsewhere.address = inet_addr("198.18.0.9");
    elsewhere.port = htons(2425);
    MarkHostAt(elsewhere, buddy, settings);
    std::strcpy(peer->identity, buddy.c_str());
    sendPhoto(buddy.c_str());
    EXPECT_EQ(FindHeadPhotoFile(folder, kHeadPictureDigit, buddy, nullptr), 0u);
    // The refused photo also pushed out none of the three that were there.
    EXPECT_EQ(photos().size(), 3u);
}

// Checks which identities may become part of a file name, and which files in the folder are then
// recognised as photos.
TEST(HeadPhotoFiles, OnlyAPlainTwelveCharacterIdentityNamesAFile)
{
    const std::string folder = FreshTestFolder();
    const BYTE data[] = {'B', 'M', 1, 2};
    struct Case {
        const char* identity;
        bool stored;
    };
    // Blanks after the twelve characters do no harm. Eleven characters are refused, and so are
    // slashes and dots, which could lead the path out of the photo folder.
    for (const Case& c : {Case{"00E04C112233  ", true}, Case{"198018000007", true}, Case{"00E04C11223", false},
                          Case{"../../x/abcde", false}, Case{"00E04C11/233", false}, Case{"00E04C11.233", false}}) {
        SCOPED_TRACE(c.identity);
        EXPECT_EQ(StoreHeadPhoto(folder, data, sizeof data, 1, c.identity, 0x1388) != 0, c.stored);
        std::string path;
        // A lookup returns the count from the file's name, 0x1388, or 0 if there is no photo,
        // which is why a count of 0 cannot be stored.
        EXPECT_EQ(FindHeadPhotoFile(folder, kHeadPictureDigit, c.identity, &path), c.stored ? 0x1388u : 0u);
        if (c.stored) {
            EXPECT_EQ(path, HeadPhotoFolder(folder) + "/0" + HeadPhotoKey(c.identity) + "00001388.bmp");
        }
    }
    EXPECT_FALSE(StoreHeadPhoto(folder, data, sizeof data, 1, "00E04C112233", 0));  // no count
    EXPECT_FALSE(StoreHeadPhoto(folder, data, sizeof data, 3, "00E04C112233", 5));  // no such purpose
    // A file whose title is not 21 characters long is not a head photo; nor is a folder.
    const std::string photos = HeadPhotoFolder(folder);
    // The folder's name is a perfect photo name with the count 7, so the lookup must see that it
    // is no file. The file below has four digits for its count, which makes a title of 17
    // characters.
    std::filesystem::create_directories(photos + "/1AAAAAAAAAAAA00000007.bmp");
    { std::FILE* f = std::fopen((photos + "/0BBBBBBBBBBBB0007.bmp").c_str(), "w"); std::fclose(f); }
    EXPECT_EQ(FindHeadPhotoFile(folder, kPersonalPictureDigit, "AAAAAAAAAAAA", nullptr), 0u);
    EXPECT_EQ(FindHeadPhotoFile(folder, kHeadPictureDigit, "BBBBBBBBBBBB", nullptr), 0u);
}
