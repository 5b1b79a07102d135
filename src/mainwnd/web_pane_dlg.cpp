/*
 * Picks a page address from the settings, downloads the page on a worker thread and shows it as
 * simple HTML in a text browser. Navigate records the address and starts the fetch; the worker
 * sends the text back as a window message, which WindowProc passes to ShowFetched. m_strAddress
 * and m_bBlank carry the state between opening the folder, hiding the main window and showing it
 * again.
 */
#include "mainwnd/web_pane_dlg.h"

#include "common/settings.h"
#include "common/settings_keys.h"
#include "controls/hyper_link.h"
#include "controls/main_window_widening.h"
#include "mainwnd/gfx_out_bar_ctrl.h"
#include "mainwnd/robot_internet.h"
#include "mainwnd/web_notice.h"
#include "platform/file_system.h"
#include "platform/text_encoding.h"

#include <QTextBrowser>
#include <QUrl>

namespace {

constexpr UINT WM_WEB_PANE_FETCHED = WM_USER + 196;  // wParam: the page's text, or null when it failed
constexpr const char* kBlankPage = "about:blank";

}  // namespace

std::string WebPaneAddress(const CSettings* settings)
{
    if (settings == nullptr) return {};
    // All three must hold: a custom forum that still bears kDefaultForumName, or has no web
    // address, gets the service's page.
    if (settings->IsCustomBBS != 0 && settings->CustomBBSName != kDefaultForumName && !settings->CustomBBSWeb.empty())
        return settings->CustomBBSWeb;
    return settings->ServicePage("/abstract.asp");
}

std::string WebPaneCaption(const CSettings* settings)
{
    if (settings != nullptr && settings->IsCustomBBS != 0 && !settings->CustomBBSWeb.empty())
        return settings->CustomBBSName;
    return kDefaultForumName;
}

CWebPaneDlg::CWebPaneDlg(const CSettings* settings, WebPaneLinks links, QWidget* parent)
    : QWidget(parent), m_browser(new QTextBrowser(this)), m_pSettings(settings), m_links(std::move(links))
{
    // With its own link handling off, the browser stays on the fetched page and a click only
    // raises anchorClicked.
    m_browser->setOpenLinks(false);
    m_browser->setFrameShape(QFrame::NoFrame);
    connect(m_browser, &QTextBrowser::anchorClicked, this,
            [this](const QUrl& url) { OpenLinkOrExplain(this, url.toString().toStdString()); });
    CreateWindowHandle();
}

CWebPaneDlg::~CWebPaneDlg()
{
    // A fetch that waits to hand its page over is released before the thread is joined.
    DestroyWindow();
}

LRESULT CWebPaneDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        case WM_FOLDERBAR_CAPTION_CLICK:
            OnFolderOpened(wParam);
            return 0;
        case WM_WEB_PANE_FETCHED:
            // The text belongs to the worker, which waits in SendMessage until this returns, so
            // the pointer must not be kept.
            ShowFetched(reinterpret_cast<const std::string*>(wParam));
            return 0;
        default:
            return MessageWindow::WindowProc(message, wParam, lParam);
    }
}

void CWebPaneDlg::resizeEvent(QResizeEvent*)
{
    if (width() > 0 && height() > 0) m_browser->setGeometry(rect());
}

void CWebPaneDlg::OnFolderOpened(WPARAM wParam)
{
    // With 0 the folder was closed before the click, so only then is the window widened.
    // mainTopMost may be unset and is tested first, since calling an empty std::function throws.
    if (wParam == 0)
        WidenMainWindowForFolder(m_links.mainWindow, m_links.rememberWidth,
                                 m_links.mainTopMost && m_links.mainTopMost());
    if (m_bFirstShow) {
        m_bFirstShow = FALSE;
        Navigate(WebPaneAddress(m_pSettings));
    } else if (wParam == 1) {
        Navigate(m_strAddress);
    }
}

void CWebPaneDlg::Navigate(const std::string& address)
{
    m_strAddress = address;
    m_bBlank = address == kBlankPage ? TRUE : FALSE;
    if (m_bBlank || address.empty()) {
        m_browser->clear();
        return;
    }
    m_browser->setPlainText(GbkToQString("正在打开 " + address + " ..."));
    // The handle is read here, so the worker holds copies of it and of the address and does not
    // reach into the widget.
    const HWND window = GetSafeHwnd();
    m_fetch.Start([address, window](const std::atomic<bool>& cancel) {
        CRobotInternet client;
        client.cancel = &cancel;
        client.serverName = GetUrlHostName(address);
        const std::string file = TempFilePath("tovikwebpane.html");
        int error = 0;
        std::string errorText, html;
        const bool fetched = client.DownloadToFile(address, file, &error, errorText) && ReadWholeFile(file, html);
        RemovePath(file);
        ::SendMessage(window, WM_WEB_PANE_FETCHED, fetched ? reinterpret_cast<WPARAM>(&html) : 0, 0);
    });
}

void CWebPaneDlg::ShowFetched(const std::string* html)
{
    if (m_bBlank) return;  // hidden meanwhile
    if (html == nullptr) {
        m_browser->setPlainText(GbkToQString("无法打开网页 " + m_strAddress));
        return;
    }
    // Pages come as UTF-8 or in the Chinese code page.
    m_browser->setHtml(IsUtf8Text(*html) ? QString::fromUtf8(html->data(), static_cast<qsizetype>(html->size()))
                                         : GbkToQString(*html));
}

void CWebPaneDlg::BlankOnHide()
{
    // An empty address means there is no page to take away, and a pane already blank is left
    // alone.
    if (!m_strAddress.empty() && !m_bBlank) Navigate(kBlankPage);
}

void CWebPaneDlg::RestoreAfterShow()
{
    // BlankOnHide has overwritten m_strAddress with the blank page, so the address is worked out
    // from the settings again.
    if (isVisible() && m_bBlank) Navigate(WebPaneAddress(m_pSettings));
}
