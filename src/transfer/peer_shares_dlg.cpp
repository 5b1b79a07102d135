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

void CPeerSharesDlg::OnFolderListing(const std::string& listing)
{
    ParseShareList(listing, false);
}

void CPeerSharesDlg::ShowTopLevel()
{
    ParseShareList(m_topListing, true);
}
