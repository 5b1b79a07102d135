/*
 * Draws a row of equal buttons from one image strip and turns presses into tool codes for other
 * windows. The x position divided by the button width gives the button for hovering, tooltips and
 * clicks alike. A press on a tool moves the lasting selection m_nCurrent, while undo and redo only
 * hold m_nPressed until the mouse is released. The enabled state of those two comes from outside
 * through WindowProc and decides both their image and whether a press counts.
 */
#include "controls/doodle_tool_bar.h"

#include "controls/artwork.h"
#include "controls/color_math.h"
#include "controls/coloured_tip.h"
#include "controls/frame_3d.h"
#include "controls/system_colors.h"
#include "desktop/widget_windows.h"

#include <QCursor>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {

constexpr UINT kToolImages = 292;
constexpr COLORREF kToolImagesMask = 0xECC7A9;
constexpr int kImageCount = 19;  // the 17 buttons, then undo and redo disabled
constexpr int kDisabledUndoImage = 17;
constexpr UINT_PTR kHoverTimer = 1;
constexpr UINT kHoverCheckMs = 100;
constexpr int kButtonCount = 17;

constexpr const char* kTips[kButtonCount] = {
    "选择\r\n请下面的图片中选择一个矩形部分进行移动、复制。",
    "橡皮擦\r\n使用选定橡皮擦形状涂去图中的一部分。",
    "用颜色填充\r\n使用当前的绘图色填充指定的某块区域。",
    "取色\r\n请在图片上选择一种颜色用以绘图。",
    "刷子\r\n用指定的形状和大小使用刷子绘图。",
    "铅笔\r\n使用选定的形状和线宽绘任意形状的线条。",
    "文字\r\n在图片中插入文字。",
    "喷枪\r\n用选定大小的喷枪进行绘图。\r\n喷枪绘图时如同时按下ctrl键，将用随机颜色进行喷枪绘图.",
    "曲线\r\n用选定的线宽和线型绘制一条曲线。\r\n绘制方法：\r\n四个点确定一条曲线，先在图上确定曲线的开始点和结束点，"
    "再点击中间两个点用来调节曲线形状。",
    "直线\r\n用选定的线宽和线型绘制一条直线。",
    "箭头\r\n用选定的线宽和线型绘制一个箭头。",
    "矩形\r\n用选定的填充模式绘制一个矩形。\r\n点击上方的填充模式按钮可设置填充、不填充、渐变填充。\r\n"
    "在不填充的模式下，同时按ctrl键时将用渐变填充.",
    "多边形\r\n用选定的填充模式绘制一个多边形。\r\n点击上方的填充模式按钮可设置填充、不填充、渐变填充。\r\n"
    "在不填充的模式下，同时按ctrl键时将用渐变填充.",
    "椭圆\r\n用选定的填充模式绘制一个椭圆。\r\n点击上方的填充模式按钮可设置填充、不填充、渐变填充。\r\n"
    "在不填充的模式下，同时按ctrl键时将用渐变填充.",
    "圆角矩形\r\n用选定的填充模式绘制一个圆角矩形。\r\n点击上方的填充模式按钮可设置填充、不填充、渐变填充。\r\n"
    "在不填充的模式下，同时按ctrl键时将用渐变填充.",
    "撤消",
    "反撤消",
};

// The frame covers rows 2 to 17, inside the coloured lines that paintEvent draws at rows 1 and 19.
// Button 3 starts at x = 60.
QRect ButtonFrame(int index)
{
    return QRect(CDoodleToolBar::kButtonSize * index, 2, CDoodleToolBar::kButtonSize, 16);
}

}  // namespace

CDoodleToolBar::CDoodleToolBar()
{
    // Without tracking, Qt reports moves only while a mouse button is held, and hovering would
    // light nothing.
    setMouseTracking(true);
}

CDoodleToolBar::~CDoodleToolBar()
{
    DestroyWindow();
}

BOOL CDoodleToolBar::Create(int x, int y, QWidget* parent, UINT id)
{
    setParent(parent);
    setObjectName(QString::number(id));
    setGeometry(x, y, kButtonCount * kButtonSize, kButtonSize);
    hide();
    return CreateWindowHandle();
}

int CDoodleToolBar::CodeOf(int button)
{
    // Code 16 is skipped: the last tool, button 14, sends 15, undo (15) sends 17 and redo (16)
    // sends 18.
    return button < kToolCount ? button + 1 : button + 2;
}

const char* CDoodleToolBar::TipOf(int button)
{
    return button >= 0 && button < kButtonCount ? kTips[button] : "";
}

void CDoodleToolBar::SetColors(COLORREF face, COLORREF frame)
{
    m_crFace = face;
    m_crFrame = frame;
}

void CDoodleToolBar::SetUndoRedo(BOOL undo, BOOL redo)
{
    if (undo == m_bUndo && redo == m_bRedo) return;
    m_bUndo = undo;
    m_bRedo = redo;
    update();
}

LRESULT CDoodleToolBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        case WM_DOODLE_UNDOREDO:
            // Comparing with 0 reduces the parameters to 0 or 1, so SetUndoRedo does not take two
            // different nonzero values for a change.
            SetUndoRedo(wParam != 0, lParam != 0);
            return 0;
        case WM_TIMER:
            if (wParam == kHoverTimer) OnHoverTimer();
            return 0;
        default:
            return MessageWindow::WindowProc(message, wParam, lParam);
    }
}

bool CDoodleToolBar::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const int index = help->pos().x() / kButtonSize;
        const QString tip = ColouredTip(TipOf(index), kChatTipColour, 220);
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this, QRect(index * kButtonSize, 0, kButtonSize, kButtonSize));
        return true;
    }
    return QWidget::event(event);
}

void CDoodleToolBar::paintEvent(QPaintEvent*)
{
    // The images are cut at the first paint and kept. If the strip cannot be loaded the list stays
    // empty, the buttons are left blank and the next paint tries again.
    if (m_images.isEmpty()) {
        const QImage strip = MaskedBitmap(LoadBitmapResource(kToolImages), kToolImagesMask);
        for (int i = 0; i < kImageCount && !strip.isNull(); ++i)
            m_images.push_back(QPixmap::fromImage(strip.copy(i * kButtonSize, 0, kButtonSize, kButtonSize)));
    }
    QPainter dc(this);
    dc.fillRect(rect(), ToQColor(m_crFace));
    for (int i = 0; i < kButtonCount && i < m_images.size(); ++i) {
        // A disabled undo or redo shows its greyed image.
        const int image = (i == kUndoButton && !m_bUndo) || (i == kRedoButton && !m_bRedo)
                              ? kDisabledUndoImage + (i - kUndoButton)
                              : i;
        // A disabled redo gives 17 + (16 - 15) = 18, the last image of the strip.
        if (image < m_images.size()) dc.drawPixmap(i * kButtonSize, 0, m_images[image]);
    }
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), shade = GetSysColor(COLOR_BTNSHADOW);
    if (m_nHot >= 0 && m_nHot != m_nCurrent && m_nHot != m_nPressed) Draw3dRect(dc, ButtonFrame(m_nHot), light, shade);
    const QRect current = ButtonFrame(m_nCurrent);
    // The sunken edge starts one pixel further in, so the red frame drawn after it covers its
    // right and bottom sides and leaves the top and left shading visible.
    Draw3dRect(dc, current.adjusted(1, 1, 0, 0), shade, light);
    Draw3dRect(dc, current, 0x0000FF, 0x0000FF);
    if (m_nPressed >= 0) Draw3dRect(dc, ButtonFrame(m_nPressed), shade, light);
    dc.fillRect(0, 1, width(), 1, ToQColor(m_crFrame));
    dc.fillRect(0, height() - 1, width(), 1, ToQColor(m_crFrame));
}

void CDoodleToolBar::mouseMoveEvent(QMouseEvent* event)
{
    m_nHot = event->position().toPoint().x() / kButtonSize;
    update();
    // The timer polls the cursor and clears the highlight once the mouse has left; OnHoverTimer
    // then stops it.
    SetTimer(kHoverTimer, kHoverCheckMs);
}

void CDoodleToolBar::OnHoverTimer()
{
    if (rect().contains(mapFromGlobal(QCursor::pos()))) return;
    m_nHot = -1;
    update();
    KillTimer(kHoverTimer);
}

void CDoodleToolBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    // Qt's default double-click handler calls this method too, so quick repeated clicks on undo
    // each count.
    const int i = event->position().toPoint().x() / kButtonSize;
    if (i < 0 || i >= kButtonCount) return;
    if (i == kUndoButton || i == kRedoButton) {
        if ((i == kUndoButton && !m_bUndo) || (i == kRedoButton && !m_bRedo)) return;
        m_nPressed = i;
    } else {
        m_nCurrent = i;
    }
    update();
    // The state is already updated here, so a receiver that asks for CurrentTool sees the new
    // tool. With no notify window set, the parent is not told either.
    if (m_hNotify == nullptr) return;
    ::SendMessage(m_hNotify, WM_DOODLE_TOOL, CodeOf(i), 0);
    if (HWND parent = WindowOfWidget(parentWidget())) ::SendMessage(parent, WM_DOODLE_TOOL, CodeOf(i), 0);
}

void CDoodleToolBar::mouseReleaseEvent(QMouseEvent*)
{
    if (m_nPressed < 0) return;
    m_nPressed = -1;
    update();
}
