/*
 * Builds the frame shared by the settings pages and moves plain values between controls and
 * CSettings. The box-and-member pairs that AddSettingChecks returns are meant to be kept:
 * LoadSettingChecks fills the boxes from them and ApplySettingChecks writes the same members back.
 * ReadNumberEdit returns FALSE for a refused number, which a page can pass on from Apply to stop
 * OK before the save.
 */
#include "settingsui/settings_page.h"

#include "common/settings.h"
#include "controls/page_caption.h"
#include "desktop/widget_windows.h"
#include "controls/dialog_fields.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include <string>

namespace {

constexpr int kCaptionStripId = 1222;

}  // namespace

CSettingsPage::CSettingsPage(int pageId, const char* caption, QWidget* parent) : QWidget(parent)
{
    setObjectName(QString::number(pageId));
    CreateWindowHandle();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* strip = new CPageCaptionStatic(GbkToQString(caption), this);
    strip->setObjectName(QString::number(kCaptionStripId));
    layout->addWidget(strip);
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(8, 4, 8, 4);
    layout->addLayout(m_body);
    layout->addStretch();
}

CSettingsPage::~CSettingsPage()
{
    DestroyWindow();
}

int NextGridRow(const QGridLayout* grid)
{
    return grid->count() == 0 ? 0 : grid->rowCount();
}

std::vector<BoundCheck> AddSettingChecks(QWidget* page, QGridLayout* grid, const std::vector<SettingCheck>& table,
                                         int columns)
{
    std::vector<BoundCheck> boxes;
    const int firstRow = NextGridRow(grid);
    int index = 0;
    for (const SettingCheck& check : table) {
        QCheckBox* box = DialogCheckBox(page, check.id, check.text);
        // Fills row by row: with 2 columns and firstRow 3, the third box (index 2) lands in row 4,
        // column 0. A columns of 0 would divide by zero.
        grid->addWidget(box, firstRow + index / columns, index % columns);
        boxes.push_back({box, check.value});
        ++index;
    }
    return boxes;
}

void LoadSettingChecks(const std::vector<BoundCheck>& boxes, const CSettings& settings)
{
    for (const BoundCheck& bound : boxes)
        bound.box->setChecked(settings.*bound.value != 0);
}

void ApplySettingChecks(const std::vector<BoundCheck>& boxes, CSettings& settings)
{
    // Other non-zero values do not survive a round trip: a stored 2 loads as ticked and comes back
    // as 1.
    for (const BoundCheck& bound : boxes)
        settings.*bound.value = bound.box->isChecked() ? 1 : 0;
}

BOOL ReadNumberEdit(QLineEdit* edit, int lowest, int highest, int* value)
{
    bool number = false;
    // Read as 64 bits so that 3000000000 still parses and then fails the range check, since it
    // does not fit an int. Empty text leaves number false.
    const long long typed = edit->text().trimmed().toLongLong(&number);
    if (number && typed >= lowest && typed <= highest) {
        *value = static_cast<int>(typed);
        return TRUE;
    }
    const std::string text = "请输入一个在 " + std::to_string(lowest) + " 和 " + std::to_string(highest) + " 之间的整数。";
    MessageBox(WindowOfWidget(edit->window()), text.c_str(), "提示", MB_OK | MB_ICONINFORMATION);
    edit->setFocus();
    edit->selectAll();
    return FALSE;
}

void SetNumberEdit(QLineEdit* edit, int value)
{
    edit->setText(QString::number(value));
}
