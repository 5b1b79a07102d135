/*
 * Lets the user set an opacity percentage per window kind, with each slider move previewed at
 * once. The opener fills m_percents and m_applyOpacity before DoModal and reads m_percents and
 * m_moved afterwards. Slider moves write straight into m_percents, so after Cancel it holds the
 * last slider values, not the initial ones.
 */
#include "settingsui/opacity_dlg.h"

#include "controls/dialog_fields.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QVBoxLayout>

namespace {

struct OpacityRow {
    OpacityKind kind;
    int sliderId, editId;
    const char* text;
};
// This is the order on screen, which differs from the enum's. It may be changed freely, since the
// controls are kept by kind.
constexpr OpacityRow kRows[] = {
    {OpacityKind::kMain, 1206, 1078, "主界面透明度"},
    {OpacityKind::kChat, 1207, 1079, "聊天对话框透明度"},
    {OpacityKind::kOther, 1208, 1080, "其它部分窗体透明度"},
    {OpacityKind::kNotice, 1209, 1081, "信息提示窗体透明度"},
};

}  // namespace

COpacityDlg::COpacityDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(GbkToQString("设置窗体透明度"));
    CreateWindowHandle();
    auto* grid = new QGridLayout;
    int line = 0;
    for (const OpacityRow& row : kRows) {
        auto* slider = new QSlider(Qt::Horizontal, this);
        slider->setObjectName(QString::number(row.sliderId));
        slider->setRange(0, kMaxOpacityPosition);
        slider->setMinimumWidth(200);
        QLineEdit* edit = DialogEdit(this, row.editId, 3);
        edit->setMaximumWidth(48);
        grid->addWidget(new QLabel(GbkToQString(row.text), this), line, 0);
        grid->addWidget(slider, line, 1);
        grid->addWidget(edit, line, 2);
        grid->addWidget(new QLabel("%", this), line++, 3);
        m_sliders[row.kind] = slider;
        m_edits[row.kind] = edit;
        connect(slider, &QSlider::valueChanged, this, [this, kind = row.kind](int position) {
            OnHScroll(kind, position);
        });
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(OkCancelRow(this, [this] { OnOK(); }));
}

COpacityDlg::~COpacityDlg()
{
    DestroyWindow();
}

int COpacityDlg::DoModal()
{
    for (OpacityKind kind : kOpacityKinds) {
        // Without the blocker, setValue would run OnHScroll, marking the slider as moved and
        // previewing before the user did anything. It would also round the percentage: 50 gives
        // position 127, which reads back as 49.
        const QSignalBlocker quiet(m_sliders[kind]);
        m_sliders[kind]->setValue(OpacityPositionOfPercent(m_percents[kind]));
        m_edits[kind]->setText(QString::number(m_percents[kind]));
    }
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void COpacityDlg::OnHScroll(OpacityKind kind, int position)
{
    m_moved[kind] = true;
    m_percents[kind] = OpacityPercentOfPosition(position);
    m_edits[kind]->setText(QString::number(m_percents[kind]));
    // The alpha comes from the position, not from the rounded percentage, so the preview follows
    // each step. Position 0 gives 255, opaque, and the highest, 204, gives 51.
    if (m_applyOpacity) m_applyOpacity(kind, 255 - position);
}

void COpacityDlg::OnOK()
{
    // Collected apart, so that one bad field leaves m_percents untouched.
    OpacityPercents typed{};
    for (OpacityKind kind : kOpacityKinds) {
        bool number = false;
        typed[kind] = m_edits[kind]->text().trimmed().toInt(&number);
        // An empty or non-numeric field leaves number false and is refused like a value out of
        // range.
        if (!number || typed[kind] < 0 || typed[kind] > kMaxOpacityPercent) {
            MessageBox(GetSafeHwnd(), "请输入一个在 0 和 80 之间的整数。", "提示", MB_OK | MB_ICONINFORMATION);
            m_edits[kind]->setFocus();
            m_edits[kind]->selectAll();
            return;
        }
    }
    m_percents = typed;
    accept();
}
