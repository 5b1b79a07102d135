// Feeds arbitrary bytes to the datagram parser as one received datagram, then runs the line-end
// conversions over the parsed body.
#include "net/line_ends.h"
#include "net/packet.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The receiver never hands over more than kMaxDatagram bytes, NUL-terminated.
    auto buffer = std::make_unique<RecvBuffer>();
    buffer->count = static_cast<int>(std::min<std::size_t>(size, kMaxDatagram));
    std::memcpy(buffer->data, data, static_cast<std::size_t>(buffer->count));
    buffer->data[buffer->count] = '\0';

    auto packet = std::make_unique<MsgPacket>();
    const std::string_view body = DatagramBodyText(*buffer);
    if (body.data() != nullptr && (body.data() < buffer->data || body.data() + body.size() > buffer->data + buffer->count))
        __builtin_trap();
    if (!ParseDatagram(*buffer, packet.get())) return 0;
    if (packet->bodyLength < 0 || packet->bodyLength > kMaxPacketSize ||
        packet->bodyLength + packet->extensionLength > kMaxPacketSize)
        __builtin_trap();

    auto text = std::make_unique<char[]>(kMaxPacketSize);
    std::memcpy(text.get(), packet->data, kMaxPacketSize);
    text[kMaxPacketSize - 1] = '\0';
    StripCarriageReturns(text.get(), text.get(), kMaxPacketSize);
    ExpandLineFeeds(text.get(), text.get(), kMaxPacketSize);
    return 0;
}
