#pragma once
// The small object that chat windows are handed with the settings pointer; they call it after
// deciphering a received message.
class CSettings;
struct MsgPacket;

class MessageHook {
public:
    explicit MessageHook(CSettings* settings) : m_pSettings(settings) {}

    // Does nothing; always 1.
    int OnMessage(const MsgPacket* message, int a, int b);

    CSettings* m_pSettings;
};
