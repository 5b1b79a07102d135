/*
 * Gathers the items of many sharers into one list, each item stamped with its sharer's address so
 * that a folder can be asked of the right one. Answers are matched against a count per sharer,
 * raised by AwaitListing and forgotten by Reset.
 */
#include "transfer/public_shares_dlg.h"

#include "net/message_commands.h"

CPublicSharesDlg::CPublicSharesDlg(ShareBrowserLinks links, std::function<void()> probe,
                                   std::function<void()> myShares, QWidget* parent)
    : CShareBrowserDlg("所有无密码保护的共享文件(打开某用户的聊天对话框中的共享文件按钮打开有密码的共享文件)", 5,
                       std::move(links), parent),
      m_probe(std::move(probe)),
      m_myShares(std::move(myShares))
{
    AddButtons({{1152, "设置我的共享文件", [this] {
                     if (m_myShares) m_myShares();
                 }}});
}

void CPublicSharesDlg::Reset()
{
    ClearItems();
    m_trail.Clear();
    m_awaited.clear();
}

void CPublicSharesDlg::AwaitListing(const HostId& sharer)
{
    ++m_awaited[HostKey(sharer)];
}

bool CPublicSharesDlg::AddShareReply(const std::string& listing, const std::string& sourceText, const HostId& sharer)
{
    const auto awaited = m_awaited.find(HostKey(sharer));
    if (awaited == m_awaited.end()) return false;
    // Entries at zero are erased, so being found in the map means at least one answer is still
    // due.
    if (--awaited->second == 0) m_awaited.erase(awaited);
    // A full window still uses up the awaited answer and reports it as taken, but adds nothing.
    if (m_items.size() >= kMaxPublicShareItems) return true;
    const std::size_t first = m_items.size();
    // With 19990 items held, the parser is given a limit of 10.
    for (SharedItem& item : ParseShareListing(listing, kMaxPublicShareItems - m_items.size())) {
        item.source = sourceText;
        item.address = sharer.address;
        item.port = static_cast<WORD>(sharer.port);
        m_items.push_back(std::move(item));
    }
    // Only the rows from the first new item on are shown anew.
    ShowItemsFrom(first);
    return true;
}

HostId CPublicSharesDlg::SharerOf(const SharedItem& item) const
{
    HostId sharer;
    sharer.address = item.address;
    sharer.port = item.port;
    return sharer;
}

DWORD CPublicSharesDlg::FolderCommand() const
{
    return kCommandGetFolderListing;
}

void CPublicSharesDlg::ShowTopLevel()
{
    if (m_probe) m_probe();
}
