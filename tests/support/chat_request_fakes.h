#pragma once
// For the tests of requests that talk through chat windows and ask about the sound device: an engine
// whose chat windows are fakes, one per peer address, and a sound output whose device a test removes.
#include "platform/sound_output.h"
#include "support/fake_chat_endpoint.h"
#include "support/recording_engine.h"

#include <map>

class ChatRecordingEngine : public RecordingEngine {
public:
    ChatEndpoint* OpenChatWindow(BuddyRecord* buddy, ChatShowMode, ChatCreateMode) override
    {
        return &chats[buddy->address];
    }
    std::map<DWORD, FakeChatEndpoint> chats;
};

class FakeSoundDevice : public SoundOutput {
public:
    bool HasDevice() override { return present; }
    bool PlayWave(std::string_view) override { return present; }
    bool PlayWaveFile(const std::string&) override { return present; }
    bool Beep() override { return present; }
    bool present = true;
};
