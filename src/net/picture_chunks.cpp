/*
 * Turns picture chunk headers and acknowledgements into text and back, and sends the chunks of an
 * outgoing picture. SetData fixes the chunk size and count by which SendPicturePass cuts the data,
 * so it has to run before the first pass. A pass only reads the job and skips chunks marked in
 * acked, so repeated passes resend just the rest.
 */
#include "net/picture_chunks.h"

#include "common/settings.h"
#include "net/buddy_record.h"
#include "net/message_commands.h"
#include "net/msg_manager.h"
#include "platform/clock.h"
#include "platform/last_error.h"
#include "platform/sockets.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

constexpr int kFieldCount = 10;

// Empty pieces are kept so that every field stays at its position: "a||b" gives three pieces, and
// an empty body gives one empty piece.
std::vector<std::string> Pieces(std::string_view body)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = body.find('|', start);
        std::string piece(body.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        const std::size_t first = piece.find_first_not_of(" \t\r\n");
        const std::size_t last = piece.find_last_not_of(" \t\r\n");
        pieces.push_back(first == std::string::npos ? std::string() : piece.substr(first, last - first + 1));
        if (bar == std::string_view::npos) return pieces;
        start = bar + 1;
    }
}

std::string_view UpToHash(std::string_view body)
{
    const std::size_t hash = body.find('#');
    return hash == std::string_view::npos ? body : body.substr(0, hash);
}

// Reading stops at the first character that is no hex digit; text without a number gives 0 rather
// than an error.
DWORD Hex(const std::string& text)
{
    return static_cast<DWORD>(std::strtoul(text.c_str(), nullptr, 16));
}

int Decimal(const std::string& text)
{
    return std::atoi(text.c_str());
}

}  // namespace

std::string FormatPictureChunkHeader(const PictureChunkHeader& h)
{
    // The longest text fits: 122 characters of numbers even with a 64-bit long, nine bars, the
    // hash and the terminator make 133.
    char text[160];
    std::snprintf(text, sizeof text, "%08x|%ld|%ld|%d|%d|%d|%d|%d|%d|%08x#", static_cast<unsigned>(h.pictureId),
                  static_cast<long>(h.totalSize), h.offset, h.chunkCount, h.chunkNo, h.chunkLength, h.sourceKind,
                  h.compression, h.purpose, static_cast<unsigned>(h.groupId));
    return text;
}

BOOL ParsePictureChunkHeader(std::string_view body, PictureChunkHeader* header)
{
    const std::vector<std::string> pieces = Pieces(UpToHash(body));
    if (pieces.size() < kFieldCount) return FALSE;
    header->pictureId = Hex(pieces[0]);
    header->totalSize = static_cast<DWORD>(std::strtoul(pieces[1].c_str(), nullptr, 10));
    header->offset = std::atol(pieces[2].c_str());
    header->chunkCount = Decimal(pieces[3]);
    header->chunkNo = Decimal(pieces[4]);
    header->chunkLength = Decimal(pieces[5]);
    header->sourceKind = Decimal(pieces[6]);
    header->compression = Decimal(pieces[7]);
    header->purpose = Decimal(pieces[8]);
    header->groupId = Hex(pieces[9]);
    return TRUE;
}

std::string FormatPictureAck(DWORD pictureId, int chunkNo)
{
    char text[40];
    std::snprintf(text, sizeof text, "%08x|%d#", static_cast<unsigned>(pictureId), chunkNo);
    return text;
}

// The closing hash needs no cutting here: "0000002a|7#" splits into "0000002a" and "7#", and
// Decimal stops at the hash and gives 7.
BOOL ParsePictureAck(std::string_view body, DWORD* pictureId, int* chunkNo)
{
    const std::vector<std::string> pieces = Pieces(body);
    if (pieces.size() != 2) return FALSE;
    *pictureId = Hex(pieces[0]);
    *chunkNo = Decimal(pieces[1]);
    return TRUE;
}

int PictureChunkSize(int setting)
{
    // For example, 100 falls back to 512, 1024 stays as it is, and 65536 passes the range test but
    // is then cut to 15360.
    const int size = setting >= 128 && setting <= 65536 ? setting : 512;
    return std::min(size, kMaxPictureChunk);
}

void PictureSendJob::SetData(std::vector<BYTE> bytes, const CSettings* settings)
{
    data = std::move(bytes);
    if (settings != nullptr) {
        chunkSize = PictureChunkSize(settings->BmpUdpSendSize);
        maxTries = settings->BmpUdpTrys >= 0 && settings->BmpUdpTrys <= 15 ? settings->BmpUdpTrys : 10;
    }
    const std::size_t total = data.size();
    // Rounds up so that a partial last chunk counts: 1025 bytes at 512 give (1025 + 511) / 512 = 3
    // chunks. Empty data gives 0, and a pass then sends nothing.
    chunkCount = static_cast<int>((total + chunkSize - 1) / chunkSize);
    inUse = 1;
    startTick = GetTickCount();
}

int SendPicturePass(CMsgManager& manager, const PictureSendJob& job, const std::vector<const HostId*>& recipients)
{
    int sent = 0;
    const long total = static_cast<long>(job.data.size());
    for (int number = 1; number <= job.chunkCount; ++number) {
        // Chunk numbers start at 1 but acked is indexed from 0. The bound comes first because
        // acked has no entry past kMaxPictureChunks.
        if (number <= kMaxPictureChunks && job.acked[number - 1]) continue;
        PictureChunkHeader header;
        header.pictureId = job.pictureId;
        header.totalSize = static_cast<DWORD>(total);
        header.offset = static_cast<long>(number - 1) * job.chunkSize;
        header.chunkCount = job.chunkCount;
        header.chunkNo = number;
        // The last chunk carries only what remains: of 1025 bytes at 512, chunk 3 starts at 1024
        // and holds 1 byte.
        header.chunkLength = static_cast<int>(std::min<long>(job.chunkSize, total - header.offset));
        header.sourceKind = job.sourceKind;
        header.compression = job.compression;
        header.purpose = job.purpose;
        header.groupId = job.groupId;
        const std::string body = FormatPictureChunkHeader(header);
        BOOL delivered = FALSE;
        for (const HostId* recipient : recipients)
            delivered = manager.SendTo(recipient, kCommandPictureChunkAttached, body.c_str(),
                                       reinterpret_cast<const char*>(job.data.data() + header.offset),
                                       header.chunkLength, 0);
        if (delivered) {
            ++sent;
            continue;
        }
        // The error is read right after the failed send, before another socket call can replace
        // it. Chunks not reached because of the break stay unmarked for a later pass.
        if (WSAGetLastError() == WSAEWOULDBLOCK) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return sent;
}
