// The HTTP client against a loopback server, the notice page's markers, cleaning and colours, and the
// walk over the upgrade-information page.
#include "mainwnd/loopback_http_server.h"
#include "mainwnd/robot_internet.h"
#include "mainwnd/upgrade_check.h"
#include "mainwnd/web_notice.h"
#include "platform/file_system.h"
#include "platform/http_download.h"

#include <gtest/gtest.h>


#include <cstdlib>
#include <fstream>

namespace {

// A complete reply with the given code. It has a body of four bytes, matching its Content-Length,
// so an error reply that got written to disk would leave a file to be noticed.
std::string Status(int code)
{
    return "HTTP/1.0 " + std::to_string(code) + " X\r\nContent-Length: 4\r\n\r\nbody";
}

class WebChecksTest : public ::testing::Test {
protected:
    WebChecksTest()
    {
        // mkdtemp writes the unique name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/tovik-web-XXXXXX";
        folder = mkdtemp(pattern);
    }
    ~WebChecksTest() override { RemovePath(folder); }

    std::string ReadFile(const std::string& name)
    {
        std::string bytes;
        ReadWholeFile(folder + "/" + name, bytes);
        return bytes;
    }

    std::string folder;
};

}  // namespace

TEST_F(WebChecksTest, DownloadsGiveTheirCodesAndWriteOnlyGoodBodies)
{
    // One byte past the limit, the smallest body that must be dropped.
    const std::string big(kHttpBodyLimit + 1, 'x');
    // The bodies of 1023 and 1024 bytes lie on both sides of a power of two, where a loop reading
    // in blocks could lose or repeat a byte. "/404" is left out on purpose: it is asked for below
    // as a path the server does not know.
    LoopbackHttpServer server({{"/1023", HttpOk(std::string(1023, 'a'))},
                               {"/1024", HttpOk(std::string(1024, 'b'))},
                               {"/403", Status(403)},
                               {"/407", Status(407)},
                               {"/500", Status(500)},
                               {"/big", HttpOk(big)}});
    struct Case {
        std::string url;
        std::string file;
        int code;
        std::size_t written;  // bytes in the file; npos: no file
    };
    const std::size_t none = std::string::npos;
    // Code 2 means that the address or the file name is empty, 1 a scheme other than http, 7 a
    // file that cannot be created, here because its folder does not exist. 403 and 407 share code
    // 6. Code 3 covers a server error, an oversized body and a refused connection alike.
    const Case cases[] = {
        {server.Url("/1023"), "a", 0, 1023},
        {server.Url("/1024"), "b", 0, 1024},
        {server.Url("/404"), "c", 5, none},
        {server.Url("/403"), "d", 6, none},
        {server.Url("/407"), "e", 6, none},
        {server.Url("/500"), "f", 3, none},
        {server.Url("/big"), "g", 3, none},  // a body past the bound is dropped
        {"", "h", 2, none},
        {server.Url("/1023"), "", 2, none},
        {"https://127.0.0.1/", "i", 1, none},
        {"ftp://127.0.0.1/", "j", 1, none},
        {"http://127.0.0.1:1/", "k", 3, none},  // nothing listens there
        {server.Url("/1023"), "missing/folder/l", 7, none},
    };
    for (const Case& c : cases) {
        // A new client for each case, so nothing carries over from the one before. The error
        // starts at -1, which no case expects, to prove that it is set on success too.
        CRobotInternet client;
        int error = -1;
        std::string text;
        const std::string file = c.file.empty() ? std::string() : folder + "/" + c.file;
        EXPECT_EQ(client.DownloadToFile(c.url, file, &error, text), c.code == 0) << c.url;
        EXPECT_EQ(error, c.code) << c.url;
        EXPECT_EQ(text, CRobotInternet::ErrorText(c.code));
        if (c.file.empty()) continue;
        // A failed download must not even leave an empty file behind.
        EXPECT_EQ(PathExists(file), c.written != none) << c.url;
        if (c.written != none) {
            EXPECT_EQ(ReadFile(c.file).size(), c.written);
        }
    }
    // Requests carry the Accept header and, when set, the authorisation headers.
    CRobotInternet client;
    client.user = "ann";
    client.password = "pw";
    client.proxyAuthScheme = "basic";
    client.proxyUser = "px";
    int error = 0;
    std::string text;
    client.DownloadToFile(server.Url("/1023"), folder + "/m", &error, text);
    const std::string& last = server.requests.back();
    EXPECT_NE(last.find("Accept: */*\r\n"), std::string::npos);
    // The text after Basic is base64 of "ann:pw". The proxy line encodes "px:", with nothing after
    // the colon because no proxy password was set; its scheme is given as "basic" but sent as
    // "Basic".
    EXPECT_NE(last.find("Authorization: Basic YW5uOnB3\r\n"), std::string::npos);
    EXPECT_NE(last.find("Proxy-authorization: Basic cHg6\r\n"), std::string::npos);
    EXPECT_NE(last.find("User-Agent: Mozilla\r\n"), std::string::npos);
}

TEST(RobotInternetTexts, AddressesTextsAndConversions)
{
    EXPECT_EQ(NormaliseFetchUrl("  www.example.test/a "), "http://www.example.test/a");
    EXPECT_EQ(NormaliseFetchUrl("/page"), "http:/page");
    EXPECT_EQ(NormaliseFetchUrl("http://h/"), "http://h/");
    // Scheme, user, port, path and query are all cut away. The scheme may be missing, but an https
    // address gives an empty host.
    EXPECT_EQ(GetUrlHostName("http://user@host.test:8080/x?y"), "host.test");
    EXPECT_EQ(GetUrlHostName("host.test/x"), "host.test");
    EXPECT_EQ(GetUrlHostName("https://host.test/"), "");
    EXPECT_EQ(CRobotInternet::ErrorText(0), "Successful");
    EXPECT_EQ(CRobotInternet::ErrorText(7), "Disk/file error");
    // A code without a text of its own is named by its number.
    EXPECT_EQ(CRobotInternet::ErrorText(113), "CRobotInternet error 113");
    EXPECT_EQ(CRobotInternet::Base64Encode("ab"), "YWI=");
    EXPECT_EQ(CRobotInternet::Utf8ToAnsi("A\xE4\xB8\xAD"), "A中");
    // The length says five bytes, but the text ends at the first NUL.
    EXPECT_EQ(Utf8ToAnsiString("ab\0cd", 5), "ab");
}

TEST(WebNoticePage, MarkersChooseTheBlockAndItsEncoding)
{
    struct Case {
        std::string page;
        bool found;
        std::string notice;
    };
    // The escapes spell UTF-8 bytes; a block behind the UTF marker is converted, one behind the GB
    // marker is taken as it is. A </FONT> that has slipped into a start marker does not hide it.
    // The block ends at the first end marker after its start, and without an end marker there is
    // no block at all.
    const Case cases[] = {
        {"x[MYTOVIKGBTAGBEGIN]公告[MYTOVIKTAGEND]y", true, "公告"},
        {"[MYTOVIKUTFTAGBEGIN]\xE5\x85\xAC[MYTOVIKTAGEND]", true, "公"},
        // Both markers: the GBK one is tried first.
        {"[MYTOVIKUTFTAGBEGIN]u[MYTOVIKTAGEND][MYTOVIKGBTAGBEGIN]g[MYTOVIKTAGEND]", true, "g"},
        {"<FONT>[MYTOVIKUTFTAGBEGIN</FONT>]\xE5\x85\xAC[MYTOVIKTAGEND]", true, "公"},
        {"[MYTOVIKGBTAGBEGIN</FONT>]g2[MYTOVIKTAGEND]", true, "g2"},
        {"[MYTOVIKGBTAGBEGIN]a[MYTOVIKTAGEND]b[MYTOVIKTAGEND]", true, "a"},
        {"[MYTOVIKGBTAGBEGIN]no end", false, ""},
        {"nothing here", false, ""},
    };
    for (const Case& c : cases) {
        std::string notice;
        EXPECT_EQ(CutNoticeBlock(c.page, notice), c.found) << c.page;
        // On failure the content of notice is left open, so only a found block is compared.
        if (c.found) {
            EXPECT_EQ(notice, c.notice) << c.page;
        }
    }
}

TEST_F(WebChecksTest, CleaningBreaksAndColours)
{
    // Without line breaks wanted, "<br/>" is dropped while "<br />" with its blank stays. The next
    // call wants them, and there both forms and the paragraph tags each become a line end.
    EXPECT_EQ(CleanNoticeHtml("&lt;b&gt;x&lt;/b&gt;<br/>a<br />&nbsp;&quot;", false, std::nullopt), "<b>x</b>a<br /> \"");
    EXPECT_EQ(CleanNoticeHtml("<p>a</p>b<br/>c<br />d", true, std::nullopt), "\r\na\r\nb\r\nc\r\nd");
    // Line ends in the source are dropped, which would join "<a" and "href"; the blank is put
    // back, also where the page lacked it from the start.
    EXPECT_EQ(CleanNoticeHtml("<a\r\nhref=x><ahref=y>", false, std::nullopt), "<a href=x><a href=y>");
    // A COLORREF holds red in its lowest byte, so 0x332211 is written as #112233. The colour is
    // replaced both before a blank and right before the closing bracket.
    EXPECT_EQ(CleanNoticeHtml("<body text=#0000FF bgcolor=#123456 x><body text=#0000FF bgcolor=#123456>", false,
                              COLORREF{0x332211}),
              "<body text=#0000FF bgcolor=#112233 x><body text=#0000FF bgcolor=#112233>");

    const std::string page = folder + "/page.html";
    ASSERT_TRUE(SaveNoticeHtml(page, DefaultNoticePageHtml(nullptr, "http://site.test/"), false, std::nullopt));
    std::string html;
    ReadWholeFile(page, html);
    EXPECT_NE(html.find("bgcolor=#E8E8FF"), std::string::npos);
    EXPECT_NE(html.find("A:link {COLOR: #1E3E93"), std::string::npos);
    EXPECT_NE(html.find("href=\"http://site.test/\""), std::string::npos);
    // Without a site the invitation stays, greyed and linking nowhere.
    const std::string bare = DefaultNoticePageHtml(nullptr, "");
    EXPECT_EQ(bare.find("href"), std::string::npos);
    EXPECT_NE(bare.find("<font color=#808080>欢迎您对Tovik提出宝贵意见和建议</font>"), std::string::npos);
    // A new skin colour rewrites the page; the same colour again leaves it alone.
    EXPECT_TRUE(RecolorNoticeHtml(page, COLORREF{0x00FF00}));
    ReadWholeFile(page, html);
    EXPECT_NE(html.find("bgcolor=#00FF00"), std::string::npos);
    EXPECT_FALSE(RecolorNoticeHtml(page, COLORREF{0x00FF00}));
    // A page that does not exist is not created; the answer is the same false as for an unchanged
    // colour.
    EXPECT_FALSE(RecolorNoticeHtml(folder + "/none.html", COLORREF{0}));
}

TEST(UpgradeInformation, TheWalkFindsNewerVersionsMessagesAndLinks)
{
    const DateTime program{2026, 6, 1, 12, 0, 0};
    const DateTime now{2026, 12, 16, 9, 30, 0};
    // Lines before the heading are skipped, and blanks around it do not matter. Its spelling is
    // part of the format and has to stay as it is.
    const std::vector<std::string> head{"junk", " ------------Upgrade Infomation------------ ",
                                        "[Upgrade URL]http://down.test/tovik.deb"};
    auto walk = [&](std::vector<std::string> body, const std::string* visited = nullptr) {
        std::vector<std::string> lines = head;
        lines.insert(lines.end(), body.begin(), body.end());
        return ParseUpgradeLines(lines, program, now, visited);
    };

    // Two blocks are later than the program's date, and their lines are numbered on from one block
    // to the next. The empty line takes no number: "稳" is 2, not 3. The January block is older, so
    // "old" is missing from the changes.
    UpgradeFindings found = walk({"[datetime:2026-12-01 08:00:00]", "快", "", "稳", "[datetime:2026-07-01 08:00:00]",
                                  "a", "b", "c", "[datetime:2026-01-01 08:00:00]", "old"});
    EXPECT_TRUE(found.newer);
    EXPECT_EQ(found.address, "http://down.test/tovik.deb");
    EXPECT_EQ(found.changes, "1、快\r\n2、稳\r\n3、a\r\n4、b\r\n5、c\r\n");

    EXPECT_FALSE(walk({"[datetime:2026-05-01 08:00:00]", "older"}).newer);
    // A block dated exactly like the program still counts as newer.
    EXPECT_TRUE(walk({"[datetime:2026-06-01 12:00:00]", "same time"}).newer);
    // A late date alone is not enough: the first list lacks the heading, the second the address to
    // download from.
    EXPECT_FALSE(ParseUpgradeLines({"[datetime:2026-12-01 08:00:00]", "x"}, program, now, nullptr).newer);
    EXPECT_FALSE(ParseUpgradeLines({"------------Upgrade Infomation------------", "[datetime:2026-12-01 08:00:00]"},
                                   program, now, nullptr)
                     .newer);

    // The block with this fixed date holds messages, not changes. Only the first line stays: the
    // second is for the day before, and the third has four fields instead of five.
    found = walk({"[datetime:2007-04-02 22:28:08]", "2026-12-16|#*#|t|#*#|x|#*#|l|#*#|5",
                  "2026-12-15|#*#|t|#*#|x|#*#|l|#*#|5", "2026-12-16|#*#|t|#*#|x|#*#|l"});
    EXPECT_FALSE(found.newer);
    EXPECT_EQ(found.todayMessages, (std::vector<std::string>{"2026-12-16|#*#|t|#*#|x|#*#|l|#*#|5"}));

    // Ids of links already visited, each followed by a bar.
    const std::string visited = "3|9|";
    // This date marks the links: id, start, end, caption and address. Both ends of the period
    // count: with now at 09:30, link 1 starts and link 2 ends at that very moment, and both are
    // kept. Link 3 is running but already visited, link 4 has ended.
    found = walk({"[datetime:2008-08-08 08:08:08]",
                  "1|#^#|2026-12-16 09:30:00|#^#|2026-12-16 10:00:00|#^#|开始时刻|#^#|http://a/",
                  "2|#^#|2026-12-01 00:00:00|#^#|2026-12-16 09:30:00|#^#|结束时刻|#^#|http://b/",
                  "3|#^#|2026-12-01 00:00:00|#^#|2026-12-31 00:00:00|#^#|看过|#^#|http://c/",
                  "4|#^#|2026-11-01 00:00:00|#^#|2026-12-01 00:00:00|#^#|过期|#^#|http://d/"},
                 &visited);
    ASSERT_EQ(found.links.size(), 2u);
    EXPECT_EQ((std::vector<std::string>{found.links[0].caption, found.links[1].caption}),
              (std::vector<std::string>{"开始时刻", "结束时刻"}));
    EXPECT_EQ(found.links[0].id, 1u);
    EXPECT_EQ(found.links[1].address, "http://b/");
}

TEST_F(WebChecksTest, TheCheckFallsBackToTheSecondAddressAndStopsAtTheFirstBlock)
{
    // The block has no line ends of its own; the <br/> tags separate the lines that the walk
    // reads.
    const std::string page = "<html>[MYTOVIKGBTAGBEGIN]------------Upgrade Infomation------------<br/>"
                             "[Upgrade URL]http://down.test/<br/>[datetime:2099-01-01 00:00:00]<br/>新功能"
                             "[MYTOVIKTAGEND]</html>";
    LoopbackHttpServer server({{"/second", HttpOk(page)}, {"/third", HttpOk(page)}});
    const UpgradeFindings found =
        RunUpgradeCheck({"", server.Url("/first"), server.Url("/second"), server.Url("/third")},
                        DateTime{2026, 1, 1, 0, 0, 0}, DateTime{2026, 12, 16, 0, 0, 0}, nullptr);
    EXPECT_TRUE(found.newer);
    EXPECT_EQ(found.address, "http://down.test/");
    EXPECT_EQ(found.changes, "1、新功能\r\n");
    // The two requests are "/first", which the server does not know, and "/second". The empty
    // address causes none.
    EXPECT_EQ(server.requests.size(), 2u);  // the third address is not asked

    // The notice fetch writes the cleaned block as the local page.
    const std::string notice = "x\r\n[MYTOVIKGBTAGBEGIN]&lt;b&gt;公告&lt;/b&gt;\r\n<br/>续[MYTOVIKTAGEND]";
    LoopbackHttpServer noticeServer({{"/n", HttpOk(notice)}});
    ASSERT_TRUE(FetchWebNotice({noticeServer.Url("/n")}, std::nullopt));
    std::string html;
    ReadWholeFile(GetWebAccessPagePath(), html);
    // The text before the marker is gone, the entities are decoded, and the line end and "<br/>"
    // are dropped rather than turned into breaks.
    EXPECT_EQ(html, "<b>公告</b>续");
    EXPECT_FALSE(FetchWebNotice({noticeServer.Url("/missing")}, std::nullopt));
}
