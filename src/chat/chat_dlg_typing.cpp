// Typing notices both ways: the peer learns when the user starts typing or drawing and when the user
// has been idle for five seconds; the caption tells the user what the peer does.
#include "chat/chat_dlg.h"
#include "common/settings.h"
#include "net/host_display_text.h"
#include "net/message_commands.h"
#include "net/msg_manager.h"
#include "platform/text_encoding.h"

#include <QEvent>

namespace {

// Counted from the latest text change or drawing stroke, as AnnounceActivity sets the timer again
// on each call.
constexpr UINT kTypingIdleMs = 5000;
constexpr UINT kPeerTypingWatchMs = 30000;
// How long the peer has to answer a typing query. With no answer the caption goes back to normal
// 32 seconds after the last typing notice: 30 of watching, then these 2.
constexpr UINT kTitleRestoreMs = 2000;

// The user's presence at the window: the pointer over it, or the window becoming active.
class InteractionWatch : public QObject {
public:
    // Made a child of the chat window, which therefore deletes it; m_chat is not owned.
    InteractionWatch(CChatDlg* chat) : QObject(chat), m_chat(chat) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Enter || type == QEvent::WindowActivate || type == QEvent::MouseMove)
            m_chat->SendReadNotice();
        return QObject::eventFilter(watched, event);
    }

private:
    CChatDlg* m_chat;
};

}  // namespace

void CChatDlg::ConnectMessageFlow()
{
    QObject::connect(&m_editInput, &QTextEdit::textChanged, this, [this] { OnInputChange(); });
    installEventFilter(new InteractionWatch(this));
}

// Sends on a change of state only: ten quick keystrokes give one typing notice, and a switch to
// drawing gives one more. The state is recorded even when there is nobody to send to.
void CChatDlg::AnnounceActivity(int activity)
{
    if (m_pSettings == nullptr || m_pSettings->ShowInputStatus == 0) return;
    SetTimer(kTypingIdleTimer, kTypingIdleMs);
    if (m_nTypingState != activity && m_pMsgManager != nullptr && !m_peers.empty())
        m_pMsgManager->SendTo(m_peers.front(), activity == kDrawing ? kCommandTyping | kOptionDrawing : kCommandTyping,
                              "", nullptr, 0, 0);
    m_nTypingState = activity;
}

void CChatDlg::OnInputChange()
{
    SendReadNotice();
    AnnounceActivity(kTyping);
}

void CChatDlg::OnDoodleActivity()
{
    AnnounceActivity(kDrawing);
}

// Going back to kNotTyping is what lets the next keystroke be announced again.
void CChatDlg::OnTypingIdle()
{
    if (m_pMsgManager != nullptr && !m_peers.empty())
        m_pMsgManager->SendTo(m_peers.front(), kCommandStoppedTyping, "", nullptr, 0, 0);
    m_nTypingState = kNotTyping;
}

int CChatDlg::TypingAnnouncement() const
{
    return m_nTypingState;
}

// Each notice restarts the watch and cancels a pending restore, so an answer to the query keeps
// the caption as it is.
void CChatDlg::ShowPeerTyping(const BuddyRecord* sender, BOOL drawing)
{
    if (sender != nullptr)
        setWindowTitle(GbkToQString(std::string(drawing ? "正在涂鸦 - " : "正在输入 - ") + sender->displayName + "(" +
                                    sender->hostName + ")"));
    SetTimer(kPeerTypingTimer, kPeerTypingWatchMs);
    KillTimer(kTitleRestoreTimer);
}

void CChatDlg::ShowPeerStoppedTyping(const BuddyRecord* sender)
{
    if (GetSafeHwnd() == nullptr) return;
    if (sender != nullptr) setWindowTitle(GbkToQString(ChatWindowTitle(*sender, m_pSettings)));
    KillTimer(kPeerTypingTimer);
    KillTimer(kTitleRestoreTimer);
}

// Covers a stop notice that never arrives: the peer is asked, and the caption is restored unless a
// new typing notice comes first.
void CChatDlg::OnPeerTypingWatch()
{
    if (m_pMsgManager != nullptr && !m_peers.empty()) {
        m_pMsgManager->SendTo(m_peers.front(), kCommandTypingQuery, "", nullptr, 0, 0);
        SetTimer(kTitleRestoreTimer, kTitleRestoreMs);
    }
}

void CChatDlg::OnTitleRestore()
{
    if (!m_peers.empty()) setWindowTitle(GbkToQString(ChatWindowTitle(*m_peers.front(), m_pSettings)));
}
