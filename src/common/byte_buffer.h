#pragma once
// A growable byte array: appended at the end, consumed from the front or read through a read
// position, and moved to and from a connected socket in pieces of 1024 bytes.
#include "platform/win_types.h"

class CAsyncSocket;

class CByteBuffer {
public:
    // MoveFrom's count that means "everything".
    static constexpr DWORD kAll = 0xFFFFFFFFu;

    CByteBuffer() = default;
    virtual ~CByteBuffer();
    CByteBuffer(const CByteBuffer&) = delete;
    CByteBuffer& operator=(const CByteBuffer&) = delete;

    // Returns the new length; when the memory cannot be had, the buffer is unchanged and the old
    // length is returned.
    DWORD Append(const void* bytes, DWORD count);
    // Removes count bytes from the front; nothing when count is 0 or above the length.
    void Consume(DWORD count);
    // Appends the first count bytes of source (all with kAll) and consumes them there.
    DWORD MoveFrom(CByteBuffer& source, DWORD count);
    // Copies up to count bytes from the read position and advances it.
    DWORD Read(void* output, DWORD count);

    // Appends everything the socket delivers until it reports close, error or no more data.
    // FALSE when the socket raised an exception or the memory ran out.
    BOOL ReceiveFrom(CAsyncSocket& socket);
    // TRUE when the socket accepted every byte; the buffer is not changed.
    BOOL SendTo(CAsyncSocket& socket) const;

    const BYTE* GetData() const { return m_data; }
    DWORD GetLength() const { return m_length; }
    DWORD GetCapacity() const { return m_capacity; }
    DWORD GetReadPosition() const { return m_readPosition; }
    void SetReadPosition(DWORD position) { m_readPosition = position; }

private:
    bool Reallocate(DWORD capacity);

    BYTE* m_data = nullptr;
    DWORD m_length = 0;
    DWORD m_capacity = 0;
    DWORD m_readPosition = 0;
};
