#pragma once
// An engine that records what it hands up to the windows and to the later subsystems, and what
// reaches its own virtual handlers: RecordingEngineOf<Base> over an engine that is its own port
// (EngineWithPort, no windows at all). The halves serve an engine shown in a buddy panel apart:
// RecordingViewsOf over the panel, RecordingHandlersOf over the engine.
#include "net/engine_port.h"
#include "net/engine/msg_engine_class.h"
#include "net/packet.h"
#include "support/engine_without_windows.h"

#include <string>
#include <vector>

struct RecordedNotice {
    std::string title, text;
    int icon, lifetime;
    std::string link;
    BOOL alarming = FALSE;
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

// What reaches the buddy views' side of the port, recorded: notices, the plug-ins' events and their
// verdict on received messages.
template <class Base>
class RecordingViewsOf : public Base {
public:
    using Base::Base;

    void ShowBuddyNotice(const NoticeRequest& notice) override
    {
        notices.push_back({notice.title, notice.text, notice.icon, notice.lifetime, notice.link, notice.alarming});
    }
    void FirePluginUserEvent(PluginUserEvent kind, const std::vector<std::string>& texts) override
    {
        pluginEvents.push_back({std::to_string(static_cast<int>(kind))});
        pluginEvents.back().insert(pluginEvents.back().end(), texts.begin(), texts.end());
    }
    // The recorder stands for a listening plug-in.
    BOOL HasPluginMessageJudges() const override { return TRUE; }
    long FirePluginBeforeRecvMsg(const PluginReceivedText& message, long* result) override
    {
        pluginMessages.push_back({message.displayName, message.groupName, message.text, message.fontTag});
        *result = pluginResult;
        return 0;
    }

    std::vector<RecordedNotice> notices;
    std::vector<std::vector<std::string>> pluginEvents;
    // What the plug-ins saw and answer.
    std::vector<std::vector<std::string>> pluginMessages;
    long pluginResult = 0;
};

// What reaches the engine's own virtual handlers and its later subsystems' handlers, recorded.
template <class Base>
class RecordingHandlersOf : public Base {
public:
    RecordingHandlersOf() { RecordHandlers(); }
    // The recording handlers in every slot they take (again, after a shell registered its own).
    void RecordHandlers() { this->Handlers() = {&handlers, &handlers, &handlers, nullptr}; }

    int OnRecvMessage(const MsgPacket* packet) override
    {
        received.push_back(packet->command);
        return passMessagesOn ? Base::OnRecvMessage(packet) : 1;
    }
    void OnVisibilityList(const MsgPacket*) override { calls.push_back("visibility list"); }

    std::vector<DWORD> received;
    std::vector<std::string> calls;
    RecordingHandlers handlers{calls};
    // The receive path: whether messages go on past the record.
    bool passMessagesOn = false;
};

template <class Base>
using RecordingEngineOf = RecordingHandlersOf<RecordingViewsOf<Base>>;

// An engine without windows that is its own port, so that what it hands up can be recorded.
class EngineWithPort : public EngineWithoutWindows, public EnginePort, public BuddyViewPort {
public:
    EngineWithPort() { SetPort(this); }
    BuddyViewPort& BuddyViews() override { return *this; }
};

using RecordingEngine = RecordingEngineOf<EngineWithPort>;
