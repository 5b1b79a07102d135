#pragma once
// The voice datagram on UDP port 2427: a sequence number (little-endian, counted from 1 for the whole
// run of the sender), twelve zero bytes, then one 60 ms block as six 10-byte G.729 Annex A frames.
#include "platform/win_types.h"

#include <array>
#include <cstdint>
#include <optional>

constexpr DWORD kVoicePort = 2427;
constexpr int kVoicePayloadBytes = 60;
constexpr int kVoiceHeaderBytes = 16;
constexpr int kVoiceDatagramBytes = kVoiceHeaderBytes + kVoicePayloadBytes;

struct VoiceDatagram {
    DWORD sequence = 0;
    std::array<BYTE, kVoicePayloadBytes> payload{};
};

std::array<BYTE, kVoiceDatagramBytes> PackVoiceDatagram(const VoiceDatagram& datagram);
// Nothing unless the bytes are one whole voice datagram.
std::optional<VoiceDatagram> ParseVoiceDatagram(const BYTE* data, int length);
