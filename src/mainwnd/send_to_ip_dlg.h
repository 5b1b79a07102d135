#pragma once
// "给指定计算机发送消息": sends a plain message to a typed address, for people who are not in the
// buddy list. Modeless and kept by the application for the next use; "退出" only hides it.
#include "platform/message_window.h"
#include "platform/win_types.h"

#include <QDialog>

#include <functional>
#include <string>

class CMsgManager;
class CSettings;
class QLineEdit;

// The longest message the dialog takes, in GBK bytes.
constexpr std::size_t kMaxSendToIpMessageBytes = 1024;

class CSendToIpDlg : public QDialog, public MessageWindow {
public:
    // The network manager of the running engine, or null while there is none.
    using ManagerSource = std::function<CMsgManager*()>;
    explicit CSendToIpDlg(ManagerSource manager, QWidget* parent = nullptr);
    ~CSendToIpDlg() override;
    // Made translucent by the settings' transparency of the other windows.
    void OnInitDialog(const CSettings* settings);
    // Host order; 0 empties the address.
    void SetAddress(DWORD address);
    DWORD GetAddress() const;
    void ClearMessage();
    // "发送": the text goes as a plain message to the address on the program's own port, then the
    // text is emptied for the next one (an empty text is sent too).
    void OnSend();
    // "退出"
    void OnExit();

    std::string m_strMessage;
    QLineEdit* m_addressEdit;
    QLineEdit* m_messageEdit;

private:
    ManagerSource m_manager;
};
