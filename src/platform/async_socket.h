#pragma once
// A socket object over a descriptor, read and written through overridable calls so that holders of
// a socket (buffers, transfer code) can be given a stand-in. A socket object made with Create reports
// its network events to its own handlers on the creating thread.

class CAsyncSocket {
public:
    CAsyncSocket() = default;
    virtual ~CAsyncSocket();  // closes an attached descriptor
    CAsyncSocket(const CAsyncSocket&) = delete;
    CAsyncSocket& operator=(const CAsyncSocket&) = delete;

    // Takes ownership of an open descriptor; fails when one is already attached or it is negative.
    bool Attach(int descriptor);
    // Gives the descriptor back without closing it (and without its events); -1 when none is attached.
    int Detach();
    void Close();

    // Opens an IPv4 socket of that type, non-blocking, bound to the dotted address (any interface when
    // null or empty) and to port, which is taken as a plain port number and put into network order,
    // and watches it for the events (FD_ACCEPT). FALSE when a socket is attached or a step fails.
    bool Create(unsigned int port, int type, long events, const char* address);
    bool Listen(int backlog);
    int GetSocketHandle() const { return m_hSocket; }

    // Bytes received, 0 when the peer closed the connection, -1 on an error (or no data yet on a
    // non-blocking descriptor).
    virtual int Receive(void* buffer, int length, int flags = 0);
    // Bytes accepted, -1 on an error. A closed peer gives -1, never a signal.
    virtual int Send(const void* buffer, int length, int flags = 0);

protected:
    // A connection waits on a listening socket made with Create for FD_ACCEPT; errorCode is 0 or the
    // reason the event failed. The event is watched again after the handler returns.
    virtual void OnAccept(int errorCode);

private:
    int m_hSocket = -1;
};
