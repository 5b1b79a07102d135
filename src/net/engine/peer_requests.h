#pragma once
// The small requests between two of the program's own that the engine answers or applies itself: the
// personal text, the head and personal pictures (sent back as a burst of chunks), and a copy of the
// program, which the requester's chat window offers as a file.
#include "net/picture_chunks.h"
#include "net/request_rate.h"
#include "platform/win_types.h"

class CMsgEngine;
struct BuddyRecord;
struct MsgPacket;

class PeerRequests {
public:
    explicit PeerRequests(CMsgEngine& engine) : m_engine(engine) {}

    // Commands 0x77, 0x78, 0x7b, 0x7d, 0xc3 and 0xc4.
    void OnRequest(const MsgPacket* packet);

private:
    void OnPersonalText(const MsgPacket& packet);
    void OnProgramRequest(const MsgPacket& packet, bool forLibrary);
    void SendPicture(const MsgPacket& packet, int purpose);

    BuddyRecord* Sender(const MsgPacket& packet) const;

    CMsgEngine& m_engine;
    // Each offer of the program puts a file of megabytes on the wire and may make a hidden chat window:
    // one a minute per requesting host, and a few a minute from all hosts together.
    RequestRate m_programRate{1, 60000, 256};
    RequestRate m_programRateOverall{kProgramOffersPerMinute, 60000, 1};

public:
    static constexpr int kProgramOffersPerMinute = 10;
};
