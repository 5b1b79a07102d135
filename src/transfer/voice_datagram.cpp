/*
 * Converts a voice block to and from its 76 wire bytes, handling the number byte by byte so that
 * the host's own byte order plays no part.
 */
#include "transfer/voice_datagram.h"

#include <algorithm>

std::array<BYTE, kVoiceDatagramBytes> PackVoiceDatagram(const VoiceDatagram& datagram)
{
    std::array<BYTE, kVoiceDatagramBytes> bytes{};
    // 0x01020304 is written as 04 03 02 01; bytes 4 to 15 keep their zeros.
    for (int i = 0; i < 4; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<BYTE>(datagram.sequence >> (8 * i));
    std::copy(datagram.payload.begin(), datagram.payload.end(), bytes.begin() + kVoiceHeaderBytes);
    return bytes;
}

std::optional<VoiceDatagram> ParseVoiceDatagram(const BYTE* data, int length)
{
    if (data == nullptr || length != kVoiceDatagramBytes) return std::nullopt;
    VoiceDatagram datagram;
    for (int i = 3; i >= 0; --i) datagram.sequence = datagram.sequence << 8 | data[i];
    // The bytes between the number and the payload are skipped unread.
    std::copy(data + kVoiceHeaderBytes, data + kVoiceDatagramBytes, datagram.payload.begin());
    return datagram;
}
