/*
 * Moves a single record out on loan and back; a record returned while another is already kept is
 * simply freed.
 */
#include "net/engine/received_packet_records.h"

#include <utility>

std::unique_ptr<MsgPacket> ReceivedPacketRecords::Take()
{
    if (m_kept != nullptr) return std::move(m_kept);
    return std::make_unique<MsgPacket>();
}

void ReceivedPacketRecords::Give(std::unique_ptr<MsgPacket> record)
{
    if (record == nullptr || m_kept != nullptr) return;
    ClearParsedRecord(record.get());
    m_kept = std::move(record);
}
