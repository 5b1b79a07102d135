#pragma once
// For the tests of requests that talk through chat windows and ask about the sound device: an engine
// whose chat windows are fakes, one per peer address, and a sound output whose device a test removes.
#include "support/fake_chat_endpoint.h"
#include "support/fake_sound_device.h"
#include "support/recording_engine.h"

#include <map>

class ChatRecordingEngine : public RecordingEngine {
public:
    // Like the application's port, shows what the network asks to show (its bound always has room here).
    ChatEndpoint* OpenChatWindow(BuddyRecord* buddy, ChatShowMode show, ChatCreateMode) override
    {
        FakeChatEndpoint& chat = chats[buddy->address];
        if (show == ChatShowMode::kShow || show == ChatShowMode::kBringToFront)
            chat.ShowAndActivate(show == ChatShowMode::kBringToFront);
        return &chat;
    }
    std::map<DWORD, FakeChatEndpoint> chats;
};
