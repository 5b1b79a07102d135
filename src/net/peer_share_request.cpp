/*
 * Sets the chat's request and clears its password before sending, so that an answer cannot meet
 * the old state.
 */
#include "net/peer_share_request.h"

#include "net/chat_endpoint.h"
#include "net/message_commands.h"
#include "net/msg_manager.h"

void RequestPeerShareList(CMsgManager& manager, ChatEndpoint& chat, const HostId& peer)
{
    chat.SetShareRequest(kCommandGetShareList);
    chat.SetSharePassword({});
    manager.SendToAddr(peer.address, peer.port, kCommandGetShareList, "", nullptr, 0, 0);
}
