/*
 * Edits a TreeStyleValues copy, m_values, and not the settings directly. ShowValues moves the copy
 * into the controls and TakeValues reads it back. OK only takes the values and closes, leaving the
 * storing to the caller, while OnApply also stores them in m_pSettings and has m_applyToTree show
 * them. The caller therefore sets m_values before DoModal, and m_pSettings and m_applyToTree if
 * applying is to work.
 */
#include "settingsui/tree_style_dlg.h"

#include "common/settings.h"
#include "common/string_helpers.h"
#include "controls/fo_drop_color_button.h"
#include "desktop/file_dialog.h"
#include "controls/dialog_fields.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The thirteen colour buttons take consecutive ids from here, 1002 to 1014.
constexpr int kFirstColourButton = 1002;
constexpr int kBuiltInPictureBox = 1205;
constexpr int kPicturePathEdit = 1078;
constexpr int kBrowseButton = 1001;
constexpr int kHideHostBox = 1046;
constexpr std::size_t kMaxPicturePath = 258;

// Same order as TreeStyleValues::colours, as one index picks the label, the button and the value.
constexpr const char* kColourLabels[kTreeStyleColourCount] = {
    "渐变起始颜色:", "渐变终止颜色:", "填充颜色:", "边框颜色:", "填充颜色:", "备注名颜色:", "主机名颜色:",
    "IP颜色:",       "个性签名颜色:", "自定义组名称:", "用户名颜色:", "用户组名称:", "对方组名称:",
};

// Radio buttons of one choice, with their ids and the values they stand for (0, 1, ...).
QButtonGroup* Choice(QWidget* dialog, QBoxLayout* layout, std::initializer_list<std::pair<int, const char*>> items)
{
    auto* group = new QButtonGroup(dialog);
    int value = 0;
    for (const auto& [id, text] : items) {
        auto* radio = new QRadioButton(GbkToQString(text), dialog);
        radio->setObjectName(QString::number(id));
        // The group id is the item's position, not its control id, so checkedId() gives the stored
        // value directly: the third style, control 1164, yields 2. With nothing checked it gives
        // -1.
        group->addButton(radio, value++);
        layout->addWidget(radio);
    }
    return group;
}

QGroupBox* Framed(QWidget* dialog, const char* title, QLayout* inside)
{
    auto* box = new QGroupBox(GbkToQString(title), dialog);
    box->setLayout(inside);
    return box;
}

}  // namespace

// Has no owner window, so it can also be called while no dialog is open.
void TellMissingTreePicture(const std::string& path)
{
    MessageBox(nullptr, path + "  不存在", "提示", MB_OK | MB_ICONINFORMATION);
}

CTreeStyleDlg::CTreeStyleDlg(QWidget* parent)
    : QDialog(parent),
      m_builtInPicture(DialogCheckBox(this, kBuiltInPictureBox, "默认图片")),
      m_picturePath(DialogEdit(this, kPicturePathEdit, kMaxPicturePath)),
      m_browse(DialogButton(this, kBrowseButton, "...")),
      m_hideHost(DialogCheckBox(this, kHideHostBox, "有备注名称时不显示主机名"))
{
    setWindowTitle(GbkToQString("自定义树型控件风格"));
    CreateWindowHandle();

    auto* styles = new QVBoxLayout;
    m_style = Choice(this, styles,
                     {{1162, "1、系统默认风格"}, {1163, "2、背景图片填充"}, {1164, "3、渐变填充"}, {1165, "4、固定颜色填充"}});
    auto* picture = new QGridLayout;
    picture->addWidget(m_builtInPicture, 0, 0);
    picture->addWidget(m_picturePath, 1, 0);
    picture->addWidget(m_browse, 1, 1);
    auto* placement = new QHBoxLayout;
    m_placement = Choice(this, placement, {{1058, "图片位置平铺"}, {1059, "图片位置拉伸"}});
    picture->addLayout(placement, 2, 0, 1, 2);
    auto* gradient = new QHBoxLayout;
    m_gradient = Choice(this, gradient, {{1060, "水平方向渐变"}, {1061, "垂直方向渐变"}, {1062, "中心方向渐变"}});

    auto* colours = new QGridLayout;
    for (int i = 0; i < kTreeStyleColourCount; ++i) {
        auto* button = new CFODropColorButton(kFirstColourButton + i, this);
        button->setObjectName(QString::number(kFirstColourButton + i));
        button->setMinimumWidth(64);
        m_colours[i] = button;
        // Two colours share a row, each with a label and a button column. The last one, i = 12,
        // stands alone in row 6, columns 0 and 1.
        colours->addWidget(new QLabel(GbkToQString(kColourLabels[i]), this), i / 2, (i % 2) * 2);
        colours->addWidget(button, i / 2, (i % 2) * 2 + 1);
    }

    connect(m_builtInPicture, &QCheckBox::clicked, this, [this] { OnBuiltInPicture(); });
    connect(m_browse, &QPushButton::clicked, this, [this] { OnBrowsePicture(); });
    auto* buttons = new QHBoxLayout;
    AddDialogButtons(this, buttons, {{4, "还原为默认值", [this] { OnDefaults(); }}});
    buttons->addStretch();
    AddDialogButtons(this, buttons,
                     {{IDOK, "确定", [this] {
                           TakeValues();
                           accept();
                       }},
                      {IDCANCEL, "取消", [this] { reject(); }},
                      {3, "应用", [this] { OnApply(); }}});

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Framed(this, "背景风格", styles));
    layout->addWidget(Framed(this, "背景图片", picture));
    layout->addWidget(Framed(this, "渐变方向", gradient));
    layout->addWidget(Framed(this, "颜色", colours));
    layout->addWidget(m_hideHost);
    layout->addLayout(buttons);
}

CTreeStyleDlg::~CTreeStyleDlg()
{
    DestroyWindow();
}

// Shows m_values first, so whatever the caller put there is what the user sees. After IDOK the
// same member holds the edited values; after IDCANCEL it may still have changed through OnApply or
// OnDefaults.
int CTreeStyleDlg::DoModal()
{
    ShowValues();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CTreeStyleDlg::ShowValues()
{
    // button() returns null for a number without a radio button, and then no button is checked
    // here.
    if (QAbstractButton* style = m_style->button(m_values.style)) style->setChecked(true);
    m_builtInPicture->setChecked(m_values.builtInPicture != 0);
    SetEditText(m_picturePath, m_values.picturePath);
    if (QAbstractButton* placement = m_placement->button(m_values.stretch != 0 ? 1 : 0)) placement->setChecked(true);
    if (QAbstractButton* gradient = m_gradient->button(m_values.gradientMode)) gradient->setChecked(true);
    m_hideHost->setChecked(m_values.hideHostIfMemo != 0);
    for (int i = 0; i < kTreeStyleColourCount; ++i) {
        m_colours[i]->SetColor(m_values.colours[i]);
        m_colours[i]->update();
    }
    // setChecked does not send clicked, so the picture fields are brought in line by hand.
    OnBuiltInPicture();
}

void CTreeStyleDlg::TakeValues()
{
    // A style the dialog cannot show keeps its stored number.
    if (m_style->checkedId() >= 0) m_values.style = m_style->checkedId();
    m_values.builtInPicture = m_builtInPicture->isChecked() ? 1 : 0;
    m_values.picturePath = EditText(m_picturePath);
    // Anything other than the second button, including no selection, is stored as 0, tiled.
    m_values.stretch = m_placement->checkedId() == 1 ? 1 : 0;
    if (m_gradient->checkedId() >= 0) m_values.gradientMode = m_gradient->checkedId();
    m_values.hideHostIfMemo = m_hideHost->isChecked() ? 1 : 0;
    for (int i = 0; i < kTreeStyleColourCount; ++i)
        m_values.colours[i] = m_colours[i]->GetColor();
}

void CTreeStyleDlg::OnBuiltInPicture()
{
    // The path of the user's own picture can be edited only while the built-in one is off.
    // Read-only keeps the text visible, and TakeValues still reads it.
    const bool own = !m_builtInPicture->isChecked();
    m_picturePath->setReadOnly(!own);
    m_browse->setEnabled(own);
}

void CTreeStyleDlg::OnBrowsePicture()
{
    const std::optional<std::string> path = ChooseOpenFile(GetSafeHwnd(), {"", "bmp", "BMP图像文件(*.bmp)|*.bmp||"});
    if (path) SetEditText(m_picturePath, *path);
}

// Does nothing without a tree link or settings; the values then stay in the controls until OK
// takes them.
void CTreeStyleDlg::OnApply()
{
    if (!m_applyToTree || m_pSettings == nullptr) return;
    TakeValues();
    // Compared before storing, because StoreTreeStyleValues overwrites TreeBkStyle. Going from 0
    // to 1 asks for a refill, going from 1 to 2 only for a redraw.
    const bool refill = TreeStyleNeedsRefill(m_pSettings->TreeBkStyle, m_values.style);
    m_bApplied = TRUE;
    // A missing picture is reported but does not stop the update: the settings have already
    // switched to the built-in picture, and the tree is shown with that.
    if (!StoreTreeStyleValues(*m_pSettings, m_values))
        TellMissingTreePicture(std::string(FixedFieldText(m_pSettings->TreeBmpPath)));
    m_applyToTree(refill);
}

void CTreeStyleDlg::OnDefaults()
{
    m_values = DefaultTreeStyleValues();
    // The controls must show the defaults before OnApply runs, because its TakeValues reads them
    // back and would otherwise restore the old choices.
    ShowValues();
    OnApply();
}
