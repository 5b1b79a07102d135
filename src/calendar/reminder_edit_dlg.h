#pragma once
// "日程提醒": the editor of one reminder's time and fields. It only edits its members: the caller
// presets them, runs it and stores the result.
#include "calendar/reminder_records.h"
#include "platform/message_window.h"

#include <QDialog>

#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;

class CReminderEditDlg : public QDialog, public MessageWindow {
public:
    explicit CReminderEditDlg(QWidget* parent = nullptr);
    ~CReminderEditDlg() override;
    // IDOK or IDCANCEL; after IDOK the members hold what the user set.
    int DoModal();
    // Refuses an unset time, and a reminder with neither a program nor a prompt text.
    void OnOK();
    void OnBrowse();
    void OnShutdownPreset();

    int m_nHour = 0, m_nMinute = 0, m_nSecond = 0;
    std::string m_strCaption;
    ReminderRecord m_fields{1, "", 1, "", "", kReminderPending};

    QComboBox* m_hourList;
    QComboBox* m_minuteList;
    QComboBox* m_secondList;
    QCheckBox* m_runCheck;
    QCheckBox* m_promptCheck;
    QLineEdit* m_programEdit;
    QLineEdit* m_textEdit;
    QLineEdit* m_parametersEdit;

private:
    void ReadControls();
    void WriteControls();
    // "提醒时直接运行程序" means nothing without a program: greyed and clear while none is named, it
    // comes back as the user (or the caller) left it once one is.
    void ShowRunCheck();

    bool m_runWanted = true;
};

// Runs the editor with that caption over the time of day and the fields; false on cancel, true with
// the edited time of day and fields.
bool EditReminderInDialog(const std::string& caption, DateTime& when, ReminderRecord& fields);
