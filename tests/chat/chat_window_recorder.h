#pragma once
// A chat window that records what the engine hands it, registered with the application for the
// buddy at the packet's address so that the engine finds it.
#include "app/messenger_app.h"
#include "chat/chat_dlg.h"
#include "net/engine/msg_engine_class.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class RecordingChat : public CChatDlg {
public:
    BOOL ShowRecvMessage(const MsgPacket* packet, BOOL blockSpam, BOOL showTip) override
    {
        shown.push_back({packet->command, blockSpam, showTip});
        return acceptMessages;
    }
    BOOL ShowAndActivate(BOOL) override
    {
        ++activations;
        return 1;
    }
    void AddNoticeLine(const std::string& text, BOOL show, COLORREF colour) override
    {
        lines.push_back(text);
        EXPECT_FALSE(show);
        EXPECT_EQ(colour, kNoticeLineColor);
    }

    void ShowPeerTyping(const BuddyRecord* sender, BOOL drawing) override
    {
        typing.push_back({sender, drawing ? 2 : 1});
    }
    void ShowPeerStoppedTyping(const BuddyRecord* sender) override { typing.push_back({sender, 0}); }
    int TypingAnnouncement() const override { return announcement; }
    void OnShakeReceived(BOOL withNotice) override { shakes.push_back(withNotice); }

    struct Typing {
        const BuddyRecord* sender;
        int activity;  // 0 stopped, 1 typing, 2 drawing
    };
    std::vector<Typing> typing;
    int announcement = 0;
    std::vector<BOOL> shakes;

    struct Shown {
        DWORD command;
        BOOL blockSpam, showTip;
    };
    std::vector<Shown> shown;
    int activations = 0;
    std::vector<std::string> lines;
    BOOL acceptMessages = TRUE;
};

// Registers a recording chat window for the listed buddy at host; the application deletes it.
inline RecordingChat* OpenRecordingChat(CMessengerApp& app, CMsgEngine& engine, const HostId& host)
{
    BuddyRecord* buddy = engine.Hosts().FindByAddress(&host);
    EXPECT_NE(buddy, nullptr);
    auto* chat = new RecordingChat;
    chat->AddPeer(buddy);
    app.ChatRegistry().Register(chat);
    return chat;
}
