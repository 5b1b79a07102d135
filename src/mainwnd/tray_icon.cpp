#include "mainwnd/tray_icon.h"

#include "common/string_helpers.h"
#include "desktop/work_area.h"
#include "platform/message_window.h"
#include "platform/text_encoding.h"

#include <QCursor>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>

namespace {

constexpr int kHoverPollMs = 200;

// The mouse message a click on the icon stands for; 0 for clicks the program does not answer.
UINT MouseMessageOf(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
        case QSystemTrayIcon::Trigger:
            return WM_LBUTTONUP;
        case QSystemTrayIcon::DoubleClick:
            return WM_LBUTTONDBLCLK;
        case QSystemTrayIcon::Context:
            return WM_RBUTTONUP;
        default:
            return 0;
    }
}

class DesktopTrayShell : public TrayShell {
public:
    ~DesktopTrayShell() override { SetTrayIconPlace({}); }
    BOOL NotifyIcon(DWORD operation, const NotifyIconData& data) override
    {
        switch (operation) {
            case NIM_ADD:
                if (!IsWindow(data.window) || !TrayAvailable()) return FALSE;
                Add(data);
                return TRUE;
            case NIM_MODIFY:
                if (m_icon == nullptr || !m_icon->isVisible()) return FALSE;
                Apply(data);
                return TRUE;
            case NIM_DELETE:
                if (m_icon == nullptr || !m_icon->isVisible()) return FALSE;
                m_icon->hide();
                return TRUE;
            default:
                return FALSE;
        }
    }

    BOOL TrayAvailable() const override { return QSystemTrayIcon::isSystemTrayAvailable(); }

private:
    void Add(const NotifyIconData& data)
    {
        m_icon = std::make_unique<QSystemTrayIcon>();
        // Posted, so a menu opened for a click runs outside the tray's own signal.
        QObject::connect(m_icon.get(), &QSystemTrayIcon::activated,
                         [window = data.window, message = data.callbackMessage,
                          id = data.id](QSystemTrayIcon::ActivationReason reason) {
                             if (const UINT mouse = MouseMessageOf(reason))
                                 PostMessage(window, message, id, mouse);
                         });
        Apply(data);
        m_icon->show();
        SetTrayIconPlace([icon = m_icon.get()] { return icon->isVisible() ? icon->geometry() : QRect(); });
        // Qt reports no pointer over the icon: where the tray tells the icon's place (XEmbed trays),
        // the cursor's arrival on it stands for the mouse-move message.
        m_hoverPoll = std::make_unique<QTimer>();
        QObject::connect(m_hoverPoll.get(), &QTimer::timeout,
                         [this, window = data.window, message = data.callbackMessage, id = data.id] {
                             const bool over = m_icon->isVisible() && m_icon->geometry().contains(QCursor::pos());
                             if (over && !m_bHovering) PostMessage(window, message, id, WM_MOUSEMOVE);
                             m_bHovering = over;
                         });
        m_hoverPoll->start(kHoverPollMs);
    }

    void Apply(const NotifyIconData& data)
    {
        if (data.flags & NIF_ICON) m_icon->setIcon(data.icon);
        if (data.flags & NIF_TIP) m_icon->setToolTip(GbkToQString(data.tip));
    }

    std::unique_ptr<QSystemTrayIcon> m_icon;
    std::unique_ptr<QTimer> m_hoverPoll;
    bool m_bHovering = false;
};

}  // namespace

std::unique_ptr<TrayShell> MakeDesktopTrayShell()
{
    return std::make_unique<DesktopTrayShell>();
}

CTrayIcon::CTrayIcon(std::unique_ptr<TrayShell> shell)
    : m_shell(shell != nullptr ? std::move(shell) : MakeDesktopTrayShell())
{
}

CTrayIcon::~CTrayIcon()
{
    Remove();
}

BOOL CTrayIcon::Create(HWND owner, UINT callbackMessage, const char* tip, const QIcon& icon, UINT id)
{
    m_data = NotifyIconData();
    m_data.window = owner;
    m_data.id = id;
    m_data.icon = icon;
    m_data.callbackMessage = callbackMessage;
    m_data.flags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    CopyStringN(m_data.tip, tip != nullptr ? tip : "", sizeof m_data.tip);
    m_bAdded = IsWindow(owner) && m_shell->NotifyIcon(NIM_ADD, m_data);
    if (m_bAdded) m_bHidden = FALSE;
    return m_bAdded;
}

void CTrayIcon::Remove()
{
    if (!m_bAdded) return;
    m_data.flags = 0;
    m_shell->NotifyIcon(NIM_DELETE, m_data);
    m_bAdded = FALSE;
}

void CTrayIcon::Hide()
{
    if (!m_bAdded || m_bHidden) return;
    m_data.flags = NIF_ICON;
    m_shell->NotifyIcon(NIM_DELETE, m_data);
    m_bHidden = TRUE;
}

void CTrayIcon::ShowAgain()
{
    if (!m_bAdded || !m_bHidden) return;
    m_data.flags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    m_shell->NotifyIcon(NIM_ADD, m_data);
    m_bHidden = FALSE;
}

BOOL CTrayIcon::Modify(const QIcon& icon, const char* tip)
{
    if (!m_bAdded) return FALSE;
    m_data.flags = 0;
    if (!icon.isNull()) {
        m_data.flags |= NIF_ICON;
        m_data.icon = icon;
    }
    if (tip != nullptr) {
        m_data.flags |= NIF_TIP;
        CopyStringN(m_data.tip, tip, sizeof m_data.tip);
    }
    return m_shell->NotifyIcon(NIM_MODIFY, m_data);
}
