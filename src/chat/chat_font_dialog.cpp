/*
 * Runs Qt's own font dialog with a colour row built into it and turns the outcome into a chat font
 * record. The stored font goes in as a QFont, the colour row joins the dialog's grid before it is
 * shown, and after acceptance font and colour are read back and laid over the stored record. Texts
 * in the source are GBK bytes, so they are converted before Qt gets them.
 */
#include "chat/chat_font_dialog.h"

#include "chat/chat_font_qt.h"
#include "common/string_helpers.h"
#include "controls/color_math.h"
#include "platform/text_encoding.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

namespace {

struct NamedColour {
    const char* name;  // GBK
    // Blue is in the high byte and red in the low one, so 0x0000FF is red and 0xFF0000 blue.
    COLORREF colour;
};

// The text colours a font dialog offers, in their usual order.
constexpr NamedColour kTextColours[] = {
    {"黑色", 0x000000}, {"褐红色", 0x000080}, {"绿色", 0x008000}, {"橄榄色", 0x008080},
    {"深蓝色", 0x800000}, {"紫色", 0x800080}, {"深青色", 0x808000}, {"灰色", 0x808080},
    {"银色", 0xC0C0C0}, {"红色", 0x0000FF}, {"酸橙色", 0x00FF00}, {"黄色", 0x00FFFF},
    {"蓝色", 0xFF0000}, {"紫红色", 0xFF00FF}, {"水绿色", 0xFFFF00}, {"白色", 0xFFFFFF},
};

void AddColourItem(QComboBox& box, const QString& name, COLORREF colour)
{
    QPixmap swatch(24, 12);
    swatch.fill(ToQColor(colour));
    // The data must stay a uint: AddColourRow searches for it and ChooseChatFont reads it back in
    // that type.
    box.addItem(QIcon(swatch), name, static_cast<uint>(colour));
}

// The colour row goes above the dialog's buttons.
QComboBox* AddColourRow(QFontDialog& dialog, COLORREF current)
{
    auto* box = new QComboBox(&dialog);
    box->setObjectName("chatFontColour");
    for (const NamedColour& entry : kTextColours) AddColourItem(*box, GbkToQString(entry.name), entry.colour);
    int index = box->findData(static_cast<uint>(current));
    // A colour outside the table, say 0x123456, gets an item of its own at the end, so accepting
    // the dialog without touching the box keeps it.
    if (index < 0) {
        AddColourItem(*box, GbkToQString("自定义"), current);
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);

    auto* label = new QLabel(GbkToQString("颜色(&C):"), &dialog);
    label->setBuddy(box);
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(box);
    row->addStretch();
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    if (grid == nullptr) return box;
    // The buttons leave the grid and come back below the colours. With 5 rows the colours go to
    // row 5, and rowCount(), read again, puts the buttons in row 6.
    if (buttons != nullptr) grid->removeWidget(buttons);
    grid->addLayout(row, grid->rowCount(), 0, 1, grid->columnCount());
    if (buttons != nullptr) grid->addWidget(buttons, grid->rowCount(), 0, 1, grid->columnCount());
    return box;
}

}  // namespace

std::optional<ChatFont> ChooseChatFont(QWidget* parent, const ChatFont& current)
{
    QFontDialog dialog(QFontOfChatFont(current), parent);
    // A native dialog would not show the row added to this one's layout.
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    dialog.setWindowTitle(GbkToQString("字体"));
    const QComboBox* colours = AddColourRow(dialog, current.color);
    // A face this desktop lacks (the standard 宋体 on most) shows as a stand-in: unless the user picks
    // another family, the stored face stays, so that peers keep seeing it.
    const QString shownFamily = dialog.currentFont().family();
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QFont selected = dialog.selectedFont();
    ChatFont chosen = ChatFontOfQFont(selected, static_cast<COLORREF>(colours->currentData().toUInt()), current);
    if (selected.family() == shownFamily) CopyFixedField(chosen.lfFaceName, current.lfFaceName);
    return chosen;
}
