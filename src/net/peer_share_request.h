#pragma once
// The browsing side's request for a peer's shares, which the chat with the peer makes.
class CMsgManager;
class ChatEndpoint;
struct HostId;

// The user asks for the peer's shares from the chat with it: the chat's request becomes the listing
// request (which a password question then needs), the password it kept is forgotten, and 0x90 goes to
// the peer. The chat resends it while that request stays.
void RequestPeerShareList(CMsgManager& manager, ChatEndpoint& chat, const HostId& peer);
