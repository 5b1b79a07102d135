#pragma once
// The window "增加其它网段好友": the other-subnet list edited on its own, outside the settings dialog.
// OK writes a changed list into the settings, saves them and asks for a refresh; Cancel and the close
// box drop the edits. Its opener keeps one and it deletes itself when it goes.
#include "platform/message_window.h"
#include "platform/win_types.h"

#include <QDialog>

#include <functional>

class CSettings;
class CSubnetIpEditor;

class CSubnetIpDlg : public QDialog, public MessageWindow {
public:
    CSubnetIpDlg();
    ~CSubnetIpDlg() override;
    // Takes the settings' list into the editor (edits not saved are dropped) and shows the window.
    void Open(CSettings* settings);
    void OnOK();
    void OnCancel();

    CSettings* m_pSettings = nullptr;
    CSubnetIpEditor* m_editor;
    // Asks the buddy panel to refresh with the new addresses.
    std::function<void()> m_refreshBuddyList;

protected:
    void closeEvent(QCloseEvent* event) override;
};
