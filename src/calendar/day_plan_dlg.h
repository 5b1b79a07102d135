#pragma once
// "日程安排与记事" of the tray menu's "今日安排记事" (dialog 336): today's note, edited in a window
// that stays open beside the others and stores the note itself on OK. OK and Cancel only hide it.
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
    // Stores the text as today's note (a blank one deletes it), shows today in the panel and hides.
    void OnOK();

    // Cancel, Escape and the close box only hide it.
    void reject() override;

    QPlainTextEdit* m_noteEdit;

private:
    // The panel may end first (with the main window).
    QPointer<CSchedulePanelDlg> m_pPanel;
};
