/*
 * Edits four colours and a weekly flag held in m_colours and m_bWeekChange, with the buttons and
 * the check box as their view. DoModal moves the members into the controls, runs the dialog and
 * reads them back, so an opener sets the members first and looks at them afterwards. Applying and
 * restoring the defaults write the colours to the settings while the dialog is still open and
 * raise m_bApplied, the kind of flag FinishSkinColourDialog takes to put the old colours back on
 * cancel. OK and Cancel themselves write nothing to the settings.
 */
#include "settingsui/skin_colour_dlg.h"

#include "controls/fo_drop_color_button.h"
#include "controls/gradient_button.h"
#include "controls/gradient_dialog_button.h"
#include "controls/dialog_fields.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kFrameButton = 1230;
constexpr int kTopLeftButton = 1228;
constexpr int kBottomRightButton = 1229;
constexpr int kFontButton = 1234;
constexpr int kWeekChangeBox = 1239;
constexpr int kOkButton = 1006;
constexpr int kCancelButton = 1233;
constexpr int kApplyButton = 1231;
constexpr int kDefaultsButton = 1232;

CFODropColorButton* ColourButton(QWidget* dialog, int id)
{
    auto* button = new CFODropColorButton(id, dialog);
    // With the id as object name, a button can be looked up by its number through findChild.
    button->setObjectName(QString::number(id));
    button->setMinimumWidth(80);
    return button;
}

}  // namespace

CSkinColorDlg::CSkinColorDlg(QWidget* parent)
    : QDialog(parent),
      m_frame(ColourButton(this, kFrameButton)),
      m_topLeft(ColourButton(this, kTopLeftButton)),
      m_bottomRight(ColourButton(this, kBottomRightButton)),
      m_font(ColourButton(this, kFontButton)),
      m_weekChange(DialogCheckBox(this, kWeekChangeBox, "皮肤颜色每周天天换"))
{
    setWindowTitle(GbkToQString("设置皮肤颜色"));
    CreateWindowHandle();
    auto* grid = new QGridLayout;
    const std::pair<const char*, CFODropColorButton*> rows[] = {
        {"边框颜色", m_frame},
        {"左上角(背景)填充颜色", m_topLeft},
        {"右下角填充颜色", m_bottomRight},
        {"字体颜色", m_font},
    };
    int line = 0;
    for (const auto& [text, button] : rows) {
        grid->addWidget(new QLabel(GbkToQString(text), this), line, 0);
        // The row advances only here, after the label has been placed, so label and button share
        // one row.
        grid->addWidget(button, line++, 1);
    }
    auto* note = new QLabel(
        GbkToQString("(周一贵族紫,周二水晶蓝,周三天际蓝,周四苹果绿,周五沙漠黄,周六玫瑰红,周日Windows经典)"), this);
    note->setWordWrap(true);

    CGradientButton* ok = GradientDialogButton(this, kOkButton, "确定");
    CGradientButton* cancel = GradientDialogButton(this, kCancelButton, "取消");
    CGradientButton* apply = GradientDialogButton(this, kApplyButton, "应用");
    CGradientButton* defaults = GradientDialogButton(this, kDefaultsButton, "还原为默认值");
    // Enter presses OK here, unless another auto-default button has the focus; the settings dialog
    // swallows that key instead.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] {
        TakeValues();
        accept();
    });
    // Cancel takes the shown values as well, so m_colours is no record of the old colours: an
    // opener that wants to undo must copy them before DoModal.
    connect(cancel, &QPushButton::clicked, this, [this] {
        TakeValues();
        reject();
    });
    connect(apply, &QPushButton::clicked, this, [this] { OnApply(); });
    connect(defaults, &QPushButton::clicked, this, [this] { OnDefaults(); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(defaults);
    buttons->addStretch();
    for (QPushButton* button : {static_cast<QPushButton*>(ok), static_cast<QPushButton*>(cancel),
                                static_cast<QPushButton*>(apply)})
        buttons->addWidget(button);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(m_weekChange);
    layout->addWidget(note);
    layout->addLayout(buttons);
}

CSkinColorDlg::~CSkinColorDlg()
{
    DestroyWindow();
}

int CSkinColorDlg::DoModal()
{
    ShowValues();
    const int result = exec();
    // Closing the window keeps what the buttons show, as Cancel does.
    TakeValues();
    // Escape and the window's close button also end exec with Rejected, so whatever is not OK
    // becomes IDCANCEL.
    return result == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CSkinColorDlg::ShowValues()
{
    m_frame->SetColor(m_colours.frame);
    m_topLeft->SetColor(m_colours.topLeft);
    m_bottomRight->SetColor(m_colours.bottomRight);
    m_font->SetColor(m_colours.font);
    m_weekChange->setChecked(m_bWeekChange != 0);
    for (QWidget* button : {m_frame, m_topLeft, m_bottomRight, m_font})
        button->update();
}

void CSkinColorDlg::TakeValues()
{
    m_colours = {m_frame->GetColor(), m_topLeft->GetColor(), m_bottomRight->GetColor(), m_font->GetColor()};
    m_bWeekChange = m_weekChange->isChecked() ? TRUE : FALSE;
}

void CSkinColorDlg::WriteAndApply()
{
    m_bApplied = TRUE;
    // The settings come first: the link shows the colours they hold, so calling it earlier would
    // show the old ones.
    if (m_pSettings != nullptr) WriteSkinDialogColours(*m_pSettings, m_colours);
    if (m_applyColours) m_applyColours();
}

void CSkinColorDlg::OnApply()
{
    // Needed before the write, which uses m_colours and not the buttons. The weekly flag is read
    // too, but only its member changes; the settings do not get it here.
    TakeValues();
    WriteAndApply();
}

void CSkinColorDlg::OnDefaults()
{
    // Goes the opposite way from OnApply: the members take the defaults and ShowValues carries
    // them to the controls. Reading the controls first would serve nothing, as all five values are
    // replaced.
    m_colours = DefaultSkinDialogColours();
    m_bWeekChange = FALSE;
    ShowValues();
    WriteAndApply();
    update();
}
