#pragma once
// What the two windows that show other users' shares have in common: the ticked list of items, folders
// opened by a double click and left through "..", sorting by a column, ticking all or none, and the
// download of the ticked items, after which the window closes. The requested items then arrive as an
// ordinary file offer in the chat with the sharer. Requests go out through the links the opener gives.
#include "controls/dialog_fields.h"
#include "net/buddy_record.h"
#include "platform/message_window.h"
#include "transfer/share_browse.h"
#include "transfer/shared_items.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class CSkinListCtrl;

struct ShareBrowserLinks {
    // Sends a request to a sharer; false when the sharer is not in the host list (nothing went out).
    std::function<bool(const HostId& sharer, DWORD command, const std::string& body)> send;
};

class CShareBrowserDlg : public QDialog, public MessageWindow {
public:
    ~CShareBrowserDlg() override;

    const std::vector<SharedItem>& Items() const { return m_items; }
    CSkinListCtrl* List() const { return m_listCtrl; }
    const ShareBrowseTrail& Trail() const { return m_trail; }

    void FillList();
    // Adds the rows of the items from that one on (the rows before it stay as they are).
    void ShowItemsFrom(std::size_t first);
    void OnTickAll(bool ticked);
    // A double click on the row: a folder opens, ".." goes up; a file does nothing.
    void OnOpenRow(int row);
    void OnSortColumn(int column);
    void OnDownload();

protected:
    CShareBrowserDlg(const char* caption, int columns, ShareBrowserLinks links, QWidget* parent);
    // The buttons below the list ("全选", "全不选", "下载", "取消", "刷新" and the window's own).
    void AddButtons(const std::vector<DialogButtonSpec>& extra);

    // The sharer of an item and the password that goes in front of its requests.
    virtual HostId SharerOf(const SharedItem& item) const = 0;
    virtual std::string Password() const { return {}; }
    virtual DWORD FolderCommand() const = 0;
    // Back at the top level after "..".
    virtual void ShowTopLevel() = 0;
    virtual void OnRefresh() = 0;

    bool SendRequest(const HostId& sharer, DWORD command, const std::string& body);
    void ClearItems();
    // A folder request went to the sharer: one listing from it is awaited.
    virtual void AwaitListing(const HostId& sharer) = 0;

    std::vector<SharedItem> m_items;
    ShareBrowseTrail m_trail;

private:
    ShareBrowserLinks m_links;
    CSkinListCtrl* m_listCtrl;
    int m_columns;
};
