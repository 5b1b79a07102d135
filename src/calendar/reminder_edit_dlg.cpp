/*
 * Edits a reminder's time, prompt and program in a modal dialog. WriteControls copies the members
 * to the controls and ReadControls copies them back; DoModal begins with the first, and OnOK uses
 * the second before checking and accepting. The two preset buttons read, change the program fields
 * and write again, so times and texts already entered are kept. EditReminderInDialog wraps the
 * whole exchange for callers that hold a date and a record.
 */
#include "calendar/reminder_edit_dlg.h"

#include "desktop/file_dialog.h"
#include "controls/dialog_fields.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

constexpr int kHourList = 1115, kMinuteList = 1046, kSecondList = 1047;
constexpr int kPromptCheck = 1116, kRunCheck = 1117;
constexpr int kProgramEdit = 1114, kTextEdit = 1118, kParametersEdit = 1207;
constexpr int kBrowseButton = 1001, kShutdownButton = 1002;
constexpr std::size_t kFieldBytes = 4999;  // what one stored value holds

}  // namespace

CReminderEditDlg::CReminderEditDlg(QWidget* parent)
    : QDialog(parent),
      m_hourList(DialogNumberList(this, kHourList, 24)),
      m_minuteList(DialogNumberList(this, kMinuteList, 60)),
      m_secondList(DialogNumberList(this, kSecondList, 60)),
      m_runCheck(DialogCheckBox(this, kRunCheck, "提醒时直接运行程序")),
      m_promptCheck(DialogCheckBox(this, kPromptCheck, "出现提示窗口")),
      m_programEdit(DialogEdit(this, kProgramEdit, kFieldBytes)),
      m_textEdit(DialogEdit(this, kTextEdit, kFieldBytes)),
      m_parametersEdit(DialogEdit(this, kParametersEdit, kFieldBytes))
{
    setWindowTitle(GbkToQString("日程提醒"));
    CreateWindowHandle();
    auto* layout = new QVBoxLayout(this);

    auto* timeBox = new QGroupBox(GbkToQString("提醒时间"), this);
    auto* timeRow = new QHBoxLayout(timeBox);
    for (QComboBox* list : {m_hourList, m_minuteList, m_secondList})
        timeRow->addWidget(list);
    layout->addWidget(timeBox);

    auto* textBox = new QGroupBox(GbkToQString("提醒内容"), this);
    auto* textForm = new QFormLayout(textBox);
    textForm->addRow(m_promptCheck);
    textForm->addRow(GbkToQString("提示内容:"), m_textEdit);
    layout->addWidget(textBox);

    auto* runBox = new QGroupBox(GbkToQString("运行程序"), this);
    auto* runForm = new QFormLayout(runBox);
    runForm->addRow(m_runCheck);
    runForm->addRow(GbkToQString("程序名称或命令内容:"), m_programEdit);
    runForm->addRow(GbkToQString("命令参数:"), m_parametersEdit);
    auto* runButtons = new QHBoxLayout;
    AddDialogButtons(this, runButtons,
                     {{kBrowseButton, "选择程序", [this] { OnBrowse(); }},
                      {kShutdownButton, "提醒时间到达时，自动关机", [this] { OnShutdownPreset(); }}});
    runForm->addRow(runButtons);
    layout->addWidget(runBox);
    layout->addLayout(OkCancelRow(this, [this] { OnOK(); }));
    m_textEdit->setMinimumWidth(280);
    // textChanged also fires when code sets the text, so a program filled in by a button updates
    // the check box too.
    connect(m_programEdit, &QLineEdit::textChanged, this, [this] { ShowRunCheck(); });
    // clicked reports the user's own clicks and not setChecked, so ShowRunCheck can clear the box
    // without losing the wish kept in m_runWanted.
    connect(m_runCheck, &QCheckBox::clicked, this, [this](bool checked) { m_runWanted = checked; });
}

// Pairs with CreateWindowHandle in the constructor, and runs before the QDialog base is destroyed.
CReminderEditDlg::~CReminderEditDlg()
{
    DestroyWindow();
}

int CReminderEditDlg::DoModal()
{
    if (!m_strCaption.empty()) setWindowTitle(GbkToQString(m_strCaption));
    WriteControls();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CReminderEditDlg::WriteControls()
{
    // A list's index is used as the value itself: 7 o'clock is index 7.
    m_hourList->setCurrentIndex(m_nHour);
    m_minuteList->setCurrentIndex(m_nMinute);
    m_secondList->setCurrentIndex(m_nSecond);
    // Set before the program text, because changing that text can run ShowRunCheck, which reads
    // it.
    m_runWanted = m_fields.run != 0;
    m_promptCheck->setChecked(m_fields.prompt != 0);
    SetEditText(m_programEdit, m_fields.program);
    SetEditText(m_textEdit, m_fields.text);
    SetEditText(m_parametersEdit, m_fields.parameters);
    // Needed when the program text did not change: no signal comes then, yet m_runWanted may
    // differ.
    ShowRunCheck();
}

void CReminderEditDlg::ShowRunCheck()
{
    // A name of blanks alone counts as no program.
    const bool named = !m_programEdit->text().trimmed().isEmpty();
    m_runCheck->setEnabled(named);
    m_runCheck->setChecked(named && m_runWanted);
}

void CReminderEditDlg::ReadControls()
{
    m_nHour = m_hourList->currentIndex();
    m_nMinute = m_minuteList->currentIndex();
    m_nSecond = m_secondList->currentIndex();
    // Without a program the box is clear, so run is stored as 0 whatever m_runWanted holds.
    m_fields.run = m_runCheck->isChecked() ? 1 : 0;
    m_fields.prompt = m_promptCheck->isChecked() ? 1 : 0;
    m_fields.program = EditText(m_programEdit);
    m_fields.text = EditText(m_textEdit);
    m_fields.parameters = EditText(m_parametersEdit);
}

void CReminderEditDlg::OnOK()
{
    ReadControls();
    // A combo box with nothing selected reports index -1, which the lower bounds catch. On a
    // refusal the dialog stays open with its contents.
    if (m_nHour < 0 || m_nHour > 23 || m_nMinute < 0 || m_nMinute > 59 || m_nSecond < 0 || m_nSecond > 59) {
        MessageBox(GetSafeHwnd(), "时间设置不合理!", "提示", MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (m_fields.program.empty() && m_fields.text.empty()) {
        MessageBox(GetSafeHwnd(), "提示内容或命令名称至少要填一项!", "提示", MB_OK | MB_ICONINFORMATION);
        return;
    }
    accept();
}

void CReminderEditDlg::OnBrowse()
{
    // The controls must be read first, since WriteControls later rewrites them all from the
    // members.
    ReadControls();
    const std::optional<std::string> chosen = ChooseOpenFile(GetSafeHwnd(), {"", "", "All Files (*.*)|*.*||"});
    // With no file chosen the controls have not been touched, and editing goes on.
    if (!chosen) return;
    m_fields.program = *chosen;
    WriteControls();
}

void CReminderEditDlg::OnShutdownPreset()
{
    ReadControls();
    // Replaces whatever program and parameters were entered. This fills in the form; the caller
    // gets the values through OK like typed ones.
    m_fields.program = kShutdownProgram;
    m_fields.parameters = kShutdownParameters;
    WriteControls();
}

bool EditReminderInDialog(const std::string& caption, DateTime& when, ReminderRecord& fields)
{
    CReminderEditDlg editor;
    editor.m_strCaption = caption;
    editor.m_nHour = when.hour, editor.m_nMinute = when.minute, editor.m_nSecond = when.second;
    editor.m_fields = fields;
    // The editor's members may already have changed through a refused OK or a button, so they are
    // copied out after IDOK alone; a cancel leaves the caller's values as they were.
    if (editor.DoModal() != IDOK) return false;
    // The year, month and day in when are not touched.
    when.hour = editor.m_nHour, when.minute = editor.m_nMinute, when.second = editor.m_nSecond;
    fields = editor.m_fields;
    return true;
}
