#pragma once
// "帮助---托维克(Tovik)": the help text, the forum and mail links and the rolling credits; the about box
// of the help button, the tray and the main window.
#include "platform/message_window.h"

#include <QDialog>
#include <QTimer>

class CCreditsStatic;
class CHyperLink;
class CSettings;
class QPlainTextEdit;

class CHelpDlg : public QDialog, public MessageWindow {
public:
    explicit CHelpDlg(QWidget* parent = nullptr, const CSettings* settings = nullptr);
    ~CHelpDlg() override;

    // Switches the credits' background picture, every five seconds.
    void OnTimer();

    CCreditsStatic* m_credits;
    CHyperLink* m_mailLink;
    CHyperLink* m_forumLink;
    CHyperLink* m_downloadLink;
    QPlainTextEdit* m_helpEdit;
    QTimer m_backgroundTimer;
};

// Runs the about box modally.
void ShowHelpDialog(QWidget* parent, const CSettings* settings);
