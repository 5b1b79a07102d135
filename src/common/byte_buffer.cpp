/*
 * Holds bytes in one heap block that grows and shrinks with realloc. Data enters through Append,
 * which MoveFrom and ReceiveFrom also use, and leaves through Consume or, without being removed,
 * through Read and SendTo. Append signals failure only by returning the old length, so its callers
 * compare lengths before and after. The read position is separate from the front of the buffer,
 * and Consume does not adjust it.
 */
#include "common/byte_buffer.h"

#include "platform/async_socket.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr DWORD kGrowthStep = 1024;
constexpr DWORD kSocketPiece = 1024;
// A buffer that once carried a large transfer gives its memory back down to this size.
constexpr DWORD kShrinkAbove = 0x80000;
constexpr DWORD kShrunkCapacity = 0x40000;

}  // namespace

CByteBuffer::~CByteBuffer()
{
    std::free(m_data);
}

bool CByteBuffer::Reallocate(DWORD capacity)
{
    void* block = std::realloc(m_data, capacity);
    // A failed realloc leaves the old block alone, so m_data and m_capacity stay valid and must
    // not change before this test.
    if (block == nullptr) return false;
    m_data = static_cast<BYTE*>(block);
    m_capacity = capacity;
    return true;
}

DWORD CByteBuffer::Append(const void* bytes, DWORD count)
{
    // 64 bits keep the sum of two DWORD lengths from wrapping to a small number.
    const std::uint64_t needed = std::uint64_t(m_length) + count;
    if (needed > m_capacity) {
        // Growing by half at least keeps a buffer filled piece by piece linear, not quadratic.
        const auto rounded = [](std::uint64_t bytes) { return (bytes + kGrowthStep - 1) / kGrowthStep * kGrowthStep; };
        // With capacity 1024, length 1000 and count 100, needed is 1100, half more is 1536, and
        // rounding gives 2048.
        std::uint64_t capacity = rounded(std::max<std::uint64_t>(needed, m_capacity + m_capacity / 2));
        // Near the 32-bit limit the extra half is given up before the append is refused.
        if (capacity > 0xFFFFFFFFu) capacity = rounded(needed);
        if (capacity > 0xFFFFFFFFu || !Reallocate(DWORD(capacity))) return m_length;
    } else if (m_capacity > kShrinkAbove && needed < kShrunkCapacity) {
        Reallocate(kShrunkCapacity);  // when shrinking fails the larger block simply stays
    }
    if (count > 0) std::memcpy(m_data + m_length, bytes, count);
    m_length = DWORD(needed);
    return m_length;
}

void CByteBuffer::Consume(DWORD count)
{
    // A count above the length is ignored, not cut down to it.
    if (count == 0 || count > m_length) return;
    std::memmove(m_data, m_data + count, m_length - count);
    m_length -= count;
}

DWORD CByteBuffer::MoveFrom(CByteBuffer& source, DWORD count)
{
    const DWORD moving = std::min(count, source.m_length);
    if (moving == 0) return 0;
    const DWORD before = m_length;
    // moving is above 0 here, so an unchanged length can only mean failure. Consuming after the
    // append keeps the bytes in source in that case.
    if (Append(source.m_data, moving) == before) return 0;
    source.Consume(moving);
    return moving;
}

DWORD CByteBuffer::Read(void* output, DWORD count)
{
    if (m_readPosition >= m_length) return 0;
    const DWORD reading = std::min(count, m_length - m_readPosition);
    std::memcpy(output, m_data + m_readPosition, reading);
    m_readPosition += reading;
    return reading;
}

BOOL CByteBuffer::ReceiveFrom(CAsyncSocket& socket)
{
    try {
        BYTE piece[kSocketPiece];
        for (;;) {
            const int received = socket.Receive(piece, sizeof piece, 0);
            if (received < 1) return TRUE;
            const DWORD before = m_length;
            // Bytes from earlier pieces stay in the buffer when this fails.
            if (Append(piece, DWORD(received)) == before) return FALSE;
        }
    } catch (...) {
        // A socket object that reports its failures by exceptions ends the transfer the same way.
        return FALSE;
    }
}

BOOL CByteBuffer::SendTo(CAsyncSocket& socket) const
{
    try {
        DWORD offset = 0;
        while (offset < m_length) {
            const int piece = int(std::min(kSocketPiece, m_length - offset));
            const int sent = socket.Send(m_data + offset, piece, 0);
            if (sent < 1) return FALSE;
            // The socket may take less than offered, so the next piece starts after what it
            // accepted. On a later failure the earlier bytes are already sent.
            offset += DWORD(sent);
        }
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}
