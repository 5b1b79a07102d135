// The notice popup of the buddy panel: adding, paging, expiry on a driven clock, and what its words do.
#include "controls/notice_popup_dlg.h"
#include "mainwnd/buddy_notice_links.h"
#include "net/buddy_notice.h"
#include "platform/clock.h"
#include "platform/shell.h"
#include "platform/text_encoding.h"
#include "support/pump_events.h"
#include "tray_main_dlg_fixture.h"

#include <arpa/inet.h>
#include <cstring>

namespace {

constexpr std::int64_t kNow = 1'700'000'000;

class NoticePopupTest : public TrayMainDlgTest {
protected:
    NoticePopupTest() : clock(0, kNow)
    {
        SetProgramStarter([this](const std::string& program, const std::vector<std::string>& arguments) {
            started.push_back(program + (arguments.empty() ? "" : " " + arguments.front()));
            return ProgramStartResult{};
        });
    }
    ~NoticePopupTest() override { SetProgramStarter({}); }

    CNoticePopupDlg& Popup() { return *panel->NoticePopup(); }
    void Add(const std::string& title, int lifetime = 10, const std::string& link = "")
    {
        panel->AddNotice({.title = title, .text = title + " text", .link = link, .lifetime = lifetime});
    }
    std::string ShownTitle() { return Popup().Notices().Shown() ? Popup().Notices().Shown()->title : ""; }
    // A notice that a host made, charged to it.
    void From(const HostId& source, const std::string& title)
    {
        panel->AddNotice({.title = title, .text = title, .lifetime = 10, .source = source});
    }
    int CountTitled(const std::string& prefix)
    {
        int found = 0;
        for (const NoticeItem& item : Popup().Notices().Items())
            found += item.title.starts_with(prefix);
        return found;
    }
    void Click(const QRect& area) { Popup().OnLButtonDown(area.center()); }

    ClockOverride clock;
    std::vector<std::string> started;
};

}  // namespace

TEST_F(NoticePopupTest, ThreeNoticesPageFromTheNewestAndTheArrowsStopAtTheEnds)
{
    Add("A");
    Add("B");
    Add("C");
    EXPECT_TRUE(Popup().isVisible());
    EXPECT_EQ(ShownTitle(), "C");
    const struct {
        bool next;
        std::string shown;
        int page;
    } steps[] = {{true, "B", 2}, {true, "A", 3}, {true, "A", 3}, {false, "B", 2}, {false, "C", 1}, {false, "C", 1}};
    EXPECT_EQ(Popup().Notices().Page(), 1);
    for (const auto& step : steps) {
        Click(step.next ? Popup().m_rcNext : Popup().m_rcPrev);
        EXPECT_EQ(ShownTitle(), step.shown);
        EXPECT_EQ(Popup().Notices().Page(), step.page);
    }
}

TEST_F(NoticePopupTest, TipsNameTheArrowsAndShowTheWholeTextAndTheLink)
{
    EXPECT_EQ(Popup().ToolTipAt(Popup().m_rcNext.center()), GbkToQString("后一条"));
    EXPECT_TRUE(Popup().ToolTipAt(QPoint(60, 60)).isEmpty());  // no notice, no text to show
    Add("A", 10, "#MAC:AABBCCDDEE01");
    const struct {
        QPoint at;
        const char* tip;
    } rows[] = {{Popup().m_rcPrev.center(), "前一条"},
                {Popup().m_rcNext.center(), "后一条"},
                {QPoint(60, 60), "A text"},
                {Popup().m_rcAction.center(), "#MAC:AABBCCDDEE01"},
                {Popup().m_rcClose.center(), ""},
                {QPoint(2, 2), ""}};
    for (const auto& row : rows) EXPECT_EQ(Popup().ToolTipAt(row.at), GbkToQString(row.tip)) << row.tip;
}

TEST_F(NoticePopupTest, ExpiryOnTheDisplayTickSparesTipsAndClosesWhenNothingIsLeft)
{
    Add("short", 10);
    Add("same second", 10);
    Add("long", 30);
    panel->AddPluginTip({.title = "tip", .text = "a plug-in asks", .lifetime = 1}, "{clsid}", "key", " 接受 ",
                        " ");
    ASSERT_EQ(Popup().Notices().Count(), 4);
    EXPECT_EQ(Popup().Notices().Items()[3].tipButton1, "接受");
    EXPECT_EQ(Popup().Notices().Items()[3].tipButton2, "拒绝");

    const struct {
        int seconds;  // age at the tick
        int left;
    } ticks[] = {{10, 4}, {11, 2}, {30, 2}, {31, 1}, {3600, 1}};
    for (const auto& tick : ticks) {
        clock.SetLocalUnixSeconds(kNow + tick.seconds);
        Popup().OnDisplayTick();
        EXPECT_EQ(Popup().Notices().Count(), tick.left) << "at " << tick.seconds << " s";
    }
    EXPECT_TRUE(Popup().Notices().Items()[0].pluginTip);  // tips never expire

    // The tip's second button takes it away; the empty popup closes with page 0.
    Click(Popup().m_rcClose);
    EXPECT_EQ(Popup().Notices().Count(), 0);
    EXPECT_EQ(Popup().Notices().Page(), 0);
    EXPECT_FALSE(Popup().isVisible());
    // A new notice slides the popup in again.
    Add("again");
    EXPECT_TRUE(Popup().isVisible());
}

TEST_F(NoticePopupTest, TipButtonsAnswerTheirPluginAndClosingLetsTheRestGo)
{
    std::vector<std::string> answers;
    std::vector<std::string> closed;
    Popup().SetPluginTipHandlers(
        [&](const NoticeItem& tip, const std::string& button) { answers.push_back(tip.tipKey + " " + button); },
        [&](const NoticeItem& tip) { closed.push_back(tip.tipClsid + " " + tip.tipKey); });
    const NoticeRequest tip{.title = "tip", .text = "a plug-in asks", .lifetime = 0x7FFFFFFF};
    panel->AddPluginTip(tip, "{a}", "k1", "接受", "");
    panel->AddPluginTip(tip, "{a}", "k2", "接受", "不要");
    panel->AddPluginTip(tip, "{b}", "k3", "看看", "");

    ASSERT_EQ(Popup().Notices().Shown()->tipKey, "k3");  // the newest
    Click(Popup().m_rcAction);
    ASSERT_EQ(Popup().Notices().Shown()->tipKey, "k2");
    Click(Popup().m_rcClose);  // its own second caption
    EXPECT_EQ(answers, (std::vector<std::string>{"k3 看看", "k2 不要"}));
    ASSERT_EQ(Popup().Notices().Count(), 1);
    Add("plain");

    // Closing the window lets go of the tips still there, not of other notices.
    Popup().OnRButtonDown();
    EXPECT_EQ(closed, (std::vector<std::string>{"{a} k1"}));
    EXPECT_EQ(answers.size(), 2u);
}

TEST_F(NoticePopupTest, ASenderHasOneTipOfAPluginAndATipGoesWithItsSet)
{
    const NoticeRequest tip{.title = "tip", .text = "a plug-in asks", .lifetime = 0x7FFFFFFF};
    for (std::uint64_t number = 1; number <= 50; ++number)
        panel->AddPluginTip(tip, "{a}", "invite", "接受", "", "198.18.0.7", number);
    panel->AddPluginTip(tip, "{b}", "other", "看看", "", "198.18.0.7", 51);
    panel->AddPluginTip(tip, "{a}", "invite", "接受", "", "198.18.0.8", 52);
    std::vector<std::uint64_t> sets;
    for (const NoticeItem& item : Popup().Notices().Items())
        sets.push_back(item.tipSet);
    EXPECT_EQ(sets, (std::vector<std::uint64_t>{50, 51, 52}));

    panel->RemovePluginTip(51);
    panel->RemovePluginTip(7);  // replaced long ago: nothing to take out
    EXPECT_EQ(Popup().Notices().Count(), 2);
    panel->RemovePluginTip(50);
    panel->RemovePluginTip(52);
    EXPECT_EQ(Popup().Notices().Count(), 0);
    EXPECT_FALSE(Popup().isVisible());
}

// Notices that peers make are charged to their addresses: each sender keeps its newest few, all
// strangers together a few more, and a flood of strangers on many addresses and ports never pushes
// out a buddy's notice. The program's own notices are not charged.
TEST_F(NoticePopupTest, NoticesAreBoundedPerSenderAndAFloodOfStrangersSparesABuddys)
{
    panel->engine.Hosts().EnableIndex(kAddressIndex);
    BuddyRecord* pal = OnlineBuddy("pal", "AABBCCDDEE05");
    pal->announced = TRUE;
    const SourceBounds& bounds = CBuddyPanelDlg::kNoticeBounds;
    From(*pal, "pal");
    HostId stranger;
    for (int address = 1; address <= 200; ++address)
        for (int port = 0; port < 20; ++port) {
            stranger.address = inet_addr(("198.18.7." + std::to_string(address)).c_str());
            stranger.port = htons(static_cast<u_short>(3000 + port));
            From(stranger, "stranger");
        }
    EXPECT_EQ(CountTitled("pal"), 1);
    EXPECT_EQ(CountTitled("stranger"), static_cast<int>(bounds.strangers));
    EXPECT_EQ(ShownTitle(), "stranger");

    for (int n = 0; n < 8; ++n)
        From(*pal, "pal" + std::to_string(n));
    EXPECT_EQ(CountTitled("pal"), static_cast<int>(bounds.perAddress));
    EXPECT_EQ(ShownTitle(), "pal7");
    for (int n = 0; n < 30; ++n)
        Add("own");
    EXPECT_EQ(CountTitled("own"), 30);
    // The program's own notice of what a flood pushed out says it once, with the latest figures.
    for (int n = 0; n < 30; ++n)
        panel->AddNotice(
            {.title = "dropped", .text = std::to_string(n), .lifetime = 10, .replacesEarlier = TRUE});
    EXPECT_EQ(CountTitled("dropped"), 1);
    EXPECT_EQ(Popup().Notices().Shown()->text, "29");
    EXPECT_EQ(CountTitled("own"), 30);
}

// Announced hosts, one notice each, do not push out a colleague's notice that came before them:
// newcomers beyond the listed hosts' part take turns in its later half, and a buddy still finds room.
TEST_F(NoticePopupTest, AnnouncedNewcomersDoNotPushOutAColleaguesNotices)
{
    panel->engine.Hosts().EnableIndex(kAddressIndex);
    const auto listed = [&](const std::string& name, const std::string& ip) {
        auto* host = new BuddyRecord(MakeBuddy({.name = name, .host = name + "PC", .user = name, .ip = ip}));
        std::strncpy(host->identity, ("ID" + name).c_str(), sizeof host->identity - 1);
        host->announced = TRUE;
        RetainBuddy(host);
        buddies.push_back(host);
        EXPECT_TRUE(panel->engine.Hosts().Add(host));
        return host;
    };
    const SourceBounds& bounds = CBuddyPanelDlg::kNoticeBounds;
    const BuddyRecord* colleague = listed("col", "198.18.0.5");
    for (int n = 0; n < 3; ++n)
        From(*colleague, "col" + std::to_string(n));
    for (int n = 0; n < 240; ++n)
        From(*listed("a" + std::to_string(n),
                     "198.18." + std::to_string(8 + n / 200) + "." + std::to_string(n % 200 + 1)),
             "newcomer");
    // The colleague held more than its share: its older notices made way down to what each newcomer
    // holds, and no further; the later newcomers took the places held longest among themselves.
    EXPECT_EQ(CountTitled("col"), 1);
    EXPECT_EQ(CountTitled("col2"), 1);
    EXPECT_EQ(CountTitled("newcomer"), static_cast<int>(bounds.inAll - bounds.forMarked) - 1);

    const BuddyRecord* buddy = listed("pal", "198.18.0.6");
    settings.memoNickNames[buddy->identity] = "老王";
    settings.memoAddresses[buddy->identity] = "198.18.0.6";
    From(*buddy, "pal");
    EXPECT_EQ(CountTitled("pal"), 1);
}

TEST_F(NoticePopupTest, ANoticeWithoutLifetimeIsDroppedButClearFirstStillEmpties)
{
    Add("kept");
    panel->AddNotice({.title = "never", .clearFirst = TRUE});
    EXPECT_EQ(Popup().Notices().Count(), 0);
    Add("one");
    Add("two");
    Popup().OnRButtonDown();  // a right click empties and hides
    EXPECT_EQ(Popup().Notices().Count(), 0);
    EXPECT_FALSE(Popup().isVisible());
}

TEST_F(NoticePopupTest, TheActionWordOpensTheChatHeldAtTheSendersPlaceOrAWebAddressAndNothingElseFromAPeer)
{
    panel->engine.Hosts().EnableIndex(kAddressIndex);  // as the engine keeps its list
    BuddyRecord* li = OnlineBuddy("li", "AABBCCDDEE01", "192.168.1.200");
    BuddyRecord* wang = OnlineBuddy("wang", "AABBCCDDEE02", "192.168.1.5");
    // A copier of wang's identity elsewhere, listed before him.
    BuddyRecord* copier = OnlineBuddy("aaa", "AABBCCDDEE02", "192.168.1.66");
    // One who left with a chat still held for him, and one who left with nothing held.
    auto* gone = new BuddyRecord(MakeBuddy({.name = "zhao", .host = "zhaoPC", .user = "zhao", .ip = "192.168.1.7"}));
    std::strcpy(gone->identity, "AABBCCDDEE03");
    RetainBuddy(gone);
    BuddyRecord forgotten = MakeBuddy({.name = "qian", .host = "qianPC", .user = "qian", .ip = "192.168.1.8"});
    const auto chatOf = [&](BuddyRecord* buddy) { return app.OpenChatWindow(buddy, ChatShowMode::kFindOnly); };

    // A buddy's notice goes once its chat is open; one whose buddy is not listed gives way to a notice
    // that says why nothing opened; the others stay.
    const struct {
        std::string link;
        const HostId* source;
        BuddyRecord* opens;
        std::string starts;
        std::string left;  // the title of the notice left in the popup, empty for none
    } cases[] = {
        {"#IP:-939415360", li, li, "", ""},
        {"#MAC:AABBCCDDEE02", wang, wang, "", ""},
        {"#MAC:AABBCCDDEE02", copier, copier, "", ""},
        {"#MAC:AABBCCDDEE01", wang, nullptr, "", "无法打开"},  // another identity at that place
        {"#MAC:AABBCCDDEE03", gone, gone, "", ""},
        {"#MAC:AABBCCDDEE04", &forgotten, nullptr, "", "无法打开"},
        {"#IP:83994816", nullptr, wang, "", ""},  // a link without a place: the host it names
        {"#MAC:aabbccddee02", nullptr, nullptr, "", "无法打开"},  // identity texts compare exactly
        {"https://example.org/notice", nullptr, nullptr, "xdg-open https://example.org/notice", "notice"},
        {"/usr/bin/xterm", nullptr, nullptr, "", "notice"},  // a program named by a peer is never run
        {"x #IP:83994816", nullptr, nullptr, "", "notice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link + " from " + (c.source != nullptr ? c.source->userName : "nowhere"));
        app.ChatRegistry().DeleteAll();
        started.clear();
        Popup().ClearAndClose();
        if (c.source == gone) ChatWith(gone);
        panel->AddNotice({.title = "notice",
                          .text = "text",
                          .link = c.link,
                          .lifetime = 10,
                          .source = c.source != nullptr ? *c.source : HostId{}});
        Click(Popup().m_rcAction);
        if (c.opens != nullptr) {
            ASSERT_NE(chatOf(c.opens), nullptr);
            EXPECT_TRUE(chatOf(c.opens)->isVisible());
        } else {
            EXPECT_TRUE(app.ChatWindows()->IsEmpty());
        }
        EXPECT_EQ(started, c.starts.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.starts});
        if (c.left.empty()) {
            EXPECT_EQ(Popup().Notices().Count(), 0);
        } else {
            ASSERT_EQ(Popup().Notices().Count(), 1);
            EXPECT_EQ(Popup().Notices().Shown()->title, c.left);
        }
    }
    Add("notice", 10, "/usr/bin/xterm");
    // The close word empties the popup.
    Click(Popup().m_rcClose);
    EXPECT_EQ(Popup().Notices().Count(), 0);
    app.ChatRegistry().DeleteAll();
    ReleaseBuddy(gone);
}

TEST_F(NoticePopupTest, AHostsNoticeOfAnotherKindIsFollowedAsItCame)
{
    // A room's notices come from a host too; only a notice about the host itself keeps its place.
    std::vector<std::string> followed;
    NoticeLinkKind room;
    room.prefix = "#ROOM:";
    room.follow = [&followed](const FollowedNoticeLink& link) {
        followed.push_back(link.rest + "|" + link.extra);
        return true;
    };
    Popup().Links().Register(std::move(room));
    BuddyRecord* li = OnlineBuddy("li", "AABBCCDDEE01", "192.168.1.200");
    panel->AddNotice({.title = "room", .text = "text", .link = "#ROOM:0000002A", .lifetime = 10, .source = *li});
    Click(Popup().m_rcAction);
    EXPECT_EQ(followed, std::vector<std::string>{"0000002A|"});
}

TEST(NoticeLinkTest, APlaceReadsBackAndOnlyWebAddressesOpen)
{
    HostId host;
    host.address = inet_addr("192.168.1.200");
    host.port = htons(2426);
    const HostId read = ReadBuddyNoticePlace(BuddyNoticePlace(host));
    EXPECT_EQ(HostKey(read), HostKey(host));
    for (const char* unreadable : {"", "-1", "12x", "#DAYCLOCK:1"})
        EXPECT_EQ(ReadBuddyNoticePlace(unreadable).address, 0u) << unreadable;
    EXPECT_TRUE(IsWebAddress("HTTPS://a"));
    EXPECT_FALSE(IsWebAddress("mailto:a@b"));
    EXPECT_FALSE(IsWebAddress("file:///etc/passwd"));
}

namespace {

// Counts the paints a widget gets.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
    int paints = 0;
};

}  // namespace

// A burst of notices is drawn once per frame, not once per notice, and what is drawn is the newest:
// the picture taken after the burst shows its counter.
TEST_F(NoticePopupTest, ABurstIsPaintedOncePerFrameShowingTheNewest)
{
    Add("first");
    PumpFor(std::chrono::milliseconds(100));
    PaintCounter counter;
    Popup().installEventFilter(&counter);
    for (int i = 0; i < 500; ++i) {
        Add("burst " + std::to_string(i));
        QCoreApplication::processEvents();
    }
    PumpFor(std::chrono::milliseconds(100));
    Popup().removeEventFilter(&counter);
    EXPECT_EQ(ShownTitle(), "burst 499");
    EXPECT_GE(counter.paints, 1);
    EXPECT_LT(counter.paints, 50);
}

TEST_F(NoticePopupTest, ATickSoonAfterARestartWaitsAWholePeriodFromTheRestart)
{
    Add("short", 10);
    PumpUntil([this] { return !Popup().IsClosed(); });  // risen, its timer runs
    ASSERT_FALSE(Popup().IsClosed());
    clock.SetLocalUnixSeconds(kNow + 11);  // the notice is past its lifetime
    // A new notice or a click restarts the period; the tick that was due now does nothing yet.
    Popup().RestartDisplayTimer();
    Popup().WindowProc(WM_TIMER, kNoticeDisplayTimer, 0);
    EXPECT_EQ(Popup().Notices().Count(), 1);
    // The tick a period after the restart expires it, and the empty popup closes.
    PumpUntil([this] { return Popup().Notices().Count() == 0; });
    EXPECT_EQ(Popup().Notices().Count(), 0);
    EXPECT_FALSE(Popup().isVisible());
    // Without a restart a tick expires at once.
    Add("again", 10);
    PumpUntil([this] { return !Popup().IsClosed(); });
    clock.SetLocalUnixSeconds(kNow + 30);
    Popup().WindowProc(WM_TIMER, kNoticeDisplayTimer, 0);
    EXPECT_EQ(Popup().Notices().Count(), 0);
}
