#pragma once
// Pictures travel apart from the message that names them, in numbered chunks of one datagram each
// (command 0xc0 with the raw-extension bit): the body is the chunk header
// "%08x|%ld|%d|%d|%d|%d|%d|%d|%d|%08x#" and the extension the chunk's bytes. A chat picture's chunks
// are acknowledged with "%08x|%d#" (command 0xc1).
#include "net/message_commands.h"
#include "net/packet.h"
#include "platform/win_types.h"

#include <string>
#include <string_view>
#include <vector>

class CMsgManager;
class CSettings;
struct HostId;

enum PictureSourceKind : int { kPictureCompressedBitmap = 0, kPictureUncompressedData = 1, kPictureFile = 2 };
enum PictureCompression : int { kPictureNotCompressed = 0, kPictureLzwCompressed = 1, kPictureJpegCompressed = 2 };
enum PicturePurpose : int { kPictureForChat = 0, kPictureForHead = 1, kPictureForPersonal = 2 };

// A chunk as sent: its bytes are the datagram's raw extension.
constexpr DWORD kCommandPictureChunkAttached = IPMSG_FILEATTACHOPT | kCommandPictureChunk;
// Chunks beyond this number are never acknowledged nor taken by a receiver.
constexpr int kMaxPictureChunks = 8000;
// The most bytes one chunk carries, so that a chunk with its headers always fits one datagram.
constexpr int kMaxPictureChunk = 15 * 1024;

struct PictureChunkHeader {
    DWORD pictureId = 0;
    DWORD totalSize = 0;
    long offset = 0;
    int chunkCount = 0;
    int chunkNo = 0;
    int chunkLength = 0;
    int sourceKind = kPictureUncompressedData;
    int compression = kPictureLzwCompressed;
    int purpose = kPictureForChat;
    DWORD groupId = 0;
};

std::string FormatPictureChunkHeader(const PictureChunkHeader& header);
// Reads the body up to its first "#": at least ten "|"-separated pieces (more are ignored); FALSE
// otherwise.
BOOL ParsePictureChunkHeader(std::string_view body, PictureChunkHeader* header);
std::string FormatPictureAck(DWORD pictureId, int chunkNo);
// Exactly two pieces: the picture id (hex) and the chunk number.
BOOL ParsePictureAck(std::string_view body, DWORD* pictureId, int* chunkNo);

// The chunk size of pictures for a BmpUdpSendSize setting: the setting from 128 to 65536, else 512,
// and never more than one datagram holds.
int PictureChunkSize(int setting);

// One outgoing picture: its data, how it is cut, and which chunks were acknowledged.
struct PictureSendJob {
    DWORD pictureId = 0;
    int purpose = kPictureForChat;
    int sourceKind = kPictureUncompressedData;
    int compression = kPictureLzwCompressed;
    int inUse = 0;
    std::vector<BYTE> data;
    int chunkSize = 512;
    int chunkCount = 0;
    int maxTries = 10;
    int passes = 0;
    DWORD startTick = 0;
    int resendPeriod = 5000;
    int ackedCount = 0;
    DWORD groupId = 0;
    std::vector<BYTE> acked = std::vector<BYTE>(kMaxPictureChunks, 0);

    // Takes the data and cuts it by the settings' chunk size and resend passes (validated; without
    // settings 512 bytes and 10 passes).
    void SetData(std::vector<BYTE> bytes, const CSettings* settings);
};

// What a sender asks of the input box that holds a message's pictures.
class PictureSource {
public:
    virtual ~PictureSource() = default;
    // Fills the job with the picture of that id ready to send (its data, source kind and
    // compression); FALSE skips the picture.
    virtual BOOL PreparePicture(DWORD pictureId, PictureSendJob& job) = 0;
    // The job's pass has been sent; what was kept for it can go.
    virtual void PictureSent(const PictureSendJob& /*job*/) {}
};

// One pass over the chunks not yet acknowledged, each to every recipient in turn; the last send of
// a chunk judges it: a full socket ends the pass, another failure costs a 2 ms pause. The number of
// chunks handed to the network.
int SendPicturePass(CMsgManager& manager, const PictureSendJob& job, const std::vector<const HostId*>& recipients);
