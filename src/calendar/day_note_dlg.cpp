/*
 * Lays out the note editor and runs it modally. The free function puts the controls on the dialog
 * it is given, and the class adds the round trip: DoModal writes m_strNote into the edit, and OK
 * copies the edit back before accepting. A cancel leaves m_strNote as the caller set it.
 */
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

QPlainTextEdit* BuildNoteEditor(QDialog* dialog, const std::function<void()>& onOk)
{
    dialog->setWindowTitle(GbkToQString("日程安排与记事"));
    QPlainTextEdit* edit = DialogTextBox(dialog, kNoteEdit, kNoteBytes);
    auto* layout = new QVBoxLayout(dialog);
    auto* box = new QGroupBox(GbkToQString("安排与记事内容"), dialog);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->addWidget(edit);
    layout->addWidget(box);
    layout->addLayout(OkCancelRow(dialog, onOk));
    dialog->resize(360, 260);
    return edit;
}

// m_noteEdit is still unset while the lambda is made; it is read when OK is pressed, after the
// initializer has stored the edit.
CDayNoteDlg::CDayNoteDlg(QWidget* parent)
    : QDialog(parent), m_noteEdit(BuildNoteEditor(this, [this] {
          m_strNote = TextBoxText(m_noteEdit);
          accept();
      }))
{
}

int CDayNoteDlg::DoModal()
{
    // An empty caption keeps the title the window already has.
    if (!m_strCaption.empty()) setWindowTitle(GbkToQString(m_strCaption));
    SetTextBoxText(m_noteEdit, m_strNote);
    // The caret goes to the end, nothing selected, so typing adds to the note.
    m_noteEdit->moveCursor(QTextCursor::End);
    m_noteEdit->setFocus();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}
