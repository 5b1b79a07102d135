#pragma once
// The dialog "文件共享设置(支持文件拖放)": the user's shared files and folders, added by folder and file
// dialogs or by dropping them on it, removed by ticking, with the share password a button away. OK
// stores the list with the pins of its paths; Cancel leaves it as it was. A share that is not served
// says why in its row.
#include "platform/message_window.h"
#include "transfer/my_share_list.h"

#include <QDialog>

#include <string>
#include <vector>

class CSettings;
class CSkinListCtrl;

class CMySharesDlg : public QDialog, public MessageWindow {
public:
    explicit CMySharesDlg(CSettings* settings, QWidget* parent = nullptr);
    ~CMySharesDlg() override;

    int DoModal();
    void FillList();
    // Adds the readable items that are not listed yet, in the order given.
    void AddPaths(const std::vector<std::string>& paths);

    void OnAddFolder();
    void OnAddFiles();
    void OnDelete();
    void OnSetPassword();
    void OnTickAll(bool ticked);
    void OnOK();

    CSkinListCtrl* List() const { return m_listCtrl; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The rows take the ticks the user set in the list.
    void TakeTicks();

    CSettings* m_pSettings;
    int m_noSettingsId = 0;  // the next id while there is no settings object
    MyShareList m_shares;
    CSkinListCtrl* m_listCtrl;
};
