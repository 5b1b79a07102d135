// The shake: the user shakes the peer's window at most once in five seconds; a shake from the peer
// shakes a focused window, flashes one without the focus and raises a hidden one minimised.
#include "chat/chat_dlg.h"
#include "chat/chat_links.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "controls/app_settings.h"
#include "net/buddy_notice.h"
#include "net/message_commands.h"
#include "net/msg_manager.h"
#include "net/notify_sounds.h"
#include "net/shaken_peers.h"
#include "net/sound_allowance.h"
#include "platform/clock.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QTimer>

namespace {

constexpr DWORD kShakeGapMs = 5000;
constexpr int kShakeMoves = 50;
constexpr int kShakeStepMs = 10;

// One shake sound at a time for all windows, on a thread of its own; the run waits for it at exit.
NotifySounds& ShakeSounds()
{
    static NotifySounds sounds;
    return sounds;
}

// Only a listed (or marked) host's shake reaches a window, a few a minute per host: together they sound
// within the listed hosts' gap.
SoundAllowance& ShakeSoundAllowance()
{
    static SoundAllowance allowance;
    return allowance;
}

}  // namespace

void CChatDlg::StartShakeSound()
{
    // The user's sound file, else the built-in rattle, else a beep.
    if (ShakeSoundAllowance().Allow(SourceClass::kListed, GetTickCount()))
        ShakeSounds().Start(NotifySound::kShake, m_pSettings->SHAKESOUNDFILE_STR);
}

void CChatDlg::OnShake()
{
    if (m_pSettings == nullptr || m_peers.empty()) return;
    const DWORD now = GetTickCount();
    if (m_tLastShakeSent != 0 && now - static_cast<DWORD>(m_tLastShakeSent) < kShakeGapMs) {
        AddNoticeLine("您不能频繁地发送闪屏振动。", FALSE, kNoticeLineColor);
        return;
    }
    m_tLastShakeSent = now;
    BuddyRecord* peer = m_peers.front();
    if (peer->extensionLevel == 0) {
        AddNoticeLine("对方正在使用飞鸽,不能收到您的闪屏振动!", FALSE, kNoticeLineColor);
        return;
    }
    if (m_pMsgManager != nullptr) m_pMsgManager->SendTo(peer, kCommandShake, "", nullptr, 0, 0);
    RememberShakenPeer(TrimRightWhiteSpace(FixedFieldText(peer->identity)));
    AddNoticeLine("您给对方发送了一个闪屏振动。", FALSE, kNoticeLineColor);
}

void CChatDlg::OnShakeReceived(BOOL withNotice)
{
    if (withNotice && m_pSettings != nullptr && m_pSettings->ShakeMsgTip != 0) ShowShakeNotice();
    if (GetSafeHwnd() == nullptr) return;
    if (m_pSettings != nullptr && m_pSettings->NOSHAKEBEEP_STR != 0) StartShakeSound();

    const QWidget* focus = QApplication::focusWidget();
    const bool focused = focus != nullptr && (focus == this || isAncestorOf(focus));
    if (!isVisible()) {
        const ChatLinks& links = GetChatLinks();
        if (!links.popUpUnasked || !links.popUpUnasked(this)) return;
        showMinimized();
        QApplication::alert(this);
        return;
    }
    if (isMinimized() || !focused) {
        if (!focused) QApplication::alert(this);
        return;
    }
    StartShakeMotion();
}

void CChatDlg::StartShakeMotion()
{
    raise();
    if (m_pShakeTimer == nullptr) {
        // A timer of the window's own rather than a nested wait: the program can quit at any time and a
        // window that goes during the shake takes its timer with it.
        m_pShakeTimer = new QTimer(this);
        m_pShakeTimer->setInterval(kShakeStepMs);
        QObject::connect(m_pShakeTimer, &QTimer::timeout, this, [this] { MoveShakeStep(); });
    }
    if (!m_pShakeTimer->isActive()) m_rcShakeHome = geometry();
    m_nShakeMoves = 0;
    m_pShakeTimer->start();
}

void CChatDlg::MoveShakeStep()
{
    if (!isVisible() || ++m_nShakeMoves > kShakeMoves) {
        m_pShakeTimer->stop();
        setGeometry(m_rcShakeHome);
        return;
    }
    QRandomGenerator* random = QRandomGenerator::global();
    const int dx = random->bounded(30) - 15;
    const int dy = random->bounded(30) - 15;
    setGeometry(m_rcShakeHome.translated(dx, dy));
}

BOOL CChatDlg::IsShaking() const
{
    return m_pShakeTimer != nullptr && m_pShakeTimer->isActive();
}

void CChatDlg::ShowShakeNotice()
{
    const ChatLinks& links = GetChatLinks();
    if (!links.showNotice || m_peers.empty() || m_pSettings == nullptr) return;
    links.showNotice(ShakeNotice(*m_peers.front(), AppHeadIconCount(),
                                 m_pSettings->InfoDelayTime[kShakeNoticeLifetimeIndex]));
}
