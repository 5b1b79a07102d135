#pragma once
// What the root object needs of the running main window, answered from the buddy panel's engine,
// its settings and its views. It serves the root while it lives and leaves it without a host when it
// goes.
#include "plugins/root_host.h"

class CMainDlg;
class CSettings;
class CTKRoot;

class MainWindowRootHost : public RootHost {
public:
    MainWindowRootHost(CMainDlg& window, CTKRoot& root);
    ~MainWindowRootHost() override;
    MainWindowRootHost(const MainWindowRootHost&) = delete;
    MainWindowRootHost& operator=(const MainWindowRootHost&) = delete;

    std::vector<BuddyRecord*> KnownUsers() const override;
    int HeadIconCount() const override;
    bool DataFolder(std::string* folder) const override;
    bool Identity(OwnHostInfo* identity) const override;
    bool SendPluginMessage(const std::vector<BuddyRecord*>& recipients, const std::string& text,
                           const std::vector<std::string>& files, bool several) override;
    HRESULT SelectUsers(const std::string& title, const std::string& preset, const std::string& group, long count,
                        bool extendedOnly, std::string* result) override;
    bool OpenChat(BuddyRecord* buddy) override;
    void RefreshUsers() override;
    std::uintptr_t MainWindow() const override;

private:
    CMainDlg& m_window;
    CTKRoot& m_root;
};

// Tells the plug-ins of the root (none without one) the chat windows' skin colours.
void AnnounceSkinToPlugins(CTKRoot* root, const CSettings* settings);
