/*
 * Supplies the pieces that group dialogs share: input fields, notes, message boxes, the window
 * icon and the information grid. Labels are created with the dialog as parent, so Qt deletes them
 * along with it. Literal texts pass through a GBK conversion before Qt shows them.
 */
#include "groups/group_dialog_parts.h"

#include "controls/app_settings.h"
#include "controls/artwork.h"
#include "controls/dialog_fields.h"
#include "groups/group_tree_rows.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

constexpr UINT kFallbackIcon = 128;

}  // namespace

QLineEdit* GroupPasswordEdit(QWidget* dialog, int id)
{
    QLineEdit* edit = DialogEdit(dialog, id, 15);
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QLabel* GroupDialogNote(QWidget* dialog, const char* text)
{
    auto* note = new QLabel(GbkToQString(text), dialog);
    note->setWordWrap(true);
    return note;
}

void TellUser(HWND owner, const std::string& text)
{
    MessageBox(owner, text, "提示", MB_OK | MB_ICONINFORMATION);
}

void SetGroupDialogIcon(QWidget& dialog)
{
    const ImageList* images = AppHeadImages(FALSE);
    // The size must exceed the index for the lookup to be valid; a missing or short image list
    // falls back to the resource icon.
    if (images != nullptr && images->size() > kGroupImage)
        dialog.setWindowIcon(QIcon(images->at(kGroupImage)));
    else
        dialog.setWindowIcon(LoadIconResourceSizes(kFallbackIcon));
}

// Returns the first free row, so the caller can continue below. Three pairs fill rows 0 to 2, the
// introduction takes row 3, the notice row 4, and the result is 5.
int AddGroupInfoGrid(QWidget* dialog, QGridLayout* grid, const std::vector<LabelledPair>& pairs,
                     QWidget* introduction, QWidget* notice)
{
    const auto label = [dialog](const char* text) { return new QLabel(GbkToQString(text), dialog); };
    int line = 0;
    for (const LabelledPair& pair : pairs) {
        grid->addWidget(label(pair.leftLabel), line, 0);
        grid->addWidget(pair.left, line, 1);
        grid->addWidget(label(pair.rightLabel), line, 2);
        grid->addWidget(pair.right, line, 3);
        ++line;
    }
    grid->addWidget(label("群简介:"), line, 0);
    grid->addWidget(introduction, line++, 1, 1, 3);
    grid->addWidget(label("群公告:"), line, 0);
    grid->addWidget(notice, line++, 1, 1, 3);
    return line;
}
