#include "chat/side_notice_page.h"

#include "chat/chat_links.h"
#include "common/program_launch.h"
#include "common/settings.h"
#include "desktop/widget_windows.h"
#include "platform/file_system.h"
#include "platform/message_window.h"
#include "platform/text_encoding.h"

#include <QUrl>

namespace {

constexpr UINT kFirstTickMs = 20;
constexpr UINT kHourMs = 3600000;

}  // namespace

CSideNoticePage::CSideNoticePage(QWidget* parent) : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QObject::connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
        OpenWebAddressOrSay(WindowOfWidget(window()), QStringToGbk(link.toString()));
    });
    hide();
}

void CSideNoticePage::LoadSideWebPage(const std::string& path)
{
    // The page is written in the Chinese code page, a fetched notice often without saying so: it is
    // read as such rather than left to the browser's guess.
    std::string html;
    m_loaded = !path.empty() && ReadWholeFile(path, html);
    if (!m_loaded) {
        hide();
        return;
    }
    setHtml(GbkToQString(html));
    m_navigated = true;
    Place(m_band, m_allowed);
}

void CSideNoticePage::LoadLocalPage()
{
    const ChatLinks& links = GetChatLinks();
    LoadSideWebPage(links.webAccessPage ? links.webAccessPage() : std::string());
}

void CSideNoticePage::Renew(const CSettings* settings)
{
    if (settings != nullptr && settings->ChatShowWeb != 0) LoadLocalPage();
}

void CSideNoticePage::Place(const QRect& band, bool allowed)
{
    m_band = band;
    m_allowed = allowed;
    const bool shown = m_loaded && m_allowed && band.isValid();
    if (shown) setGeometry(band);
    setVisible(shown);
}

void CSideNoticePage::RepaintNow()
{
    if (isVisible()) viewport()->repaint();
}

void CSideNoticePage::StartTimer(const MessageWindow& owner, const CSettings* settings)
{
    if (settings != nullptr && settings->ChatShowWeb != 0) owner.SetTimer(kSideNoticeTimer, kFirstTickMs);
}

void CSideNoticePage::LoadOnce()
{
    if (!m_navigated) LoadLocalPage();
}

void CSideNoticePage::OnTimer(const MessageWindow& owner, const CSettings* settings, bool windowHidden,
                              const std::optional<std::string>& runKey, std::set<std::string>& shownThisRun)
{
    const bool freedOnClose = settings == nullptr || settings->CloseDialogDeleteRes != 0;
    if (freedOnClose) {
        // A window that goes with its closing comes back often: the page shows once per run for each.
        owner.KillTimer(kSideNoticeTimer);
        if (runKey && shownThisRun.insert(*runKey).second) LoadOnce();
        return;
    }
    if (m_firstTick) {
        m_firstTick = false;
        owner.SetTimer(kSideNoticeTimer, kHourMs);
        LoadOnce();
        return;
    }
    if (windowHidden) LoadOnce();
}
