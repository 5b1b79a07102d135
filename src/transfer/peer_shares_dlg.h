#pragma once
// The window "文件共享" that shows one user's shares, password-protected or not: filled by the share
// listing the user asked for, and by the folder listings of that sharer. Its requests carry the
// scrambled password the user gave. "刷新" shows the first listing again.
#include "net/engine_port.h"
#include "transfer/share_browser_dlg.h"

class CPeerSharesDlg : public CShareBrowserDlg {
public:
    explicit CPeerSharesDlg(ShareBrowserLinks links, QWidget* parent = nullptr);

    // The sharer as it answered last: its address and title, and with a share listing (shareListing)
    // the password the user gave for it, which folder listings do not carry.
    void SetSource(const PeerShareSource& source, bool shareListing);
    const PeerShareSource& Source() const { return m_source; }

    // A listing: topLevel (the share listing) keeps it for "刷新" and ".." and starts at the top again.
    void ParseShareList(const std::string& listing, bool topLevel);
    // A folder listing the sharer sent, with the sharer as it answered; only as many are taken as
    // folders were asked for. False when it was not awaited.
    bool OnFolderListing(const PeerShareSource& source, const std::string& listing);

protected:
    HostId SharerOf(const SharedItem&) const override { return m_source.host; }
    std::string Password() const override { return m_source.password; }
    DWORD FolderCommand() const override;
    void ShowTopLevel() override;
    void OnRefresh() override { ShowTopLevel(); }
    void AwaitListing(const HostId&) override { ++m_foldersAsked; }

private:
    PeerShareSource m_source;
    int m_foldersAsked = 0;
    std::string m_topListing;
};
