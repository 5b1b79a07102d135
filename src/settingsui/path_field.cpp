/*
 * Builds a row of a path edit and a "..." button for a settings page. Both public functions start
 * from the same bare row and differ in the dialog a click opens and in what they accept from it.
 * The row's layout is returned unplaced, so the caller must add it to a layout of its own.
 */
#include "settingsui/path_field.h"

#include "common/file_helpers.h"
#include "desktop/file_dialog.h"
#include "desktop/widget_windows.h"
#include "controls/dialog_fields.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace {

PathField MakeRow(QWidget* page, int editId, int buttonId, std::size_t maxBytes)
{
    PathField field{DialogEdit(page, editId, maxBytes), DialogButton(page, buttonId, "..."), new QHBoxLayout};
    field.browse->setFixedWidth(32);
    // The edit takes the stretch, so a wider page lengthens the path and not the button.
    field.row->addWidget(field.edit, 1);
    field.row->addWidget(field.browse);
    return field;
}

}  // namespace

PathField AddPathField(QWidget* page, int editId, int buttonId, std::size_t maxBytes, const std::string& filter,
                       const std::string& defaultExtension, const std::string& defaultName)
{
    PathField field = MakeRow(page, editId, buttonId, maxBytes);
    // The strings are captured by value because the click comes after this function has returned.
    // With page as context the connection ends when the page is destroyed.
    QObject::connect(field.browse, &QPushButton::clicked, page,
                     [page, edit = field.edit, filter, defaultExtension, defaultName] {
                         const SaveFileRequest request{defaultName, defaultExtension, filter};
                         if (const auto chosen = ChooseOpenFile(WindowOfWidget(page->window()), request))
                             SetEditText(edit, *chosen);
                     });
    return field;
}

PathField AddFolderField(QWidget* page, int editId, int buttonId, std::size_t maxBytes)
{
    PathField field = MakeRow(page, editId, buttonId, maxBytes);
    QObject::connect(field.browse, &QPushButton::clicked, page, [page, edit = field.edit] {
        const std::vector<std::string> chosen = ChooseFolder(WindowOfWidget(page->window()), "增加文件夹:");
        // The empty test must come first, since front() needs an element.
        if (!chosen.empty() && IsFolder(chosen.front())) SetEditText(edit, chosen.front());
    });
    return field;
}
