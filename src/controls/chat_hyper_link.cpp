/*
 * Handles the look and the clicks of a chat window's links. A click either shows a user's
 * information, through the host or else the application, or opens the address and updates the
 * host's link list and the settings. Both the host and the settings may be absent; the steps that
 * need them are then skipped.
 */
#include "controls/chat_hyper_link.h"

#include "common/program_launch.h"
#include "common/settings.h"
#include "controls/app_settings.h"
#include "desktop/widget_windows.h"

#include <algorithm>

namespace {

// COLORREF keeps blue in its high byte, so this is pure blue.
constexpr COLORREF kHoverColor = 0xFF0000;

}  // namespace

BOOL ChatLinkList::RemoveAddress(const std::string& address)
{
    const auto found = std::find(addresses.begin(), addresses.end(), address);
    if (found == addresses.end()) return FALSE;
    const auto index = found - addresses.begin();
    addresses.erase(found);
    // The other two lists may be shorter than the addresses; where they have an entry at this
    // index it goes too, so later entries stay aligned.
    if (index < static_cast<std::ptrdiff_t>(texts.size())) texts.erase(texts.begin() + index);
    if (index < static_cast<std::ptrdiff_t>(numbers.size())) numbers.erase(numbers.begin() + index);
    return TRUE;
}

void RecordOpenedChatLink(CSettings& settings, int number)
{
    const std::string entry = std::to_string(number) + "|";
    if (settings.UrlLinkHistroy.find(entry) == std::string::npos) settings.UrlLinkHistroy += entry;
}

CChatHyperLink::CChatHyperLink(ChatLinkHost* host, QWidget* parent)
    : LinkLabel(parent, kDefaultLinkColor, kDefaultLinkColor, kHoverColor, FALSE, FALSE), m_pHost(host)
{
}

void CChatHyperLink::SetUnderline(BOOL underline)
{
    m_bUnderline = underline;
    ApplyFont();
}

std::string CChatHyperLink::TipText() const
{
    return m_strTitle.empty() ? m_strURL : m_strTitle + "\r\n" + m_strURL;
}

void CChatHyperLink::RefreshColors()
{
    const CSettings* settings = AppSettings();
    // Both states get the same colour, so a visited link looks like an unvisited one. The fallback
    // applies while no settings are registered.
    m_crLink = m_crVisited = settings != nullptr ? settings->ChatFontColor : kDefaultLinkColor;
}

void CChatHyperLink::OnClicked()
{
    update();
    // A user key takes precedence over the address, and returning here leaves the link list and
    // the history untouched.
    if (!m_strUserKey.empty()) {
        if (m_pHost != nullptr)
            m_pHost->ShowUserInfoByKey(m_strUserKey);
        else
            ShowAppUserInfo(m_strUserKey);
        return;
    }
    // A web address that does not open is told; it counts as opened all the same. Anything else (the
    // title line carries the title as its target) opens nothing, silently.
    OpenWebAddressOrSay(WindowOfWidget(window()), m_strURL);
    if (m_pHost != nullptr) m_pHost->ChatLinks().RemoveAddress(m_strURL);
    if (CSettings* settings = EditAppSettings()) RecordOpenedChatLink(*settings, m_nLinkNo);
}
