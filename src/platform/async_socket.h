#pragma once
// A socket object over a descriptor, read and written through overridable calls so that holders of
// a socket (buffers, transfer code) can be given a stand-in.

class CAsyncSocket {
public:
    CAsyncSocket() = default;
    virtual ~CAsyncSocket();  // closes an attached descriptor
    CAsyncSocket(const CAsyncSocket&) = delete;
    CAsyncSocket& operator=(const CAsyncSocket&) = delete;

    // Takes ownership of an open descriptor; fails when one is already attached or it is negative.
    bool Attach(int descriptor);
    // Gives the descriptor back without closing it; -1 when none is attached.
    int Detach();
    void Close();

    // Bytes received, 0 when the peer closed the connection, -1 on an error (or no data yet on a
    // non-blocking descriptor).
    virtual int Receive(void* buffer, int length, int flags = 0);
    // Bytes accepted, -1 on an error. A closed peer gives -1, never a signal.
    virtual int Send(const void* buffer, int length, int flags = 0);

private:
    int m_hSocket = -1;
};
