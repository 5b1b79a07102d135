#pragma once
// An engine that records what it hands up to the windows and to the later subsystems, and what
// reaches its own virtual handlers: RecordingEngineOf<Base> over an engine that is its own port
// (EngineWithPort, no windows at all) or over the buddy panel (the windows' side of the port).
#include "net/engine_port.h"
#include "net/msg_engine.h"
#include "net/packet.h"
#include "support/engine_without_windows.h"

#include <string>
#include <vector>

struct RecordedNotice {
    std::string title, text;
    int icon, lifetime;
};

// The later subsystems' hand-overs, recorded by name.
class RecordingHandlers : public TransferHandler, public GroupHandler, public MediaHandler {
public:
    explicit RecordingHandlers(std::vector<std::string>& calls) : m_calls(calls) {}
    void OnGroupMessage(const MsgPacket*) override { m_calls.push_back("group message"); }
    void OnRecvPictureData(const MsgPacket*) override { m_calls.push_back("picture data"); }
    void OnRecvPictureAck(const MsgPacket*) override { m_calls.push_back("picture ack"); }
    // An offer of files as one line per path, so that a datagram shows what it offered.
    std::string RegisterOffer(DWORD, const std::vector<std::string>& paths, const std::vector<BuddyRecord*>&, int,
                              int* unlisted) override
    {
        *unlisted = 0;
        std::string list;
        for (const std::string& path : paths) list += path + "\a";
        m_calls.push_back("offer of " + std::to_string(paths.size()));
        return list;
    }
    void OnGroupInvite(const MsgPacket*) override { m_calls.push_back("group invite"); }
    void OnGroupMemberJoined(const MsgPacket*) override { m_calls.push_back("member joined"); }
    void OnGroupMemberRemoved(const MsgPacket*) override { m_calls.push_back("member removed"); }
    void OnGroupMemberLeft(const MsgPacket*) override { m_calls.push_back("member left"); }
    void OnGroupInfo(const MsgPacket*) override { m_calls.push_back("group info"); }
    void OnGroupListSync(const MsgPacket*, BOOL query) override
    {
        m_calls.push_back(query ? "list sync query" : "list sync answer");
    }

private:
    std::vector<std::string>& m_calls;
};

template <class Base>
class RecordingEngineOf : public Base {
public:
    RecordingEngineOf() { this->m_handlers = {&handlers, &handlers, &handlers, nullptr}; }

    void ShowBuddyNotice(const NoticeRequest& notice) override
    {
        notices.push_back({notice.title, notice.text, notice.icon, notice.lifetime});
    }
    void FirePluginUserEvent(PluginUserEvent kind, const std::vector<std::string>& texts) override
    {
        pluginEvents.push_back({std::to_string(static_cast<int>(kind))});
        pluginEvents.back().insert(pluginEvents.back().end(), texts.begin(), texts.end());
    }
    int OnRecvMessage(const MsgPacket* packet) override
    {
        received.push_back(packet->command);
        return passMessagesOn ? Base::OnRecvMessage(packet) : 1;
    }
    // The recorder stands for a listening plug-in.
    BOOL HasPluginMessageJudges() const override { return TRUE; }
    long FirePluginBeforeRecvMsg(const char* displayName, const char*, const char* groupName, const char*,
                                 const char*, const char* text, const char* fontTag, long* result) override
    {
        pluginMessages.push_back({displayName, groupName, text, fontTag});
        *result = pluginResult;
        return 0;
    }
    void OnVisibilityList(const MsgPacket*) override { calls.push_back("visibility list"); }

    std::vector<RecordedNotice> notices;
    std::vector<std::vector<std::string>> pluginEvents;
    std::vector<DWORD> received;
    std::vector<std::string> calls;
    RecordingHandlers handlers{calls};
    // The receive path: whether messages go on past the record, and what the plug-ins saw and answer.
    bool passMessagesOn = false;
    std::vector<std::vector<std::string>> pluginMessages;
    long pluginResult = 0;
};

// An engine without windows that is its own port, so that what it hands up can be recorded.
class EngineWithPort : public EngineWithoutWindows, public EnginePort, public BuddyViewPort {
public:
    EngineWithPort() { SetPort(this); }
    BuddyViewPort& BuddyViews() override { return *this; }
};

using RecordingEngine = RecordingEngineOf<EngineWithPort>;
