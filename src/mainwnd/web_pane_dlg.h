#pragma once
// The forum folder of the main window: a page from the web service (or the user's own forum address),
// fetched over http on a worker thread and shown as simple HTML; a link opens in the desktop's browser.
// It opens the page the first time its folder opens and refreshes it when the folder is clicked again.
#include "mainwnd/background_fetch.h"
#include "platform/message_window.h"

#include <QWidget>

#include <functional>
#include <string>

class CSettings;
class QTextBrowser;

struct WebPaneLinks {
    // The main window to widen when the folder opens, whether it stays on top, and where the width it
    // had is kept.
    QWidget* mainWindow = nullptr;
    std::function<bool()> mainTopMost;
    std::function<void(int width, int side)> rememberWidth;
};

// The page the pane shows: the user's own forum when one is named under another name than the built-in
// one, else the service's summary page; empty when the settings name neither.
std::string WebPaneAddress(const CSettings* settings);
// The folder's caption: the user's own forum name when it has an address, else the built-in name.
std::string WebPaneCaption(const CSettings* settings);

class CWebPaneDlg : public QWidget, public MessageWindow {
public:
    CWebPaneDlg(const CSettings* settings, WebPaneLinks links, QWidget* parent = nullptr);
    ~CWebPaneDlg() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The folder's caption was clicked (wParam 1 when it was open already).
    void OnFolderOpened(WPARAM wParam);
    // Fetches and shows the address; "about:blank" empties the pane.
    void Navigate(const std::string& address);
    // The main window hides to the tray: the page goes; it comes back when the window is shown.
    void BlankOnHide();
    void RestoreAfterShow();

    std::string m_strAddress;  // the page shown or being fetched
    BOOL m_bFirstShow = TRUE;
    BOOL m_bBlank = FALSE;
    QTextBrowser* m_browser;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowFetched(const std::string* html);

    const CSettings* m_pSettings;
    WebPaneLinks m_links;
    CBackgroundFetch m_fetch;
};
