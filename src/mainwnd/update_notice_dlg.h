#pragma once
// "Tovik检测到新版本提示": the small window that slides in above the taskbar when a newer version was
// found, on the LAN (its download button asks that user for the program) or on the web (it opens the
// download address).
#include "platform/win_types.h"

#include <QDialog>
#include <QTimer>

#include <functional>
#include <string>

class CGradientButton;
class QPlainTextEdit;

class CUpdateNoticeDlg : public QDialog {
public:
    // askForProgram sends the request for the program to a peer (address in network order).
    explicit CUpdateNoticeDlg(std::function<void(DWORD)> askForProgram, QWidget* parent = nullptr);

    // Shows the text and slides in.
    void ShowNotice();
    // "点击下载最新版本": the LAN request, or the address opened in the browser.
    void OnDownload();

    std::string m_strUpgradeUrl;
    int m_nLanMode = 0;
    DWORD m_dwPeerAddress = 0;
    std::string m_strNotice;

    CGradientButton* m_btnDownload;  // 1001
    CGradientButton* m_btnClose;     // 1002
    QPlainTextEdit* m_editNotice;    // 1078

private:
    void SlideStep();

    std::function<void(DWORD)> m_askForProgram;
    QTimer m_slideTimer;
    int m_nSlideStep = 0;
};
