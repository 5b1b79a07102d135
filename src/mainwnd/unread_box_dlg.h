#pragma once
// The unread box: above the tray, one line per window waiting in the unread queue (its head image,
// name and number of waiting messages), "忽略" to dismiss them all and "查看全部" to open them all. It
// closes itself once the cursor has left it.
#include "platform/message_window.h"
#include "platform/win_types.h"

#include <QRect>
#include <QWidget>

#include <optional>
#include <vector>

class CMainDlg;

constexpr UINT_PTR kUnreadBoxHideTimer = 1;   // every second: closes the box once the cursor left it
constexpr UINT_PTR kUnreadBoxHoverTimer = 2;  // every 200 ms: follows the line under the cursor

class CUnreadBoxDlg : public QWidget, public MessageWindow {
public:
    static constexpr int kWidth = 190;
    static constexpr int kLineHeight = 30;
    static constexpr std::size_t kMaxLines = 17;

    explicit CUnreadBoxDlg(CMainDlg* mainDlg);
    ~CUnreadBoxDlg() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Copies the first entries of the unread queue and shows the box above the bottom right corner of
    // the work area (where the tray is), or with its first waiting line under the point given, unless it is
    // shown already.
    void ShowFor(const std::vector<QObject*>& windows, const std::vector<int>& kinds,
                 const std::vector<int>& counts, std::optional<QPoint> under = std::nullopt);
    // Stops both timers, empties the lists and hides the box.
    void HideBox();
    // A left click at client coordinates.
    void OnLButtonDown(QPoint at);

    std::vector<QObject*> m_windows;
    std::vector<int> m_kinds;
    std::vector<int> m_counts;
    int m_nHoverRow = 0;
    QRect m_rcIgnore, m_rcViewAll;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void OnHoverTick();
    void OnHideTick();
    // The name of a listed entry: the buddy's display name (or the window's title for a group).
    QString EntryName(std::size_t index) const;

    CMainDlg* m_pMainDlg;
};
