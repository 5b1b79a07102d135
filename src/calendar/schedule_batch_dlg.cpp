/*
 * Builds and runs the dialog that enters notes and reminders for a whole series of days. The
 * constructor creates the controls and connects them, DoModal fills in the current date and time
 * and waits, and the chosen category and mode decide which fields can be edited. OK gathers the
 * fields into a form without checking them and passes it to m_batch, which applies it or returns a
 * refusal with a message and a control to focus. The dialog closes on success and stays open after
 * a refusal.
 */
#include "calendar/schedule_batch_dlg.h"

#include "controls/dialog_fields.h"
#include "desktop/file_dialog.h"
#include "platform/date_time.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

// Ids become the object names of lists and labels, and DialogControl takes them to find a control
// again, so each must stay unique within the dialog.
constexpr int kHourList = 1115, kMinuteList = 1046, kSecondList = 1047;
constexpr int kPromptCheck = 1116, kRunCheck = 1117;
constexpr int kProgramEdit = 1114, kParametersEdit = 1207;
constexpr int kBrowseButton = 1001, kShutdownButton = 1002;
constexpr int kDateLabels[3] = {1129, 1130, 1131};
constexpr int kHint = 1132;
// Rows are the single date, the start and the end; columns are year, month and day, the order in
// which the edits, labels and form texts are indexed.
constexpr int kDateIds[3][3] = {{IDC_BATCH_YEAR, IDC_BATCH_MONTH, IDC_BATCH_DAY},
                                {IDC_BATCH_START_YEAR, IDC_BATCH_START_MONTH, IDC_BATCH_START_DAY},
                                {IDC_BATCH_END_YEAR, IDC_BATCH_END_MONTH, IDC_BATCH_END_DAY}};
constexpr std::size_t kFieldBytes = 4999;  // what one stored value holds
constexpr std::size_t kNumberBytes = 4;

QComboBox* ChoiceList(QWidget* dialog, int id, std::initializer_list<const char*> items)
{
    auto* list = new QComboBox(dialog);
    list->setObjectName(QString::number(id));
    for (const char* item : items)
        list->addItem(GbkToQString(item));
    // Qt selects the first item added to an empty list, so the choice is cleared after filling.
    list->setCurrentIndex(-1);
    return list;
}

QLabel* Label(QWidget* dialog, int id, const char* text)
{
    auto* label = new QLabel(GbkToQString(text), dialog);
    // Id 0 leaves a caption without a name, for labels that are not looked up.
    if (id != 0) label->setObjectName(QString::number(id));
    return label;
}

// A row of year, month and day edits after its caption.
void AddDateRow(QWidget* dialog, QGridLayout* grid, int row, QLabel* caption, QLineEdit* (&edits)[3],
                const int (&ids)[3], QLabel* const* labels)
{
    grid->addWidget(caption, row, 0);
    static const char* const kUnits[3] = {"年", "月", "日"};
    for (int part = 0; part < 3; ++part) {
        edits[part] = DialogEdit(dialog, ids[part], kNumberBytes);
        edits[part]->setMaximumWidth(part == 0 ? 56 : 40);
        // The caption takes column 0, edits go to 1, 3 and 5, and units to 2, 4 and 6, seven
        // columns in all. Labels passed in replace the fixed units so that ApplyMode can reword
        // them.
        grid->addWidget(edits[part], row, 1 + 2 * part);
        grid->addWidget(labels != nullptr ? labels[part] : Label(dialog, 0, kUnits[part]), row, 2 + 2 * part);
    }
}

void SetDate(QLineEdit* const (&edits)[3], const DateTime& day)
{
    edits[0]->setText(QString::number(day.year));
    edits[1]->setText(QString::number(day.month));
    edits[2]->setText(QString::number(day.day));
}

void ReadDate(QLineEdit* const (&edits)[3], std::string (&texts)[3])
{
    for (int part = 0; part < 3; ++part)
        texts[part] = EditText(edits[part]);
}

}  // namespace

// The order of the list entries is part of the logic: the category's index is compared with the
// kBatch constants, and the mode's index goes to BatchModeLayout and into the form. A new or moved
// entry needs both sides changed.
CScheduleEditDlg::CScheduleEditDlg(CScheduleBook& book, QWidget* parent)
    : QDialog(parent),
      m_categoryList(ChoiceList(this, IDC_BATCH_CATEGORY, {"安排", "提醒", "安排并提醒"})),
      m_modeList(ChoiceList(this, IDC_BATCH_MODE,
                            {"公历指定日期", "公历每年", "公历每月", "农历指定日期", "农历每年", "农历每月",
                             "每星期", "每天"})),
      m_dateLabels{Label(this, kDateLabels[0], "年"), Label(this, kDateLabels[1], "月"),
                   Label(this, kDateLabels[2], "日")},
      m_hint(Label(this, kHint, "")),
      m_noteEdit(DialogTextBox(this, IDC_BATCH_NOTE, kFieldBytes)),
      m_hourList(DialogNumberList(this, kHourList, 24)),
      m_minuteList(DialogNumberList(this, kMinuteList, 60)),
      m_secondList(DialogNumberList(this, kSecondList, 60)),
      m_promptCheck(DialogCheckBox(this, kPromptCheck, "出现提示窗口")),
      m_promptEdit(DialogEdit(this, IDC_BATCH_PROMPT_TEXT, kFieldBytes)),
      m_runCheck(DialogCheckBox(this, kRunCheck, "提醒时直接运行程序")),
      m_programEdit(DialogEdit(this, kProgramEdit, kFieldBytes)),
      m_parametersEdit(DialogEdit(this, kParametersEdit, kFieldBytes)),
      m_batch(book, [this](const std::string& question) {
          return MessageBox(GetSafeHwnd(), question, "Tovik", MB_YESNO | MB_ICONQUESTION) == IDYES;
      })
{
    setWindowTitle(GbkToQString("日程安排与提醒"));
    CreateWindowHandle();
    auto* layout = new QVBoxLayout(this);

    auto* kindRow = new QHBoxLayout;
    kindRow->addWidget(Label(this, 0, "类别:"));
    kindRow->addWidget(m_categoryList);
    kindRow->addWidget(Label(this, 0, "方式:"));
    kindRow->addWidget(m_modeList);
    layout->addLayout(kindRow);

    auto* dateBox = new QGroupBox(GbkToQString("日期"), this);
    auto* dates = new QGridLayout(dateBox);
    AddDateRow(this, dates, 0, Label(this, 0, "日期:"), m_dateEdits, kDateIds[0], m_dateLabels);
    AddDateRow(this, dates, 1, Label(this, 0, "起始日期:"), m_startEdits, kDateIds[1], nullptr);
    AddDateRow(this, dates, 2, Label(this, 0, "终止日期:"), m_endEdits, kDateIds[2], nullptr);
    // Room for the weekly hint's two lines always, so that choosing a mode does not move the fields.
    m_hint->setWordWrap(true);
    m_hint->setFixedHeight(2 * m_hint->fontMetrics().lineSpacing() + 2);
    dates->addWidget(m_hint, 3, 0, 1, 7);
    layout->addWidget(dateBox);

    auto* noteBox = new QGroupBox(GbkToQString("安排内容"), this);
    (new QVBoxLayout(noteBox))->addWidget(m_noteEdit);
    m_noteEdit->setFixedHeight(60);
    layout->addWidget(noteBox);

    auto* reminderBox = new QGroupBox(GbkToQString("提醒"), this);
    auto* reminder = new QGridLayout(reminderBox);
    auto* timeRow = new QHBoxLayout;
    timeRow->addWidget(Label(this, 0, "提醒时间:"));
    for (QComboBox* list : {m_hourList, m_minuteList, m_secondList})
        timeRow->addWidget(list);
    timeRow->addStretch();
    reminder->addLayout(timeRow, 0, 0, 1, 2);
    reminder->addWidget(m_promptCheck, 1, 0, 1, 2);
    reminder->addWidget(Label(this, 0, "提示内容:"), 2, 0);
    reminder->addWidget(m_promptEdit, 2, 1);
    reminder->addWidget(m_runCheck, 3, 0, 1, 2);
    reminder->addWidget(Label(this, 0, "程序名称或命令内容:"), 4, 0);
    reminder->addWidget(m_programEdit, 4, 1);
    reminder->addWidget(Label(this, 0, "命令参数:"), 5, 0);
    reminder->addWidget(m_parametersEdit, 5, 1);
    auto* runButtons = new QHBoxLayout;
    // ApplyCategory finds these two buttons by id and calls setEnabled on them, so they have to
    // exist before DoModal runs.
    AddDialogButtons(this, runButtons,
                     {{kBrowseButton, "选择程序", [this] { OnBrowse(); }},
                      {kShutdownButton, "提醒时间到达时，自动关机", [this] { OnShutdownPreset(); }}});
    reminder->addLayout(runButtons, 6, 0, 1, 2);
    layout->addWidget(reminderBox);
    layout->addLayout(OkCancelRow(this, [this] { OnOK(); }));
    m_promptEdit->setMinimumWidth(240);

    // Connected last, so that filling and clearing the lists above does not call the handlers.
    QObject::connect(m_categoryList, &QComboBox::currentIndexChanged, this,
                     [this](int index) { OnCategoryChanged(index); });
    QObject::connect(m_modeList, &QComboBox::currentIndexChanged, this, [this](int index) { ApplyMode(index); });
}

CScheduleEditDlg::~CScheduleEditDlg()
{
    DestroyWindow();
}

int CScheduleEditDlg::DoModal()
{
    // The lists start with nothing chosen, so both halves are enabled directly instead of through
    // OnCategoryChanged, which disables a half its index does not match.
    ApplyCategory(true, true);
    // One reading of the clock serves all three dates and the time, so they cannot disagree around
    // midnight.
    const DateTime now = DateTime::Now();
    SetDate(m_dateEdits, now);
    SetDate(m_startEdits, now);
    SetDate(m_endEdits, now);
    // Hour, minute and second are used as list indexes here, and ReadForm takes the indexes back
    // as values.
    m_hourList->setCurrentIndex(now.hour);
    m_minuteList->setCurrentIndex(now.minute);
    m_secondList->setCurrentIndex(now.second);
    ApplyMode(-1);
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CScheduleEditDlg::ApplyCategory(bool note, bool reminder)
{
    m_noteEdit->setEnabled(note);
    // The element type is spelled out because the controls are of different classes, which a plain
    // braced list could not deduce.
    for (QWidget* control : std::initializer_list<QWidget*>{
             m_hourList, m_minuteList, m_secondList, m_promptCheck, m_runCheck, m_promptEdit, m_programEdit,
             DialogControl(this, kBrowseButton), DialogControl(this, kShutdownButton)})
        control->setEnabled(reminder);
}

void CScheduleEditDlg::OnCategoryChanged(int index)
{
    ApplyCategory(index == kBatchNotes || index == kBatchNotesAndReminders,
                  index == kBatchReminders || index == kBatchNotesAndReminders);
}

void CScheduleEditDlg::ApplyMode(int mode)
{
    const ScheduleBatchLayout shown = BatchModeLayout(mode);
    for (int part = 0; part < 3; ++part)
        m_dateLabels[part]->setText(GbkToQString(shown.labels[part]));
    // The labels are set for every mode, but a layout marked unchanged keeps the previous enabled
    // fields and hint.
    if (shown.unchanged) return;
    // Disabled edits keep their text and ReadForm reads them all the same; the mode goes into the
    // form with them.
    for (int part = 0; part < 3; ++part) {
        m_dateEdits[part]->setEnabled(shown.date[part]);
        m_startEdits[part]->setEnabled(shown.start[part]);
        m_endEdits[part]->setEnabled(shown.end[part]);
    }
    m_hint->setText(GbkToQString(shown.hint));
}

void CScheduleEditDlg::OnBrowse()
{
    const std::optional<std::string> chosen = ChooseOpenFile(GetSafeHwnd(), {"", "", "All Files (*.*)|*.*||"});
    // Without a chosen file the program field keeps its text.
    if (chosen) SetEditText(m_programEdit, *chosen);
}

void CScheduleEditDlg::OnShutdownPreset()
{
    // Both fields are overwritten, while the check boxes stay as they are.
    SetEditText(m_programEdit, kShutdownProgram);
    SetEditText(m_parametersEdit, kShutdownParameters);
}

// The dates stay text, and a list without a choice gives -1; judging them is left to m_batch.
ScheduleBatchForm CScheduleEditDlg::ReadForm() const
{
    ScheduleBatchForm form;
    form.category = m_categoryList->currentIndex();
    form.mode = m_modeList->currentIndex();
    ReadDate(m_dateEdits, form.date);
    ReadDate(m_startEdits, form.start);
    ReadDate(m_endEdits, form.end);
    form.note = TextBoxText(m_noteEdit);
    form.hour = m_hourList->currentIndex();
    form.minute = m_minuteList->currentIndex();
    form.second = m_secondList->currentIndex();
    // Values go in by position, in the order of the stored record: prompt flag, text, run flag,
    // program, parameters, state.
    form.fields = {m_promptCheck->isChecked() ? 1 : 0, EditText(m_promptEdit), m_runCheck->isChecked() ? 1 : 0,
                   EditText(m_programEdit), EditText(m_parametersEdit), kReminderPending};
    return form;
}

void CScheduleEditDlg::OnOK()
{
    const std::optional<ScheduleBatchRefusal> refused = m_batch.Apply(ReadForm());
    if (!refused) {
        accept();
        return;
    }
    MessageBox(GetSafeHwnd(), refused->message, "Tovik", MB_OK | MB_ICONINFORMATION);
    // Done after the message box has closed, so that the focus ends in the refused field. An id
    // without a control leaves the focus alone.
    if (QWidget* field = DialogControl(this, refused->focus)) field->setFocus();
}
