#pragma once
// What the game dialog and its opponent selection ask of the LAN side of the plug-in: every message
// goes to one address through the program's data channel.
#include <QString>

class GameLanLink {
public:
    virtual ~GameLanLink() = default;
    virtual void SendMove(const QString& to, int cell) = 0;
    virtual void SendSysInfo(const QString& to, const QString& text, int type, int command) = 0;
    virtual void SendChat(const QString& to, const QString& text) = 0;
    // Asks every user the program knows whether it has the game; each that has it is listed.
    virtual void ProbeAllUsers() = 0;
    virtual void Invite(const QString& to) = 0;
};
