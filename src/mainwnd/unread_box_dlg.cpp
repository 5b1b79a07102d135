#include "mainwnd/unread_box_dlg.h"

#include "common/string_helpers.h"
#include "controls/app_settings.h"
#include "controls/artwork.h"
#include "controls/color_math.h"
#include "controls/gradient_fill.h"
#include "controls/popup_skin.h"
#include "controls/ui_fonts.h"
#include "desktop/work_area.h"
#include "mainwnd/main_dlg.h"
#include "mainwnd/pending_icon.h"
#include "platform/text_encoding.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstdio>

namespace {

constexpr UINT kHideTickMs = 1000;
constexpr UINT kHoverTickMs = 200;

}  // namespace

CUnreadBoxDlg::CUnreadBoxDlg(CMainDlg* mainDlg)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      m_pMainDlg(mainDlg)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setMouseTracking(true);
    CreateWindowHandle();
    ApplyNoticeOpacity(this);
}

CUnreadBoxDlg::~CUnreadBoxDlg()
{
    DestroyWindow();
}

LRESULT CUnreadBoxDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER) {
        if (wParam == kUnreadBoxHoverTimer) OnHoverTick();
        if (wParam == kUnreadBoxHideTimer) OnHideTick();
        return 0;
    }
    return MessageWindow::WindowProc(message, wParam, lParam);
}

void CUnreadBoxDlg::ShowFor(const std::vector<QObject*>& windows, const std::vector<int>& kinds,
                            const std::vector<int>& counts, std::optional<QPoint> under)
{
    if (isVisible()) return;
    const std::size_t n = std::min({windows.size(), kinds.size(), counts.size(), kMaxLines});
    if (n == 0) return;
    m_windows.assign(windows.begin(), windows.begin() + n);
    m_kinds.assign(kinds.begin(), kinds.begin() + n);
    m_counts.assign(counts.begin(), counts.begin() + n);
    const QRect work = CornerWorkArea();
    const int height = static_cast<int>(n + 2) * kLineHeight;
    QRect box(work.x() + work.width() - kWidth - 1, work.y() + work.height() - height, kWidth, height);
    // With the point on its first waiting line, the box stays until the cursor leaves it, as over the tray.
    if (under) {
        const int left = under->x() - kWidth / 2, top = under->y() - kLineHeight * 3 / 2;
        box.moveTopLeft(QPoint(std::min(std::max(left, work.left()), box.left()),
                               std::min(std::max(top, work.top()), box.top())));
    }
    setGeometry(box);
    m_rcIgnore = QRect(QPoint(13, height - 20), QPoint(39, height - 1));
    m_rcViewAll = QRect(QPoint(120, height - 20), QPoint(179, height - 1));
    m_nHoverRow = 0;
    show();
    raise();
    KillTimer(kUnreadBoxHideTimer);
    KillTimer(kUnreadBoxHoverTimer);
    SetTimer(kUnreadBoxHideTimer, kHideTickMs);
    SetTimer(kUnreadBoxHoverTimer, kHoverTickMs);
}

void CUnreadBoxDlg::HideBox()
{
    KillTimer(kUnreadBoxHideTimer);
    KillTimer(kUnreadBoxHoverTimer);
    m_nHoverRow = 0;
    m_windows.clear();
    m_kinds.clear();
    m_counts.clear();
    hide();
}

void CUnreadBoxDlg::OnHoverTick()
{
    const int row = mapFromGlobal(QCursor::pos()).y() / kLineHeight;
    if (row == m_nHoverRow) return;
    m_nHoverRow = row;
    update();
}

void CUnreadBoxDlg::OnHideTick()
{
    update();
    if (!rect().contains(mapFromGlobal(QCursor::pos()))) HideBox();
}

void CUnreadBoxDlg::mouseMoveEvent(QMouseEvent* event)
{
    const bool onWord = m_rcIgnore.contains(event->position().toPoint()) ||
                        m_rcViewAll.contains(event->position().toPoint());
    setCursor(onWord ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void CUnreadBoxDlg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) OnLButtonDown(event->position().toPoint());
}

void CUnreadBoxDlg::OnLButtonDown(QPoint at)
{
    if (m_pMainDlg == nullptr) return;
    // The box's lists are copies: opening a window changes the queue, not them.
    const std::vector<QObject*> listed = m_windows;
    if (m_rcIgnore.contains(at)) {
        for (QObject* window : listed) m_pMainDlg->OpenPendingWindow(window, FALSE, FALSE);
        HideBox();
        return;
    }
    if (m_rcViewAll.contains(at)) {
        for (QObject* window : listed) m_pMainDlg->OpenPendingWindow(window, TRUE, FALSE);
        HideBox();
        return;
    }
    const int line = at.y() / kLineHeight - 1;
    if (line < 0 || line >= static_cast<int>(listed.size())) return;
    m_pMainDlg->OpenPendingWindow(listed[line], TRUE, TRUE);
    HideBox();
}

QString CUnreadBoxDlg::EntryName(std::size_t index) const
{
    if (const BuddyRecord* peer = PendingPeer(m_windows[index])) return GbkToQString(FixedFieldText(peer->displayName));
    const auto* widget = qobject_cast<const QWidget*>(m_windows[index]);
    return widget != nullptr ? widget->windowTitle() : QString();
}

void CUnreadBoxDlg::paintEvent(QPaintEvent*)
{
    const auto [top, bottom, frame, text] = CurrentPopupSkin();
    const int R = width(), B = height();
    QPixmap canvas(size());
    QPainter painter(&canvas);
    painter.fillRect(QRect(0, 0, R, kLineHeight), ToQColor(frame));
    GradientFillRect(painter, QRect(0, kLineHeight, R, B - kLineHeight), GRADIENT_VERTICAL, top, bottom);
    painter.drawPixmap(QRect(1, 1, 28, 28), LoadIconResource(kApplicationIconId));
    painter.setFont(UiFont(13));
    painter.setPen(ToQColor(text));
    painter.drawText(QRect(30, 2, R - 30, 28), Qt::AlignCenter | Qt::TextSingleLine, GbkToQString("托 维 克 未 读 消 息"));
    painter.setPen(ToQColor(frame));
    painter.drawRect(0, 0, R - 1, B - 1);

    const ImageList* small = AppHeadImages(FALSE);
    const ImageList* large = AppHeadImages(TRUE);
    const int imageCount = small != nullptr ? static_cast<int>(small->size()) : 0;
    for (std::size_t i = 0; i < m_windows.size(); ++i) {
        const int lineTop = kLineHeight + kLineHeight * static_cast<int>(i);
        if (static_cast<int>(i) + 1 == m_nHoverRow) {
            painter.setPen(ToQColor(frame));
            painter.setBrush(ToQColor(top));
            painter.drawRect(QRect(QPoint(12, lineTop + 3), QPoint(R - 13, lineTop + 26)));
            painter.setBrush(Qt::NoBrush);
        }
        if (m_windows[i] == nullptr) continue;
        const BuddyRecord* peer = PendingPeer(m_windows[i]);
        const int image = m_kinds[i] == 1 ? kGroupRoomImage
                          : peer != nullptr ? PendingImageIndex(0, *peer, imageCount)
                                            : 1;
        if (large != nullptr && image >= 0 && image < large->size())
            painter.drawPixmap(QRect(14, lineTop + 5, 20, 20), (*large)[image]);
        painter.setPen(ToQColor(text));
        painter.drawText(QRect(40, lineTop, R - 50 - 40, kLineHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         EntryName(i));
        char count[16];
        std::snprintf(count, sizeof count, "(%d)", m_counts[i]);
        painter.drawText(QRect(R - 50, lineTop, 37, kLineHeight), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                         count);
    }
    painter.setPen(ToQColor(kPopupWordBlue));
    painter.drawText(m_rcIgnore, Qt::AlignCenter | Qt::TextSingleLine, GbkToQString("忽略"));
    painter.drawText(m_rcViewAll, Qt::AlignCenter | Qt::TextSingleLine, GbkToQString("查看全部"));
    painter.end();
    QPainter(this).drawPixmap(0, 0, canvas);
}
