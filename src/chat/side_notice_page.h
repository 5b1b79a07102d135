#pragma once
// The notice page at the top right of the one-to-one and group chat windows: the program's local page
// (written and renewed by the main window) in a text browser, and the timer that first loads it. The
// page is plain HTML of the program's own making, so no web engine is needed; its links leave for the
// desktop's browser and nothing is fetched here.
#include "platform/win_types.h"

#include <QRect>
#include <QTextBrowser>

#include <optional>
#include <set>
#include <string>

class CSettings;
class MessageWindow;

// The page's timer in both windows: 20 ms after the window is made, then hourly.
constexpr UINT_PTR kSideNoticeTimer = 0x117;

class CSideNoticePage : public QTextBrowser {
public:
    explicit CSideNoticePage(QWidget* parent = nullptr);

    // Shows the page at path as it is now. An empty path (no page written) or a file that cannot be
    // read collapses the strip until a later load succeeds.
    void LoadSideWebPage(const std::string& path);
    // The local page the application publishes.
    void LoadLocalPage();
    // The page was renewed (fetched, or recoloured by a skin change): reloaded wherever the settings
    // show web content in the chat windows.
    void Renew(const CSettings* settings);
    // The strip's band in the window. It shows only while a page is loaded and the window allows it.
    void Place(const QRect& band, bool allowed = true);
    void RepaintNow();
    bool HasNavigated() const { return m_navigated; }

    // Started as the window initialises, when the settings show web content.
    static void StartTimer(const MessageWindow& owner, const CSettings* settings);
    // One tick of the timer. A window freed on closing stops it and loads the page once per run for
    // each key (its peer, its room) that shownThisRun does not hold yet; without a key it loads
    // nothing. A kept window loads at the first tick, then tries hourly while it is hidden. Either
    // loads only while the strip has never shown a page.
    void OnTimer(const MessageWindow& owner, const CSettings* settings, bool windowHidden,
                 const std::optional<std::string>& runKey, std::set<std::string>& shownThisRun);

private:
    void LoadOnce();

    QRect m_band;
    bool m_navigated = false;
    bool m_loaded = false;   // the last load found its page
    bool m_allowed = true;
    bool m_firstTick = true;
};
