#pragma once
// The transfer monitor "文件传送监视": the offered files that destinations have not received yet, with
// their state or the progress of a running transfer, and "删除" to withdraw offers. The rows' rules are
// TransferMonitorRows; this window shows them and hears the file-share manager while it is shown.
#include "controls/image_list.h"
#include "platform/message_window.h"
#include "transfer/file_share_manager.h"
#include "transfer/transfer_monitor_rows.h"

#include <QDialog>

class CSettings;
class CSkinListCtrl;
class QPushButton;

class CTransferMonitorDlg : public QDialog, public MessageWindow, public TransferMonitorSink {
public:
    // Becomes the manager's monitor.
    CTransferMonitorDlg(CFileShareManager* manager, const CSettings* settings, QWidget* parent = nullptr);
    ~CTransferMonitorDlg() override;

    // The sink: each does nothing while the window is hidden or for a key without a row.
    BOOL RefreshIfVisible() override;
    void UpdateProgress(const std::string& key, const std::string& text, int percent) override;
    void SetEntryStatus(const std::string& key, const std::string& text) override;
    void RemoveEntry(const std::string& key) override;
    void ManagerGone() override;

    void FillList();
    // Shows the window restored and in front.
    void Restore();
    // "删除": withdraws the offers of the selected rows; a running transfer stops once the user agrees.
    void OnDelete();

    CSkinListCtrl* m_list;           // control 1081
    QPushButton* m_deleteButton;     // control 1, "删除"
    QPushButton* m_closeButton;      // control 2, "关闭"
    TransferMonitorRows m_rows;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void reject() override;  // Esc and "关闭" hide the window

private:
    void OnInitDialog();
    void ShowRow(int row);

    CFileShareManager* m_pManager;
    const CSettings* m_pSettings;
    ImageList m_images;
};
