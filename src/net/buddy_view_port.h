#pragma once
// The buddy views' side of what the engine asks of the windows: the views, their notices, the unread
// queue, the settings dialog and the plug-ins' events. The buddy panel implements it; the engine
// reaches it through its port (EnginePort::BuddyViews). Every call has a quiet default, which is what
// an engine without windows gets.
#include "net/buddy_record.h"
#include "net/engine_modes.h"
#include "platform/win_types.h"

#include <string>
#include <vector>

class ChatEndpoint;

// What the plug-ins are shown of a received text to judge it: its sender as listed here and the text
// with its font tag apart. Their event takes these as seven texts (plugin_api/tk_object_model.h).
struct PluginReceivedText {
    std::string displayName;
    std::string hostName;
    std::string groupName;  // the local group, or the peer's own instead of the default one
    std::string dottedAddress;
    std::string identity;  // the MAC text
    std::string text;
    std::string fontTag;
};

// A notice in the buddy panel's notice popup, added with the time now. The engine's notices keep the
// earlier ones and show the popup (without activating it).
struct NoticeRequest {
    std::string title;
    std::string text;
    std::string link;
    int icon = 0;      // an image of the small head-icon list (0: the application icon)
    int lifetime = 0;  // seconds; 0 or less adds nothing
    BOOL clearFirst = FALSE;  // the earlier notices go first
    BOOL show = TRUE;
    // The peer whose datagram made the notice, to whose address it is charged; address 0 for what
    // the program tells of itself, which is not bounded.
    HostId source{};
    // The program's own notice that a flood can provoke again and again: it takes the place of its
    // earlier one of the same title instead of piling up.
    BOOL replacesEarlier = FALSE;
    // What the link's kind reads besides the link: which of several alike the notice is.
    std::string extra;
    // What the notice warns of is drawn in red (a move offer whose claimant's key is not the one kept).
    BOOL alarming = FALSE;
};

class BuddyViewPort {
public:
    virtual ~BuddyViewPort() = default;

    virtual void AddBuddyToView(BuddyRecord*, BOOL /*announce*/, BOOL /*isNew*/, BOOL /*adjustColumns*/) {}
    virtual void TakeBuddyOutOfView(BuddyRecord*) {}
    virtual void ClearBuddyView() {}
    virtual void ShowBuddyHeadIcon(BuddyRecord*) {}
    // Rebuilds the active view from the host list.
    virtual void SwitchViewStyle() {}
    // Asks for a refresh of the host list, posted to the engine window.
    virtual void PostRefresh() {}
    // The buddy's head photo was stored: it joins the head images and shows wherever the buddy does.
    virtual void ShowBuddyHeadPhoto(BuddyRecord*) {}
    // A hidden window that took a shake waits in the unread queue.
    virtual void QueuePendingWindow(ChatEndpoint*, PendingKind) {}
    // The engine's very last step: the settings dialog, when it was opened, goes.
    virtual void DestroySettingsDialog() {}
    // The online count's caption, shown on the buddy folder of the main window.
    virtual void ShowOnlineCaption(const char* /*caption*/) {}

    // Notices and the plug-ins.
    virtual void ShowBuddyNotice(const NoticeRequest&) {}
    // Whether a plug-in may judge received texts: without one, the texts for it are not made.
    virtual BOOL HasPluginMessageJudges() const { return TRUE; }
    // The plug-ins' judgement of a received text; *result keeps 0 to let it on.
    virtual long FirePluginBeforeRecvMsg(const PluginReceivedText& /*message*/, long* result)
    {
        if (result != nullptr) *result = 0;
        return 0;
    }
    virtual void FirePluginUserEvent(PluginUserEvent, const std::vector<std::string>& /*texts*/) {}
};
