#pragma once
// The search bar across the top of the main window: the user's status button, the search icon, the
// search box and its clear icon. Typing searches the host list at once and shows the matches in the
// result popup under the bar.
#include "platform/message_window.h"
#include "platform/win_types.h"

#include <QWidget>

#include <memory>
#include <string>

class CBuddyPanelDlg;
class CHoverButton;
class CSearchEdit;
class CSearchResultDlg;
class QLabel;

class CSearchBarDlg : public QWidget, public MessageWindow {
public:
    static constexpr int kHeight = 22;

    explicit CSearchBarDlg(QWidget* parent = nullptr);
    ~CSearchBarDlg() override;

    // Makes the bar's window and controls: the box with its cue, the status button with the user's
    // head icon and status text, the clear icon hidden, and the result popup.
    BOOL Create(QWidget* parent);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The status button shows this image of the small head icons (1 for one the list does not hold).
    void SetStatusIcon(int image);
    // "在线▼", "隐身▼" or an away status's name with "▼".
    void SetStatusText(const std::string& text);
    // Enter in the box opens the chat with the one buddy found, when exactly one was.
    void OnEnter();
    void OnClearClicked();

    CBuddyPanelDlg* m_pPanel = nullptr;
    CHoverButton* m_statusButton;     // control 1237
    CSearchEdit* m_edit;              // control 1002
    QLabel* m_clearIcon;              // control 1001
    QLabel* m_icon;                   // control 1000
    CSearchResultDlg* ResultPopup() const { return m_pResult.get(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnEditState(WPARAM hasText, LPARAM showClear);
    void OnEditChanged(LPARAM byClick);
    void RefreshEditTip();
    void OnStatusButton();

    std::unique_ptr<CSearchResultDlg> m_pResult;
};
