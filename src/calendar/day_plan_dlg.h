#pragma once
// "日程安排与记事" of the tray menu's "今日安排记事" (dialog 336): today's note, edited in a window
// that stays open beside the others and stores the note itself on OK. OK and Cancel only hide it.
#include "platform/date_time.h"

#include <QDialog>
#include <QPointer>

#include <string>

class CSchedulePanelDlg;
class QPlainTextEdit;

class CDayPlanDlg : public QDialog {
public:
    explicit CDayPlanDlg(QWidget* parent = nullptr);

    // Shows today's note under the caption "日程安排与记事(YYYY年MM月DD日)", or only brings the window
    // forward while it shows.
    void Open(CSchedulePanelDlg* panel);
    // Stores the text as the note of the day it shows (a blank one deletes it), shows that day in the
    // panel and hides.
    void OnOK();
    // Past midnight, a window still open on the old day moves to the new one unless the user has
    // typed in it (what was typed stays for the day its caption names); run on a timer.
    void FollowTheClock();

    // Cancel, Escape and the close box only hide it.
    void reject() override;

    QPlainTextEdit* m_noteEdit;

private:
    void ShowDay(const DateTime& day);

    // The panel may end first (with the main window).
    QPointer<CSchedulePanelDlg> m_pPanel;
    DateTime m_day{};  // the day the window shows
};
