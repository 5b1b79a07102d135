// The group window's web strip: the program's own local page, shown at the top right beside the
// administration buttons. It is plain HTML that the program writes, so a text browser shows it;
// its links go to the desktop's browser (web and mail addresses only) and nothing else is fetched.
#include "groups/group_chat_dlg.h"

#include "common/program_launch.h"
#include "common/settings.h"
#include "controls/skinned_caption.h"
#include "groups/group_chat_links.h"
#include "platform/file_system.h"
#include "platform/text_encoding.h"

#include <QUrl>

#include <algorithm>

namespace {

constexpr int kWebLeft = 182;
constexpr int kWebTop = 3;
constexpr int kWebBottom = 35;
constexpr UINT kWebHourMs = 3600000;

}  // namespace

void CGroupChatDlg::SetUpWebStrip()
{
    m_webStrip.setOpenLinks(false);
    m_webStrip.setOpenExternalLinks(false);
    m_webStrip.setFrameShape(QFrame::NoFrame);
    m_webStrip.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_webStrip.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QObject::connect(&m_webStrip, &QTextBrowser::anchorClicked, this,
                     [](const QUrl& link) { OpenUrlInBrowser(QStringToGbk(link.toString())); });
    m_webStrip.hide();
}

void CGroupChatDlg::PlaceWebStrip()
{
    // A strip collapsed by a failed load stays so until a load succeeds.
    if (!m_bWebShown || m_webStrip.isHidden()) return;
    const QRect client = ClientRectOf(*this);
    m_webStrip.setGeometry(
        ClientToWindow(*this, QRect(kWebLeft, kWebTop, std::max(0, client.width() - kWebLeft), kWebBottom - kWebTop)));
}

void CGroupChatDlg::LoadSideWebPage(const std::string& url)
{
    m_webUrl = url;
    if (m_webUrl.empty() || !PathExists(m_webUrl)) {
        m_webStrip.hide();
        return;
    }
    if (!m_bWebShown) {
        m_webStrip.setSource(QUrl::fromLocalFile(GbkToQString(m_webUrl)));
        m_bWebShown = TRUE;
    } else {
        m_webStrip.reload();
    }
    m_webStrip.show();
    PlaceWebStrip();
}

void CGroupChatDlg::RepaintWebColumn()
{
    if (m_bWebShown && m_webStrip.isVisible()) m_webStrip.viewport()->repaint();
}

void CGroupChatDlg::LoadWebAccessPage()
{
    const GroupChatLinks& links = GetGroupChatLinks();
    LoadSideWebPage(links.webAccessPage ? links.webAccessPage() : std::string());
}

void CGroupChatDlg::OnWebTimer()
{
    const bool freedOnClose = m_pSettings == nullptr || m_pSettings->CloseDialogDeleteRes != 0;
    if (freedOnClose) {
        // A window freed on closing loads its page once.
        KillTimer(kGroupWebTimer);
        if (!m_bWebShown) LoadWebAccessPage();
        return;
    }
    // A kept window tries again hourly while it is hidden, until the page shows.
    if (m_bWebFirstTick) {
        m_bWebFirstTick = FALSE;
        SetTimer(kGroupWebTimer, kWebHourMs);
        if (!m_bWebShown) LoadWebAccessPage();
        return;
    }
    if (!isVisible() && !m_bWebShown) LoadWebAccessPage();
}
