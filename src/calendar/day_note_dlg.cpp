#include "calendar/day_note_dlg.h"

#include "controls/dialog_fields.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"

#include <QGroupBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

constexpr int kNoteEdit = 1104;
constexpr std::size_t kNoteBytes = 5000;

}  // namespace

CDayNoteDlg::CDayNoteDlg(QWidget* parent)
    : QDialog(parent), m_noteEdit(DialogTextBox(this, kNoteEdit, kNoteBytes))
{
    setWindowTitle(GbkToQString("日程安排与记事"));
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox(GbkToQString("安排与记事内容"), this);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->addWidget(m_noteEdit);
    layout->addWidget(box);
    layout->addLayout(OkCancelRow(this, [this] {
        m_strNote = TextBoxText(m_noteEdit);
        accept();
    }));
    resize(360, 260);
}

int CDayNoteDlg::DoModal()
{
    if (!m_strCaption.empty()) setWindowTitle(GbkToQString(m_strCaption));
    SetTextBoxText(m_noteEdit, m_strNote);
    // The caret goes to the end, nothing selected, so typing adds to the note.
    m_noteEdit->moveCursor(QTextCursor::End);
    m_noteEdit->setFocus();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}
