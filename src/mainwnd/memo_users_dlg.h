#pragma once
// The dialog "查看所有备注用户资料信息": every memo record as a row, to add by hand, edit, delete,
// export to and import from an XML file. Its rows are a copy written back on OK when anything changed;
// an import writes the settings' maps at once.
#include "mainwnd/memo_records.h"
#include "platform/message_window.h"
#include "platform/win_types.h"

#include <QDialog>

#include <vector>

class CBuddyPanelDlg;
class CSettings;
class CSkinListCtrl;

class CMemoUsersDlg : public QDialog, public MessageWindow {
public:
    explicit CMemoUsersDlg(QWidget* parent = nullptr);
    ~CMemoUsersDlg() override;
    int DoModal();

    void OnAdd();
    void OnEdit();
    void OnDelete();
    void OnExport();
    void OnImport();
    void OnOK();

    CSettings* m_pSettings = nullptr;
    CBuddyPanelDlg* m_pBuddyPanel = nullptr;
    BOOL m_bChanged = FALSE;
    std::vector<MemoRow> m_rows;
    CSkinListCtrl* m_list;  // control 1217

private:
    void FillList();
    int SelectedRow() const;
    std::string OwnIdentity() const;
    void Tell(const char* text);
};
