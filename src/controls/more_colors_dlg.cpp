/*
 * Carries one colour, m_crColor, through a modal dialog. DoModal seeds the honeycomb, the swatch
 * and the two text fields from it, and from then on new colours come in from a message of the
 * honeycomb, from the standard dialog or from the pixel under the pointer. These routes meet in
 * TakeColor, which stores the colour and refreshes the displays. Callers set m_crColor before
 * DoModal and read it afterwards; a cancel does not restore the old value.
 */
#include "controls/more_colors_dlg.h"

#include "controls/artwork.h"
#include "controls/color_math.h"
#include "controls/fo_color_messages.h"
#include "controls/fo_sys_colors.h"
#include "controls/screen_capture.h"
#include "platform/text_encoding.h"

#include <QColorDialog>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include <algorithm>
#include <cstdio>

namespace {

constexpr UINT kPickerImage = 340;
constexpr int kHoneycombId = 4232;

// Dialog units of the dialog's font to pixels.
QRect Dlu(int x, int y, int w, int h)
{
    // Multiplying before dividing keeps the fraction until the end: the dialog's 329 by 217 units
    // become 493 by 352 pixels, 987 / 2 and 2821 / 8 rounded down.
    return QRect(x * 3 / 2, y * 13 / 8, w * 3 / 2, h * 13 / 8);
}

// A label at its place, as wide as its text needs; a mnemonic in it leads to the buddy.
QLabel* Label(QWidget* parent, const char* text, QRect where, QWidget* buddy = nullptr)
{
    auto* label = new QLabel(GbkToQString(text), parent);
    label->setBuddy(buddy);
    where.setWidth(std::max(where.width(), label->sizeHint().width()));
    label->setGeometry(where);
    return label;
}

QLineEdit* ReadOnlyEdit(QWidget* parent, QRect where)
{
    auto* edit = new QLineEdit(parent);
    edit->setReadOnly(true);
    edit->setGeometry(where);
    return edit;
}

QPushButton* Button(QWidget* parent, const char* text, QRect where)
{
    auto* button = new QPushButton(GbkToQString(text), parent);
    button->setGeometry(where);
    return button;
}

}  // namespace

BOOL RunStandardColorDialog(QWidget* parent, COLORREF& colour)
{
    const QColor chosen = QColorDialog::getColor(ToQColor(colour), parent);
    // Cancelling yields an invalid colour, so the caller's value stays as it was.
    if (!chosen.isValid()) return FALSE;
    colour = ToColorRef(chosen);
    return TRUE;
}

CMoreColorsDlg::CMoreColorsDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(GbkToQString("更多颜色"));
    setFixedSize(Dlu(0, 0, 329, 217).size());
    CreateWindowHandle();

    Label(this, "RGB:", Dlu(225, 17, 17, 8));
    m_rgbText = ReadOnlyEdit(this, Dlu(246, 14, 76, 14));
    m_hexText = ReadOnlyEdit(this, Dlu(246, 33, 76, 14));
    Label(this, "&Hex:", Dlu(225, 36, 17, 8), m_hexText);
    m_customButton = Button(this, "&自定义...", Dlu(246, 71, 76, 20));
    connect(m_customButton, &QPushButton::clicked, this, [this] { OnCustomColor(); });
    m_picker = new CFOImageStatic(this);
    m_picker->setText(GbkToQString("选择..."));
    m_picker->setGeometry(Dlu(246, 95, 76, 20));
    m_picker->LoadImages(kPickerImage, -1, 0xFFFFFF);
    // A press on the picker goes to the picker and not to the dialog, so the dialog has to filter
    // its events to see a drag begin.
    m_picker->installEventFilter(this);
    m_pickerCursor = QCursor(QPixmap::fromImage(LoadArtwork(QStringLiteral("cursors/338"), QSize(32, 32))), 2, 29);
    m_swatch = new CFOColorButton(this);
    m_swatch->setGeometry(Dlu(246, 146, 76, 36));
    Label(this, "&New:", Dlu(225, 148, 17, 8), m_swatch);
    Label(this, "当前:", Dlu(222, 172, 20, 8));
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    // One dialog unit comes to 13 / 8 = 1 pixel; the extra pixel makes room for the dark and the
    // light line of a sunken rule.
    line->setGeometry(Dlu(8, 190, 314, 1).adjusted(0, 0, 0, 1));
    QPushButton* ok = Button(this, "确定", Dlu(206, 195, 55, 15));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button(this, "取消", Dlu(267, 195, 55, 15)), &QPushButton::clicked, this, &QDialog::reject);

    m_honeycomb.Create(WS_CHILD | WS_VISIBLE, Dlu(7, 7, 194, 175), this, 0xFFFFFF, FALSE);
    m_honeycomb.setObjectName(QString::number(kHoneycombId));
    m_honeycomb.Palette()->SetFrameStyle(kFoFrameEtched);
    m_honeycomb.Palette()->SetShowCustom(FALSE);
    m_honeycomb.Palette()->Layout();
}

CMoreColorsDlg::~CMoreColorsDlg()
{
    DestroyWindow();
}

void CMoreColorsDlg::OnInitDialog()
{
    m_honeycomb.Palette()->SetCurrent(m_crColor);
    m_swatch->SetColors(m_crColor, m_crColor);
    // FALSE, because the honeycomb already has this colour from SetCurrent above.
    TakeColor(m_crColor, FALSE);
}

int CMoreColorsDlg::RunStandardInstead()
{
    // Whatever the user answers there, its colour is taken.
    QColorDialog standard(ToQColor(m_crColor), parentWidget());
    const int result = standard.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
    // currentColor() is read after the dialog has closed, so a cancelled run can still change
    // m_crColor and only the return value tells the two answers apart.
    m_crColor = ToColorRef(standard.currentColor());
    return result;
}

int CMoreColorsDlg::DoModal()
{
    if (FoSysColors().bitsPerPixel < 8) return RunStandardInstead();
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CMoreColorsDlg::TakeColor(COLORREF color, BOOL updateHoneycomb)
{
    m_crColor = color;
    m_swatch->SetColor(color);
    if (updateHoneycomb) m_honeycomb.Palette()->SetCurrent(color);
    char text[32];
    // COLORREF keeps red in the low byte, so 0x0000FF is shown as 255,0,0 and as FF0000.
    std::snprintf(text, sizeof text, "%u,%u,%u", GetRValue(color), GetGValue(color), GetBValue(color));
    m_rgbText->setText(QString::fromLatin1(text));
    std::snprintf(text, sizeof text, "%02X%02X%02X", GetRValue(color), GetGValue(color), GetBValue(color));
    m_hexText->setText(QString::fromLatin1(text));
}

LRESULT CMoreColorsDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_FOCOLOR_CHOSEN) {
        // The honeycomb reported this colour and needs no highlight from here, hence FALSE.
        TakeColor(static_cast<COLORREF>(wParam), FALSE);
        return 0;
    }
    return MessageWindow::WindowProc(message, wParam, lParam);
}

void CMoreColorsDlg::OnCustomColor()
{
    // A copy goes to the standard dialog; TRUE makes the honeycomb follow a colour it did not
    // report.
    COLORREF color = m_crColor;
    if (RunStandardColorDialog(this, color)) TakeColor(color, TRUE);
}

void CMoreColorsDlg::StartPicking()
{
    m_bPicking = TRUE;
    // The press began on the picker, so without the grab the moves and the release would go there;
    // with it they reach this dialog, even from outside its window.
    grabMouse(m_pickerCursor);
}

void CMoreColorsDlg::EndPicking()
{
    m_bPicking = FALSE;
    releaseMouse();
}

void CMoreColorsDlg::PickAt(QPoint screenPoint)
{
    const QPixmap pixel = CaptureScreenRect(QRect(screenPoint, QSize(1, 1)));
    // When the capture yields nothing, the last colour stays.
    if (pixel.isNull()) return;
    TakeColor(ToColorRef(pixel.toImage().pixelColor(0, 0)), TRUE);
}

bool CMoreColorsDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_picker && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        StartPicking();
        // Consumed here, the press does not reach the picker's own handling.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool CMoreColorsDlg::event(QEvent* event)
{
    // Shift+Tab leaves from the honeycomb, whatever had the focus.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Backtab) {
        m_honeycomb.setFocus(Qt::OtherFocusReason);
        focusNextPrevChild(false);
        return true;
    }
    return QDialog::event(event);
}

void CMoreColorsDlg::mouseMoveEvent(QMouseEvent* event)
{
    if (m_bPicking) PickAt(event->globalPosition().toPoint());
    QDialog::mouseMoveEvent(event);
}

void CMoreColorsDlg::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_bPicking) EndPicking();
    QDialog::mouseReleaseEvent(event);
}

void CMoreColorsDlg::keyPressEvent(QKeyEvent* event)
{
    if (m_bPicking && event->key() == Qt::Key_Escape) {
        EndPicking();
        // Returning here keeps Escape from QDialog, which would close the dialog; a colour already
        // picked stays.
        return;
    }
    QDialog::keyPressEvent(event);
}

void CMoreColorsDlg::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() != QEvent::PaletteChange) return;
    FoSysColors().Refresh();
    if (FoSysColors().bitsPerPixel < 8 && isVisible()) {
        // Hiding first keeps the two dialogs from being on screen together; done() then sets the
        // result that exec() in DoModal returns.
        hide();
        done(RunStandardInstead() == IDOK ? QDialog::Accepted : QDialog::Rejected);
        return;
    }
    update();
}
