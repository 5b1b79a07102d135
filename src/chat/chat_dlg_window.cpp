// The chat window as the user meets it: brought to the front, flashed when it wants attention, keys,
// links in the message view, closing, and its copy of the peer's data kept current.
#include "chat/chat_dlg.h"

#include "chat/chat_link_opening.h"
#include "chat/chat_window_core.h"
#include "chat/view_links.h"
#include "common/ip_address_text.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "controls/skinned_caption.h"
#include "controls/win_rect.h"
#include "net/buddy_identity.h"
#include "net/buddy_record.h"
#include "net/host_display_text.h"
#include "platform/text_encoding.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHideEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>

namespace {

// The first placement counts the window without its frame: once the window manager has framed the
// shown window, the whole frame is moved inside the work area where it sticks out.
void KeepFrameInsideWorkArea(QWidget& window)
{
    const QScreen* screen = window.screen();
    if (screen == nullptr) return;
    const QRect work = screen->availableGeometry();
    const QRect frame = window.frameGeometry();
    if (work.contains(frame)) return;
    const int x = std::max(work.left(), std::min(frame.left(), work.right() + 1 - frame.width()));
    const int y = std::max(work.top(), std::min(frame.top(), work.bottom() + 1 - frame.height()));
    window.move(x, y);
}

constexpr int kFrameSettleMs = 100;

}  // namespace

BOOL CChatDlg::ShowAndActivate(BOOL force)
{
    BringChatWindowForward(*this, m_viewMsg, m_editInput, force);
    return TRUE;
}

void CChatDlg::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_editInput.setFocus();
    QTimer::singleShot(kFrameSettleMs, this, [this] { KeepFrameInsideWorkArea(*this); });
}

void CChatDlg::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A hidden window plays no animation; showing it again loads the picture anew.
    if (!event->spontaneous()) HidePeerPicture();
}

void CChatDlg::closeEvent(QCloseEvent* event)
{
    // A closed chat window is hidden, and freed when the settings ask for it and nothing is pending.
    // The event is taken here so that closing never reaches the application's last-window handling,
    // which would take the main window down with it.
    event->ignore();
    if (!ConfirmCloseDuringSession()) return;
    hide();
    ReleaseIfIdle();
}

void CChatDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        if (m_pSettings != nullptr && m_pSettings->EscCloseDlg != 0) close();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool CChatDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_viewMsg.viewport()) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseMove) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const bool overLink = !LinkAt(m_viewMsg, mouse->position().toPoint()).isEmpty();
        m_viewMsg.viewport()->setCursor(overLink ? Qt::PointingHandCursor : Qt::IBeamCursor);
    }
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && OnViewLink(mouse->position().toPoint())) return true;
    }
    return QWidget::eventFilter(watched, event);
}

QString CChatDlg::LinkAt(const QTextEdit& view, const QPoint& viewportPos)
{
    return LinkAtViewPoint(view, viewportPos);
}

BOOL CChatDlg::OnViewLink(const QPoint& viewportPos)
{
    const QString link = LinkAt(m_viewMsg, viewportPos);
    if (link.isEmpty()) return FALSE;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    OpenMessageLink(QStringToGbk(link));
    QApplication::restoreOverrideCursor();
    return TRUE;
}

namespace {

// The peer's data that a buddy update brings into the window's copy.
bool CopyPeerFields(BuddyRecord& peer, const BuddyRecord& record, bool onlyChanged)
{
    bool changed = false;
    auto copyText = [&](auto& field, const auto& source) {
        if (onlyChanged && std::strncmp(field, source, sizeof field) == 0) return;
        std::memcpy(field, source, sizeof field);
        changed = true;
    };
    auto copyValue = [&](auto& field, const auto& source) {
        if (onlyChanged && field == source) return;
        field = source;
        changed = true;
    };
    copyText(peer.displayName, record.displayName);
    copyText(peer.peerGroup, record.peerGroup);
    copyValue(peer.status, record.status);
    copyValue(peer.headIcon, record.headIcon);
    copyValue(peer.headPictureLength, record.headPictureLength);
    copyValue(peer.personalPictureLength, record.personalPictureLength);
    copyValue(peer.announcedHeadIcon, record.announcedHeadIcon);
    return changed;
}

}  // namespace

bool CChatDlg::IsOwnPeer(const BuddyRecord* record) const
{
    if (record == nullptr || m_peers.size() != 1 || m_peers.front() == nullptr) return false;
    const BuddyRecord& peer = *m_peers.front();
    if (!IsSameHostId(peer, *record) || peer.address != record->address || peer.port != record->port)
        return false;
    return peer.identity[0] == '\0' || record->identity[0] == '\0' ||
           FixedFieldText(peer.identity) == FixedFieldText(record->identity);
}

void CChatDlg::UpdatePeerRecord(const BuddyRecord* record)
{
    if (!IsOwnPeer(record)) return;
    if (CopyPeerFields(*m_peers.front(), *record, true)) RedrawPeerInfo();
}

void CChatDlg::MovePeer(BuddyRecord* record)
{
    if (record == nullptr || m_peers.size() != 1 || m_peers.front() == record) return;
    const std::string from = PlaceText(m_peers.front()->address, m_peers.front()->port);
    RetainBuddy(record);
    ReleaseBuddy(m_peers.front());
    m_peers.front() = record;
    if (GetSafeHwnd() == nullptr) return;
    RedrawPeerInfo();
    // What the user writes from now on goes elsewhere: the window says so where the user reads.
    ShowNoticeLine("对方的地址已改为 " + PlaceText(record->address, record->port) + "（原为 " + from + "）",
                   kNoticeLineColor, TRUE);
}

void CChatDlg::RefreshPeerRecord(const BuddyRecord* record)
{
    if (!IsOwnPeer(record)) return;
    CopyPeerFields(*m_peers.front(), *record, false);
    if (GetSafeHwnd() == nullptr) return;
    setWindowTitle(GbkToQString(ChatWindowTitle(*m_peers.front(), m_pSettings)));
    if (isVisible()) RedrawPeerInfo();
}

void CChatDlg::RedrawPeerInfo(int)
{
    if (!m_bSidePanelShown) {
        UpdateTitleLink(m_rcTitleText);
        return;
    }
    const QRect client = ClientRectOf(*this);
    const int M = client.width() - m_nSidePanelWidth;
    update(ClientToWindow(*this, QRect(M, 35, client.width() - M, client.height() / 3 + 20 - 35)));
    UpdateTitleLink(m_rcTitleText);
    update(ClientToWindow(*this, ToQRect(m_rcTitleBand)));
}

void CChatDlg::UpdateTitleLink(RECT rc)
{
    if (m_peers.empty() || m_peers.front() == nullptr) return;
    const BuddyRecord& peer = *m_peers.front();
    const std::string name(FixedFieldText(peer.displayName));
    const std::string host(FixedFieldText(peer.hostName));
    const std::string address = FormatIpAddress(ntohl(peer.address));
    const std::string personal(TrimRightWhiteSpace(FixedFieldText(peer.personalText)));
    std::string title;
    if (peer.extensionLevel != 0 && !personal.empty()) {
        title = name + ":" + personal;
    } else {
        // The group named as the caption names it.
        title = name + "(" + host + ") " + address;
        if (const std::string group = ChatGroupText(peer); !group.empty()) title += " 组名:" + group;
    }
    // A claimant of a marked identity says so before all else.
    if (const std::string sign = m_pSettings != nullptr ? ClaimSign(peer, *m_pSettings) : std::string(); !sign.empty())
        title = "【" + sign + "】" + title;
    if (rc.right > rc.left && rc.bottom > rc.top)
        m_linkTitle.setGeometry(
            ClientToWindow(*this, QRect(rc.left, rc.top + 5, rc.right - rc.left, rc.bottom - (rc.top + 5))));
    m_linkTitle.setText(GbkToQString(title));
    m_linkTitle.SetURL(title);
}
