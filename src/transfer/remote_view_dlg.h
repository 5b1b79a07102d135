#pragma once
// The remote viewer: the helper's window on the assisted user's desktop. It connects to the assisted
// side's port 2426, pulls a picture of the whole desktop every interval, shows it with scroll bars or
// full screen (F10), and forwards the helper's mouse and keys only while the assisted user's grant of
// control stands (the mask -1; 64 is view only). It ends when the session ends (the still-viewing test
// fails), when it loses the link for six ticks, or when the helper closes it; its end is reported once
// with the assisted side's address. The menu sets the colours, the compression and the interval.
#include "platform/global_memory.h"
#include "platform/message_window.h"
#include "platform/win_types.h"
#include "transfer/remote_screen_wnd.h"
#include "transfer/remote_viewer_link.h"
#include "transfer/screen_frame_decoder.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>

class QAction;
class QInputEvent;
class QMenuBar;

class CRemoteViewDlg : public QWidget, public MessageWindow {
public:
    static constexpr int kMissedTicksToEnd = 6;
    static constexpr int kReconnectMs = 4000;

    explicit CRemoteViewDlg(QWidget* parent = nullptr);
    ~CRemoteViewDlg() override;

    // Where to connect (address network order), the colour depth kept from the opener and the
    // interval between pictures; a new connect starts.
    void SetConnection(DWORD address, UINT port, int colourDepth, UINT intervalMs);
    void SetControlMask(int mask);
    int ControlMask() const { return m_inputMask; }
    // Drops the picture and the control, as a reopened viewer starts.
    void Reset();

    // TRUE while the session the viewer belongs to runs; the end of the viewer, with the address.
    std::function<bool()> stillViewing;
    std::function<void(DWORD address)> onEnded;

    UINT ColourMode() const { return m_colourMode; }
    UINT Compression() const { return m_compression; }
    UINT Interval() const { return m_interval; }
    BOOL IsConnected() const { return m_link.IsConnected(); }
    const CRemoteScreenWnd& Screen() const { return m_screen; }
    // Sets the picture's coding; JPEG is true colour, so the colour items are greyed with it.
    void SetColourMode(UINT mode);
    void SetCompression(UINT compression);
    void SetInterval(UINT intervalMs);
    void ToggleFullScreen();
    // Leaves the link and hides the window, reporting the end once.
    void Disconnect();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void BuildMenu();
    void UpdateMenuChecks();
    void OnTick();
    void OnConnected(BOOL connected);
    void OnInput(QInputEvent* event);
    void Forward(BYTE command, UINT first, UINT second, UINT third, int argumentCount);
    void AskInterval();

    ScreenFrameDecoder m_decoder;  // before the link, whose thread feeds it and ends first
    CRemoteViewerLink m_link;
    QMenuBar* m_menuBar = nullptr;
    CRemoteScreenWnd m_screen;
    QTimer m_timer;
    DWORD m_address = 0;
    UINT m_port = 0;
    int m_colourDepth = 24;
    UINT m_interval = 200;
    UINT m_colourMode = 3;
    UINT m_compression = 3;
    int m_inputMask = 64;
    bool m_fullScreen = false;
    bool m_ended = true;
    int m_missedTicks = 0;
    DWORD m_lastConnectTick = 0;
    QAction* m_colourItems[3] = {};
    QAction* m_rawItem = nullptr;
    QAction* m_jpegItem = nullptr;
    QAction* m_intervalItems[6] = {};
};
