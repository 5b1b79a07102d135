// The buddy panel's notices: what the engine and the other windows tell the user goes into the
// panel's notice popup.
#include "common/string_helpers.h"
#include "controls/notice_popup_dlg.h"
#include "mainwnd/buddy_notice_links.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/shell_services.h"
#include "chat/chat_dlg.h"
#include "chat/unseen_chats.h"
#include "net/buddy_notice.h"
#include "net/msg_engine.h"
#include "platform/clock.h"

#include <algorithm>

namespace {

NoticeItem MakeNotice(const NoticeRequest& notice)
{
    NoticeItem item;
    item.title = notice.title;
    item.text = notice.text;
    item.link = notice.link;
    item.extra = notice.extra;
    item.icon = notice.icon;
    item.added = LocalUnixSeconds();
    item.lifetime = notice.lifetime;
    item.alarming = notice.alarming;
    return item;
}

}  // namespace

void CBuddyPanelDlg::CreateNoticePopup()
{
    if (m_pNoticePopup != nullptr) return;
    m_pNoticePopup = std::make_unique<CNoticePopupDlg>();
    m_pNoticePopup->hide();
    m_pNoticePopup->SetOwnerWnd(GetSafeHwnd());
    m_pNoticePopup->SetAutoExpire(TRUE);
    m_pNoticePopup->SetNoticeGoneHandler([this](const NoticeItem& item) {
        if (item.charge != 0) m_noticeLedger.Release(item.charge);
    });
    RegisterBuddyNoticeLinks(m_pNoticePopup->Links(), *this);
    Shell().RegisterOpacityWindow(OpacityKind::kNotice, m_pNoticePopup.get());
}

void CBuddyPanelDlg::AddNotice(const NoticeRequest& notice)
{
    if (m_pNoticePopup == nullptr) return;
    NoticeItem item = MakeNotice(notice);
    // A notice about a host keeps where it spoke from, which its click looks for (net/buddy_notice.h).
    if (item.extra.empty() && notice.source.address != 0 && IsBuddyNoticeLink(notice.link))
        item.extra = BuddyNoticePlace(notice.source);
    if (notice.replacesEarlier)
        m_pNoticePopup->RemoveFirstNotice([&notice](const NoticeItem& shown) {
            return shown.charge == 0 && !shown.pluginTip && shown.title == notice.title;
        });
    if (notice.source.address != 0 && notice.lifetime > 0) {
        item.charge = ++m_lastNoticeCharge;
        const SourceLedger::Admission admission =
            m_noticeLedger.Charge(item.charge, notice.source.address, m_engine.ClassOfSource(notice.source));
        for (const SourceLedger::Item evicted : admission.evicted)
            m_pNoticePopup->RemoveFirstNotice(
                [evicted](const NoticeItem& shown) { return shown.charge == evicted; });
        if (!admission.admitted) return;
    }
    m_pNoticePopup->AddNotice(std::move(item), notice.clearFirst, notice.show);
}

BOOL CBuddyPanelDlg::ShowsNotice(const std::string& title) const
{
    if (m_pNoticePopup == nullptr) return FALSE;
    const std::vector<NoticeItem>& items = m_pNoticePopup->Notices().Items();
    const auto programs = [&title](const NoticeItem& shown) {
        return shown.charge == 0 && !shown.pluginTip && shown.title == title;
    };
    return std::any_of(items.begin(), items.end(), programs) ? TRUE : FALSE;
}

void CBuddyPanelDlg::AddPluginTip(const NoticeRequest& notice, const std::string& classIdText,
                                  const std::string& dataKey, const std::string& button1, const std::string& button2,
                                  const std::string& sender, std::uint64_t setNumber)
{
    if (m_pNoticePopup == nullptr) return;
    // Any host may send tips: one per sender and plug-in keeps a flood of them to a page or two.
    if (!sender.empty()) {
        m_pNoticePopup->RemoveFirstNotice([&](const NoticeItem& shown) {
            return shown.pluginTip && shown.tipClsid == classIdText && shown.tipSender == sender;
        });
    }
    NoticeItem item = MakeNotice(notice);
    item.pluginTip = TRUE;
    item.tipClsid = classIdText;
    item.tipKey = dataKey;
    item.tipSender = sender;
    item.tipSet = setNumber;
    item.tipButton1 = std::string(TrimWhiteSpace(button1));
    item.tipButton2 = std::string(TrimWhiteSpace(button2));
    if (item.tipButton2.empty()) item.tipButton2 = "拒绝";
    m_pNoticePopup->AddNotice(std::move(item), notice.clearFirst, notice.show);
}

void CBuddyPanelDlg::RemovePluginTip(std::uint64_t setNumber)
{
    if (m_pNoticePopup == nullptr || setNumber == 0) return;
    m_pNoticePopup->RemoveFirstNotice(
        [setNumber](const NoticeItem& shown) { return shown.pluginTip && shown.tipSet == setNumber; });
}

void CBuddyPanelDlg::OpenNoticedChat(const HostId& place, const std::string& identity)
{
    BuddyRecord* peer = nullptr;
    const auto consider = [&](BuddyRecord* held) {
        if (peer == nullptr && held != nullptr && IsNoticedHost(place, identity, *held)) peer = held;
    };
    if (const CNodeList* chats = Shell().ChatWindows())
        for (ListNode* node = chats->GetTail(); node != nullptr; node = chats->GetPrev(node)) {
            const auto* chat = static_cast<CChatDlg*>(node);
            if (chat->m_peers.size() == 1) consider(chat->m_peers.front());
        }
    for (QObject* entry : m_pendingWindows)
        if (const auto* record = dynamic_cast<const UnseenChat*>(entry)) consider(record->Peer());
    consider(place.address != 0 ? m_engine.Hosts().FindByAddress(&place) : nullptr);
    if (peer != nullptr) {
        OpenChatWith(peer);
        return;
    }
    TellNoChatOpened();
}

void CBuddyPanelDlg::TellBriefly(const std::string& title, const std::string& text)
{
    NoticeRequest notice;
    notice.title = title;
    notice.text = text;
    notice.lifetime = 10;
    notice.replacesEarlier = TRUE;
    AddNotice(notice);
}

