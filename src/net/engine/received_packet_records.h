#pragma once
// The records that received datagrams are parsed into. A record is 16 KB; clearing a new one for every
// datagram cost more than parsing it, so one cleared record is kept and, after each datagram, only
// what parsing wrote is cleared again. A datagram handled while another one's handler still runs (a
// nested message loop) gets a record of its own.
#include "net/packet.h"

#include <memory>

class ReceivedPacketRecords {
public:
    // A cleared record: the kept one, or a new one while the kept one is in use.
    std::unique_ptr<MsgPacket> Take();
    // Clears what parsing wrote into record and keeps it for the next datagram.
    void Give(std::unique_ptr<MsgPacket> record);

private:
    std::unique_ptr<MsgPacket> m_kept;
};
