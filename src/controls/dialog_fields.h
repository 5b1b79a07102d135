#pragma once
// Building blocks of the program's small dialogs and settings pages: buttons and edits that carry their
// control ids as object names (tests find them so), and edits whose text is limited in GBK bytes, the
// unit of the records they fill.
#include "platform/win_types.h"

#include <functional>
#include <string>
#include <vector>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QDialog;
class QHBoxLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QWidget;

QPushButton* DialogButton(QWidget* dialog, int id, const char* text);
// A report list with the id: the columns' titles and widths in pixels, whole rows selected one at a
// time, grid lines, nothing edited in place.
QTableWidget* DialogReportList(QWidget* dialog, int id, const std::vector<std::pair<const char*, int>>& columns);
QCheckBox* DialogCheckBox(QWidget* dialog, int id, const char* text);
// A drop-down list with the id holding "00" up to count - 1 in two digits (hours, minutes, seconds).
QComboBox* DialogNumberList(QWidget* dialog, int id, int count);
// Buttons with their ids and texts, each running its handler when clicked, added to the layout.
struct DialogButtonSpec {
    int id;
    const char* text;
    std::function<void()> onClick;
};
void AddDialogButtons(QWidget* dialog, QBoxLayout* layout, const std::vector<DialogButtonSpec>& buttons);
// The row of the default button "确定" (IDOK), which runs onOk, and "取消" (IDCANCEL), which rejects.
QHBoxLayout* OkCancelRow(QDialog* dialog, const std::function<void()>& onOk);
// An edit with the id that takes at most maxBytes GBK bytes.
QLineEdit* DialogEdit(QWidget* dialog, int id, std::size_t maxBytes);
// A multi-line edit with the id whose text, its line breaks counted as "\r\n", takes at most maxBytes
// GBK bytes.
QPlainTextEdit* DialogTextBox(QWidget* dialog, int id, std::size_t maxBytes);
// Its text with "\r\n" line breaks, as records keep them.
std::string TextBoxText(const QPlainTextEdit* box);
void SetTextBoxText(QPlainTextEdit* box, const std::string& text);
// The control of an id inside the dialog; null when there is none.
QWidget* DialogControl(QWidget* dialog, int id);

// An address field of four numbers; a blank number counts as 0.
QLineEdit* IpAddressEdit(QWidget* dialog, int id);
// Host order (192.168.1.10 is 0xC0A8010A); 0 empties the field.
DWORD ReadIpAddressEdit(const QLineEdit* edit);
void SetIpAddressEdit(QLineEdit* edit, DWORD address);

std::string EditText(const QLineEdit* edit);
void SetEditText(QLineEdit* edit, const std::string& text);
