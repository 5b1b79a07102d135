/*
 * Shows one sharer's listings and lets in only the folder answers it has asked for. Each folder
 * request raises a counter through AwaitListing and each answer taken lowers it. The top listing
 * is kept as text, so going back to it needs no new request.
 */
#include "transfer/peer_shares_dlg.h"

#include "net/message_commands.h"
#include "platform/text_encoding.h"

CPeerSharesDlg::CPeerSharesDlg(ShareBrowserLinks links, QWidget* parent)
    : CShareBrowserDlg("文件共享", 4, std::move(links), parent)
{
    AddButtons({});
}

void CPeerSharesDlg::SetSource(const PeerShareSource& source, bool shareListing)
{
    // Saved before the whole source is replaced, because a folder answer brings no password and
    // later requests still need it.
    const std::string password = m_source.password;
    m_source = source;
    if (!shareListing) m_source.password = password;
    setWindowTitle(GbkToQString(m_source.title));
}

DWORD CPeerSharesDlg::FolderCommand() const
{
    return kCommandGetFolderListingWithFiles;
}

void CPeerSharesDlg::ParseShareList(const std::string& listing, bool topLevel)
{
    if (topLevel) {
        m_trail.Clear();
        m_topListing = listing;
    }
    m_items = ParseShareListing(listing);
    FillList();
}

bool CPeerSharesDlg::OnFolderListing(const PeerShareSource& source, const std::string& listing)
{
    // With two folders asked for, a third answer is turned away before it can change the source or
    // the items.
    if (m_foldersAsked == 0) return false;
    --m_foldersAsked;
    SetSource(source, false);
    ParseShareList(listing, false);
    return true;
}

void CPeerSharesDlg::ShowTopLevel()
{
    ParseShareList(m_topListing, true);
}
