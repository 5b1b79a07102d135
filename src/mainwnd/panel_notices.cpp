// The buddy panel's notices: what the engine and the other windows tell the user goes into the
// panel's notice popup.
#include "common/string_helpers.h"
#include "controls/notice_popup_dlg.h"
#include "mainwnd/buddy_notice_links.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "platform/clock.h"

namespace {

NoticeItem MakeNotice(const std::string& title, const std::string& text, const std::string& link, int icon,
                      const std::string& extra, int lifetime)
{
    NoticeItem item;
    item.title = title;
    item.text = text;
    item.link = link;
    item.extra = extra;
    item.icon = icon;
    item.added = LocalUnixSeconds();
    item.lifetime = lifetime;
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
    RegisterBuddyNoticeLinks(m_pNoticePopup->Links(), *this);
}

void CBuddyPanelDlg::AddNotice(const std::string& title, const std::string& text, BOOL clearFirst, BOOL show,
                               const std::string& link, int icon, const std::string& extra, int, int, int lifetime)
{
    if (m_pNoticePopup == nullptr) return;
    m_pNoticePopup->AddNotice(MakeNotice(title, text, link, icon, extra, lifetime), clearFirst, show);
}

void CBuddyPanelDlg::AddPluginTip(const std::string& classIdText, const std::string& dataKey,
                                  const std::string& button1, const std::string& button2, const std::string& title,
                                  const std::string& text, BOOL clearFirst, BOOL show, const std::string& link,
                                  int icon, const std::string& extra, int, int, int lifetime)
{
    if (m_pNoticePopup == nullptr) return;
    NoticeItem item = MakeNotice(title, text, link, icon, extra, lifetime);
    item.pluginTip = TRUE;
    item.tipClsid = classIdText;
    item.tipKey = dataKey;
    item.tipButton1 = std::string(TrimWhiteSpace(button1));
    item.tipButton2 = std::string(TrimWhiteSpace(button2));
    if (item.tipButton2.empty()) item.tipButton2 = "拒绝";
    m_pNoticePopup->AddNotice(std::move(item), clearFirst, show);
}
