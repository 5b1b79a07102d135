/*
 * Builds dialog controls and moves values between them and GBK strings or address numbers. The
 * builders that take an id store it as the control's object name, which is how DialogControl finds
 * it again. Byte limits are enforced in the change signals, so they hold for text set by code as
 * well as for typing.
 */
#include "controls/dialog_fields.h"

#include "common/ip_address_text.h"
#include "common/string_helpers.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStringList>
#include <QTableWidget>

#include <algorithm>

QPushButton* DialogButton(QWidget* dialog, int id, const char* text)
{
    auto* button = new QPushButton(GbkToQString(text), dialog);
    // The decimal id is the lookup key of DialogControl, so ids should be unique within a dialog.
    button->setObjectName(QString::number(id));
    return button;
}

QCheckBox* DialogCheckBox(QWidget* dialog, int id, const char* text)
{
    auto* box = new QCheckBox(GbkToQString(text), dialog);
    box->setObjectName(QString::number(id));
    return box;
}

QComboBox* DialogNumberList(QWidget* dialog, int id, int count)
{
    auto* list = new QComboBox(dialog);
    list->setObjectName(QString::number(id));
    for (int i = 0; i < count; ++i)
        list->addItem(QString::asprintf("%02d", i));
    return list;
}

void AddDialogButtons(QWidget* dialog, QBoxLayout* layout, const std::vector<DialogButtonSpec>& buttons)
{
    for (const DialogButtonSpec& button : buttons) {
        QPushButton* control = DialogButton(dialog, button.id, button.text);
        // The dialog is the connection's context, so the handler is dropped when the dialog is
        // destroyed.
        QObject::connect(control, &QPushButton::clicked, dialog, button.onClick);
        layout->addWidget(control);
    }
}

QHBoxLayout* OkCancelRow(QDialog* dialog, const std::function<void()>& onOk)
{
    QPushButton* ok = DialogButton(dialog, IDOK, "确定");
    QPushButton* cancel = DialogButton(dialog, IDCANCEL, "取消");
    ok->setDefault(true);
    // OK only runs the handler, which has to close the dialog itself; Cancel rejects directly.
    QObject::connect(ok, &QPushButton::clicked, dialog, onOk);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // The row has no parent yet, and the caller must add it to a layout.
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

QLineEdit* DialogEdit(QWidget* dialog, int id, std::size_t maxBytes)
{
    auto* edit = new QLineEdit(dialog);
    edit->setObjectName(QString::number(id));
    // A typed character that would pass the limit is refused, as a limited edit of the records does.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, maxBytes](const QString& text) {
        // The limit counts GBK bytes, not characters: with a limit of 4, "abc中" takes 5 bytes and
        // is cut to "abc".
        std::string bytes = QStringToGbk(text);
        if (bytes.size() <= maxBytes) return;
        QString cut = text;
        while (!cut.isEmpty() && QStringToGbk(cut).size() > maxBytes)
            cut.chop(1);
        // Without the blocker, setText would emit textChanged and run this handler again from
        // within itself.
        const QSignalBlocker quiet(edit);
        edit->setText(cut);
    });
    return edit;
}

QPlainTextEdit* DialogTextBox(QWidget* dialog, int id, std::size_t maxBytes)
{
    auto* box = new QPlainTextEdit(dialog);
    box->setObjectName(QString::number(id));
    QObject::connect(box, &QPlainTextEdit::textChanged, box, [box, maxBytes] {
        // Measured as TextBoxText returns it, with two bytes per line break: "ab", a break and
        // "cd" count as 6.
        if (TextBoxText(box).size() <= maxBytes) return;
        QString cut = box->toPlainText();
        while (!cut.isEmpty() && ReplaceAll(QStringToGbk(cut), "\n", "\r\n").size() > maxBytes)
            cut.chop(1);
        const QSignalBlocker quiet(box);
        box->setPlainText(cut);
        // setPlainText leaves the cursor at the start, where further typing would go in front of
        // the text.
        box->moveCursor(QTextCursor::End);
    });
    return box;
}

std::string TextBoxText(const QPlainTextEdit* box)
{
    return ReplaceAll(QStringToGbk(box->toPlainText()), "\n", "\r\n");
}

void SetTextBoxText(QPlainTextEdit* box, const std::string& text)
{
    // The reverse of TextBoxText: strings outside the box carry "\r\n", the box works with "\n".
    box->setPlainText(GbkToQString(ReplaceAll(text, "\r\n", "\n")));
}

QWidget* DialogControl(QWidget* dialog, int id)
{
    // Searches nested children too, and gives null when no control has that id.
    return dialog->findChild<QWidget*>(QString::number(id));
}

QLineEdit* IpAddressEdit(QWidget* dialog, int id)
{
    auto* edit = new QLineEdit(dialog);
    edit->setObjectName(QString::number(id));
    // A validator, not an input mask: a mask puts a short field's digits into the next field's place.
    static const QRegularExpression dottedQuad(
        "((25[0-5]|2[0-4][0-9]|1?[0-9]?[0-9])\\.){0,3}(25[0-5]|2[0-4][0-9]|1?[0-9]?[0-9])?");
    // Each part of the pattern is optional, so unfinished input such as "10.0." or an empty field
    // is accepted while typing, but 256 is not. The edit owns the validator.
    edit->setValidator(new QRegularExpressionValidator(dottedQuad, edit));
    edit->setMaxLength(15);
    return edit;
}

DWORD ReadIpAddressEdit(const QLineEdit* edit)
{
    const QStringList fields = edit->text().split('.');
    DWORD address = 0;
    for (int i = 0; i < 4; ++i) {
        // Missing or empty fields count as 0, so "10.1" reads as 10.1.0.0.
        const int value = i < fields.size() ? fields[i].trimmed().toInt() : 0;
        address = (address << 8) | static_cast<DWORD>(std::min(value, 255));
    }
    return address;
}

void SetIpAddressEdit(QLineEdit* edit, DWORD address)
{
    // Address 0 stands for no address and is shown as an empty field, which ReadIpAddressEdit
    // turns back into 0.
    edit->setText(address == 0 ? QString() : QString::fromStdString(FormatIpAddress(address)));
}

std::string EditText(const QLineEdit* edit)
{
    return QStringToGbk(edit->text());
}

void SetEditText(QLineEdit* edit, const std::string& text)
{
    // An edit made by DialogEdit cuts the text if it exceeds its limit, since setText emits
    // textChanged.
    edit->setText(GbkToQString(text));
}

// Each column is given as its GBK title and its width in pixels.
QTableWidget* DialogReportList(QWidget* dialog, int id, const std::vector<std::pair<const char*, int>>& columns)
{
    auto* list = new QTableWidget(dialog);
    list->setObjectName(QString::number(id));
    // The columns must exist before the loop, which runs over them and sets their headers.
    list->setColumnCount(static_cast<int>(columns.size()));
    for (int column = 0; column < list->columnCount(); ++column) {
        list->setHorizontalHeaderItem(column, new QTableWidgetItem(GbkToQString(columns[column].first)));
        list->setColumnWidth(column, columns[column].second);
    }
    list->verticalHeader()->hide();
    list->setShowGrid(true);
    // A click selects a whole row, one at a time, and cells cannot be edited in place, so the list
    // works as a record picker.
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return list;
}
