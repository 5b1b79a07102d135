#pragma once
// The notice popup: a small borderless window that slides up at the bottom right of the work area,
// shows one notice at a time with arrows to page through the others, and offers an action word and
// "关闭". The buddy panel's instance lets notices expire (never under the cursor, never plug-in tips).
// What a link does is up to the kinds its owner registers with Links().
#include "controls/frame_update.h"
#include "controls/notice_link_router.h"
#include "controls/notice_list.h"
#include "controls/popup_skin.h"
#include "platform/message_window.h"
#include "platform/win_types.h"

#include <QPixmap>
#include <QRect>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

constexpr UINT_PTR kNoticeSlideTimer = 1;    // every 10 ms while the popup rises
constexpr UINT_PTR kNoticeDisplayTimer = 2;  // every second while it is shown

class CNoticePopupDlg : public QWidget, public MessageWindow {
public:
    static constexpr int kWidth = 170;
    static constexpr int kHeight = 120;

    explicit CNoticePopupDlg(QWidget* parent = nullptr);
    ~CNoticePopupDlg() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void SetAutoExpire(BOOL autoExpire)
    {
        m_bAutoExpire = autoExpire;
        m_canvasStale = true;  // its action word changes
    }
    void SetOwnerWnd(HWND owner) { m_hOwnerWnd = owner; }
    // The kinds of link the popup's owner follows.
    NoticeLinkRouter& Links() { return m_links; }
    // Who hears a plug-in tip: a pressed button (the tip and the button's caption), and the window
    // closing on the tips it still holds, whose plug-ins may then let go of what they were handed.
    void SetPluginTipHandlers(std::function<void(const NoticeItem&, const std::string&)> onButton,
                              std::function<void(const NoticeItem&)> onClosed)
    {
        m_onTipButton = std::move(onButton);
        m_onTipsClosed = std::move(onClosed);
    }

    // Hears of every notice that leaves the list (expired, closed, answered or taken out).
    void SetNoticeGoneHandler(std::function<void(const NoticeItem&)> gone)
    {
        m_notices.SetGoneHandler(std::move(gone));
    }
    // Adds a notice (clearing the list first when asked) and, with show, shows the popup without
    // activating it. A lifetime of 0 or less adds nothing.
    void AddNotice(NoticeItem item, BOOL clearFirst, BOOL show);
    // Slides the popup in from below the work area: a hidden one is shown, a shown one starts its
    // slide again where it is (never hidden and shown again for it).
    void SlideIn();
    // Puts the display timer's next tick a whole period after now, when it runs.
    void RestartDisplayTimer();
    BOOL IsClosed() const { return m_nDisplayTimer == 0; }
    // Hides the popup; the notices stay.
    void ClosePopup(int = 0);
    // Empties the list and closes.
    void ClearAndClose();
    // Takes out the first notice that matches; the popup closes when none is left.
    void RemoveFirstNotice(const std::function<bool(const NoticeItem&)>& matches);
    // Takes out every notice that matches; the popup closes when none is left.
    void RemoveNotices(const std::function<bool(const NoticeItem&)>& matches);

    // The display tick: expiry, and closing when nothing is left.
    void OnDisplayTick();
    // Left and right clicks at client coordinates.
    void OnLButtonDown(QPoint at);
    void OnRButtonDown();

    const NoticeList& Notices() const { return m_notices; }
    // The hit areas of the arrows and the words.
    QRect m_rcAction, m_rcClose, m_rcPrev, m_rcNext;
    // Where it rests: the bottom right corner of the work area.
    QRect RestingGeometry() const;
    // The tip over a point: the arrows' names, the whole notice text over the text (which may not
    // fit), the link over the action word; empty elsewhere.
    QString ToolTipAt(QPoint at) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void StartSlide();
    void OnSlideTick();
    void StartDisplayTimer();
    void StopDisplayTimer();
    // A tick due before a period has passed since the last restart moves to that time instead.
    bool PostponeDisplayTick();
    void RemoveNotice(int index);
    void OnAction(int index);
    void OnClose(int index);
    // Tells the tip's plug-in which button was pressed, then takes the tip out.
    void AnswerPluginTip(int index, const std::string& button);
    BOOL IsCursorInside() const;
    QRect TextRect() const;  // where the notice text is drawn
    void ReadWorkArea();
    // Marks the picture stale and asks for one paint at the next frame: a burst of notices is drawn
    // once per frame, showing the latest.
    void ContentChanged();
    void DrawCanvas(const PopupSkin& colours);
    QPixmap NoticeIcon(int icon);

    NoticeList m_notices;
    NoticeLinkRouter m_links;
    std::function<void(const NoticeItem&, const std::string&)> m_onTipButton;
    std::function<void(const NoticeItem&)> m_onTipsClosed;
    BOOL m_bAutoExpire = FALSE;
    HWND m_hOwnerWnd = nullptr;
    UINT_PTR m_nDisplayTimer = 0;
    // A restart is only noted (a notice a message would otherwise cost a timer's stop and start); the
    // tick then comes a period after the last one, as if the timer had been started again.
    std::optional<std::chrono::steady_clock::time_point> m_displayRestartedAt;
    bool m_displayTickShortened = false;
    UINT_PTR m_nSlideTimer = 0;
    int m_nSlideOffset = 0;
    QRect m_workArea;
    FrameUpdate m_frameUpdate{this};
    // The popup as last drawn, kept until its notices or the skin's colours change.
    QPixmap m_canvas;
    PopupSkin m_canvasSkin;
    bool m_canvasStale = true;
    QPixmap m_applicationIcon;  // decoded once
};
