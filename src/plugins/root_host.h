#pragma once
// What the root object needs of the main window: the host list, the head images' count, the data
// folder and this host's identity, and the sends, the picker, the chat windows and the refresh that
// the buddy panel runs. The main window gives one while it exists; without it the root answers as a
// program without a main window does.
#include "plugin_api/tk_com_types.h"

#include <cstdint>
#include <string>
#include <vector>

struct BuddyRecord;

// This host as the network manager and the settings know it.
struct OwnHostInfo {
    std::string nickname;  // the settings' nickname as stored
    std::string loginName;
    std::string hostName;
    std::string dottedAddress;
    std::string mac;
    std::uint16_t port = 0;  // the messenger port
};

class RootHost {
public:
    virtual ~RootHost() = default;
    // The known users in the host list's order; the records stay valid for the call that asked.
    virtual std::vector<BuddyRecord*> KnownUsers() const = 0;
    // The number of images of the first shared head-icon list.
    virtual int HeadIconCount() const = 0;
    // The settings' data folder; false without settings.
    virtual bool DataFolder(std::string* folder) const = 0;
    // False without a network manager or settings.
    virtual bool Identity(OwnHostInfo* identity) const = 0;
    // Starts a plug-in's message to the recipients through a send job, with the files offered;
    // several marks a message to more than one address. False when the job refused to send (the
    // user was told).
    virtual bool SendPluginMessage(const std::vector<BuddyRecord*>& recipients, const std::string& text,
                                   const std::vector<std::string>& files, bool several) = 0;
    // The user picker (texts GBK): S_OK with the picked addresses joined by "|", else S_FALSE.
    virtual HRESULT SelectUsers(const std::string& title, const std::string& preset, const std::string& group,
                                long count, bool extendedOnly, std::string* result) = 0;
    // Opens the buddy's chat window in front; false when none could be opened.
    virtual bool OpenChat(BuddyRecord* buddy) = 0;
    // Asks the buddy panel to refresh the host list on its next turn.
    virtual void RefreshUsers() = 0;
    virtual std::uintptr_t MainWindow() const = 0;
};
