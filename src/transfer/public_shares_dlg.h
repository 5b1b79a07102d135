#pragma once
// The window of everybody's shares that need no password: each answer to the probe adds its sharer's
// items with their source, and a folder opened is asked of its own sharer. "刷新" and ".." from the
// first level probe everybody again; "设置我的共享文件" edits the user's own shares.
#include "transfer/share_browser_dlg.h"

#include <functional>
#include <map>

// The most items the window holds from all sharers together.
inline constexpr std::size_t kMaxPublicShareItems = 20000;

class CPublicSharesDlg : public CShareBrowserDlg {
public:
    // probe empties the window and asks everybody again; myShares opens the user's shares dialog.
    CPublicSharesDlg(ShareBrowserLinks links, std::function<void()> probe, std::function<void()> myShares,
                     QWidget* parent = nullptr);

    // Empties the items, the list and the place in the folders, and forgets the answers awaited.
    void Reset();
    // A sharer's answer: its listing, "%s(%s)%s(%s)%s" naming it, and its address and port. Only as
    // many answers are taken from a sharer as it was asked for (the probe, folders); false for others.
    bool AddShareReply(const std::string& listing, const std::string& sourceText, const HostId& sharer);
    void AwaitListing(const HostId& sharer) override;

protected:
    HostId SharerOf(const SharedItem& item) const override;
    DWORD FolderCommand() const override;
    void ShowTopLevel() override;
    void OnRefresh() override { ShowTopLevel(); }

private:
    std::function<void()> m_probe;
    std::map<std::uint64_t, int> m_awaited;  // answers awaited, by sharer
    std::function<void()> m_myShares;
};
