// The group window's web strip: the notice page at the top right beside the administration buttons,
// as the one-to-one window shows it beside the conversation.
#include "groups/group_chat_dlg.h"

#include "controls/skinned_caption.h"
#include "platform/text_encoding.h"

#include <algorithm>

namespace {

constexpr int kWebLeft = 182;
constexpr int kWebTop = 3;
constexpr int kWebBottom = 35;

// The rooms whose strip loaded its page in this run, by window title.
std::set<std::string>& TitlesShownThisRun()
{
    static std::set<std::string> titles;
    return titles;
}

}  // namespace

void CGroupChatDlg::PlaceWebStrip()
{
    const QRect client = ClientRectOf(*this);
    m_webStrip.Place(
        ClientToWindow(*this, QRect(kWebLeft, kWebTop, std::max(0, client.width() - kWebLeft), kWebBottom - kWebTop)));
}

void CGroupChatDlg::RepaintWebColumn()
{
    m_webStrip.RepaintNow();
}

void CGroupChatDlg::OnWebTimer()
{
    m_webStrip.OnTimer(*this, m_pSettings, !isVisible(), QStringToGbk(windowTitle()), TitlesShownThisRun());
}
