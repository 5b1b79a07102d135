// The forum folder: which page and caption the settings give, the page fetched when the folder first
// opens and again on a second click, the main window widened for it, and the page dropped while the
// main window hides.
#include "common/settings.h"
#include "mainwnd/gfx_out_bar_ctrl.h"
#include "mainwnd/loopback_http_server.h"
#include "mainwnd/web_pane_dlg.h"
#include "platform/text_encoding.h"
#include "support/pump_events.h"

#include <QCoreApplication>
#include <QTextBrowser>

#include <gtest/gtest.h>

namespace {

bool WaitForText(const CWebPaneDlg& pane, const QString& part)
{
    return PumpUntil([&] { return pane.m_browser->toPlainText().contains(part); });
}

}  // namespace

TEST(WebPane, AddressAndCaptionFollowTheSettings)
{
    CSettings settings;
    settings.ResetToDefaults();
    EXPECT_EQ(WebPaneAddress(nullptr), "");
    EXPECT_EQ(WebPaneAddress(&settings), "");  // no address set: nothing is fetched
    EXPECT_EQ(WebPaneCaption(&settings), "托维克论坛");
    settings.WebServiceUrl = "http://svc.test";
    EXPECT_EQ(WebPaneAddress(&settings), "http://svc.test/abstract.asp");
    settings.IsCustomBBS = 1;
    settings.CustomBBSWeb = "http://bbs.test/";
    EXPECT_EQ(WebPaneAddress(&settings), "http://svc.test/abstract.asp");  // still the built-in name
    EXPECT_EQ(WebPaneCaption(&settings), "托维克论坛");
    settings.CustomBBSName = "我们的论坛";
    EXPECT_EQ(WebPaneAddress(&settings), "http://bbs.test/");
    EXPECT_EQ(WebPaneCaption(&settings), "我们的论坛");
    settings.IsCustomBBS = 0;
    EXPECT_EQ(WebPaneAddress(&settings), "http://svc.test/abstract.asp");
}

TEST(WebPane, OpensFetchesRefreshesAndBlanks)
{
    LoopbackHttpServer server({{"/abstract.asp", HttpOk("<html><body><p>论坛首页</p><a href=\"http://x/\">帖子</a></body></html>")}});
    CSettings settings;
    settings.ResetToDefaults();
    settings.WebServiceUrl = server.Url("");
    QWidget main;
    main.setGeometry(100, 100, 250, 500);
    std::pair<int, int> remembered{-1, -1};
    CWebPaneDlg pane(&settings,
                     WebPaneLinks{&main, [] { return false; }, [&](int width, int side) { remembered = {width, side}; }});
    pane.resize(250, 400);

    pane.SendMessage(WM_FOLDERBAR_CAPTION_CLICK, 0);
    EXPECT_EQ(main.width(), 316);
    EXPECT_EQ(remembered, (std::pair<int, int>{250, 1}));
    ASSERT_TRUE(WaitForText(pane, GbkToQString("论坛首页")));
    EXPECT_EQ(server.requests.size(), 1u);

    // A click on the open folder fetches the page again; opening it later from another folder does not.
    pane.SendMessage(WM_FOLDERBAR_CAPTION_CLICK, 1);
    ASSERT_TRUE(WaitForText(pane, GbkToQString("论坛首页")));
    QCoreApplication::processEvents();
    EXPECT_EQ(server.requests.size(), 2u);
    pane.SendMessage(WM_FOLDERBAR_CAPTION_CLICK, 0);
    EXPECT_EQ(server.requests.size(), 2u);

    pane.BlankOnHide();
    EXPECT_TRUE(pane.m_browser->toPlainText().isEmpty());
    EXPECT_TRUE(pane.m_bBlank);
}

TEST(WebPane, AFailedFetchSaysSo)
{
    CSettings settings;
    settings.ResetToDefaults();
    settings.WebServiceUrl = "http://127.0.0.1:1";
    CWebPaneDlg pane(&settings, WebPaneLinks{});
    pane.SendMessage(WM_FOLDERBAR_CAPTION_CLICK, 0);
    EXPECT_TRUE(WaitForText(pane, GbkToQString("无法打开网页 http://127.0.0.1:1/abstract.asp")));
}
