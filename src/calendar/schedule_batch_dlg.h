#pragma once
// "日程安排与提醒": the batch editor, which adds a note and a reminder to many days at once (one date,
// every year, month, week or day of a range, solar or lunar). Its rules are schedule_batch_rules.h;
// on OK the entries are in the book and the store saved, and the caller shows them.
#include "calendar/schedule_batch_rules.h"
#include "platform/message_window.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

class CScheduleEditDlg : public QDialog, public MessageWindow {
public:
    explicit CScheduleEditDlg(CScheduleBook& book, QWidget* parent = nullptr);
    ~CScheduleEditDlg() override;
    // IDOK once entries were added, else IDCANCEL.
    int DoModal();

    // Enables the note box, and the reminder's time and fields.
    void ApplyCategory(bool note, bool reminder);
    // The date fields' labels, which of the dates are typed, and the hint, as the mode needs.
    void ApplyMode(int mode);
    void OnCategoryChanged(int index);
    void OnBrowse();
    void OnShutdownPreset();
    // A refusal is shown and its field focused, the dialog staying open.
    void OnOK();

    QComboBox* m_categoryList;
    QComboBox* m_modeList;
    QLabel* m_dateLabels[3];
    QLineEdit* m_dateEdits[3];
    QLineEdit* m_startEdits[3];
    QLineEdit* m_endEdits[3];
    QLabel* m_hint;
    QPlainTextEdit* m_noteEdit;
    QComboBox* m_hourList;
    QComboBox* m_minuteList;
    QComboBox* m_secondList;
    QCheckBox* m_promptCheck;
    QLineEdit* m_promptEdit;
    QCheckBox* m_runCheck;
    QLineEdit* m_programEdit;
    QLineEdit* m_parametersEdit;

private:
    ScheduleBatchForm ReadForm() const;

    ScheduleBatch m_batch;
};
