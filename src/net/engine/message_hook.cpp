/*
 * Gives the hook a body that ignores its arguments and settings.
 */
#include "net/engine/message_hook.h"

int MessageHook::OnMessage(const MsgPacket*, int, int)
{
    return 1;
}
