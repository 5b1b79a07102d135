#pragma once
// Asynchronous selection: the network events of a socket become messages posted to a window, with
// the socket in wParam and the event (low word) and its error code (high word) in lParam, as
// WSAAsyncSelect has them. Events are watched on the calling thread, which must be the window's.
//
// Each event is reported once and watched again only after the posted message has been handled, so
// a handler that takes one datagram per message gets one message per waiting datagram, never a flood.
// A datagram socket's message is sent rather than posted (the window handles it before the next
// event), which keeps that promise without a queued pass per datagram.
#include "platform/sockets.h"
#include "platform/win_types.h"

#include <functional>

constexpr long FD_READ = 0x01;
constexpr long FD_ACCEPT = 0x08;
constexpr long FD_CONNECT = 0x10;
constexpr long FD_CLOSE = 0x20;

constexpr WORD WSAGETSELECTEVENT(LPARAM lParam)
{
    return static_cast<WORD>(lParam & 0xFFFF);
}
constexpr WORD WSAGETSELECTERROR(LPARAM lParam)
{
    return static_cast<WORD>((lParam >> 16) & 0xFFFF);
}
constexpr LPARAM WSAMAKESELECTREPLY(int event, int error)
{
    return static_cast<LPARAM>((event & 0xFFFF) | ((error & 0xFFFF) << 16));
}

// Replaces the socket's selection by these events (FD_READ, FD_ACCEPT, FD_CONNECT, FD_CLOSE) posted
// to window as message, and makes the socket non-blocking; events 0 cancels the selection. 0 on
// success, SOCKET_ERROR for a bad socket or window.
int WSAAsyncSelect(SOCKET socket, HWND window, UINT message, long events);

// The same events handed to a function on the calling thread instead of a window; an empty function
// or events 0 cancels. Used by socket objects that handle their own events.
int SelectSocketEvents(SOCKET socket, long events, std::function<void(long event, int error)> report);
