// The windows of other users' shares as the user drives them: folders opened by a double click and
// left through "..", the download of the ticked items (one request per sharer, then the window closes),
// the message when nothing is ticked, and sorting.
#include "controls/dialog_fields.h"
#include "controls/skinned_list.h"
#include "net/message_commands.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"
#include "transfer/peer_shares_dlg.h"
#include "transfer/public_shares_dlg.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPointer>
#include <QPushButton>

#include <string>
#include <vector>

namespace {

struct Sent {
    DWORD address;
    DWORD command;
    std::string body;
};

class ShareBrowserDlgTest : public ::testing::Test {
protected:
    ShareBrowserDlgTest()
    {
        SetPromptScript([this](const PromptRecord& box) {
            boxes.push_back(box.text);
            return IDOK;
        });
    }
    ~ShareBrowserDlgTest() override { SetPromptScript({}); }

    ShareBrowserLinks Links()
    {
        return {[this](const HostId& to, DWORD command, const std::string& body) {
            if (to.address == gone) return false;
            sent.push_back({to.address, command, body});
            return true;
        }};
    }

    static PeerShareSource Source(DWORD address, const std::string& password)
    {
        PeerShareSource source;
        source.identity = "AABBCCDDEEFF";
        source.host.address = address;
        source.host.port = 2425;
        source.password = password;
        source.title = "文件共享--来自 用户名:小李(主机:PC)IP地址:198.18.0.2";
        return source;
    }

    static int RowOf(const CShareBrowserDlg& window, const std::string& name)
    {
        for (int row = 0; row < window.List()->GetItemCount(); ++row)
            if (window.List()->GetItemText(row, 0) == name) return row;
        return -1;
    }

    static void Click(QWidget* window, int id) { static_cast<QPushButton*>(DialogControl(window, id))->click(); }

    std::vector<Sent> sent;
    std::vector<std::string> boxes;
    DWORD gone = 0;
};

const char* const kTop = "1::pub::0::0::2026-12-16 08:01:00||2::note.txt::1::12::2026-12-16 08:02:00";

TEST_F(ShareBrowserDlgTest, APeerWindowBrowsesFoldersWithItsPasswordAndGoesBackToTheFirstListing)
{
    auto* window = new CPeerSharesDlg(Links());
    QPointer<CPeerSharesDlg> alive(window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->SetSource(Source(7, "pw"), true);
    window->ParseShareList(kTop, true);
    window->show();
    EXPECT_EQ(QStringToGbk(window->windowTitle()), "文件共享--来自 用户名:小李(主机:PC)IP地址:198.18.0.2");
    ASSERT_EQ(window->List()->GetItemCount(), 2);
    EXPECT_EQ(window->List()->GetItemText(0, 1), "目录");
    EXPECT_EQ(window->List()->GetItemText(1, 2), "12B");
    EXPECT_EQ(window->List()->GetItemText(1, 3), "2026-12-16 08:02:00");
    // A file shows a file's picture even where the icon theme has none for its type, never the folder's.
    const auto picture = [&](const char* name) {
        return window->List()->item(RowOf(*window, name), 0)->icon().pixmap(16, 16).toImage();
    };
    EXPECT_FALSE(picture("note.txt").isNull());
    EXPECT_NE(picture("note.txt"), picture("pub"));

    window->OnOpenRow(RowOf(*window, "note.txt"));  // a file does not open
    EXPECT_TRUE(sent.empty());
    window->OnOpenRow(RowOf(*window, "pub"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].command, kCommandGetFolderListingWithFiles);
    EXPECT_EQ(sent[0].body, "pw||1::08:01::\\pub");
    EXPECT_EQ(window->List()->GetItemCount(), 0);  // until the sharer answers

    // The folder listing comes without the password; the window keeps the one given. A second listing,
    // not asked for, is not taken.
    const PeerShareSource answered = Source(7, "");
    EXPECT_TRUE(window->OnFolderListing(answered, "1::..::0::0::2026-12-16 08:01:00||1::sub::0::0::2026-12-16 09:30:00||"
                                                  "1::a.txt::1::3::2026-12-16 09:31:00"));
    EXPECT_FALSE(window->OnFolderListing(answered, "1::evil::0::0::2026-12-16 08:01:00"));
    EXPECT_EQ(window->List()->GetItemCount(), 3);
    EXPECT_EQ(window->List()->GetItemText(0, 1), "返回");
    EXPECT_EQ(window->List()->GetItemText(0, 3), "");
    window->OnOpenRow(RowOf(*window, "sub"));
    EXPECT_EQ(sent.back().body, "pw||1::09:30::\\pub\\sub");
    window->OnFolderListing(answered, "1::..::0::0::2026-12-16 09:30:00");
    window->OnOpenRow(0);
    EXPECT_EQ(sent.back().body, "pw||1::08:01::\\pub");
    window->OnFolderListing(answered, "1::..::0::0::2026-12-16 08:01:00||1::a.txt::1::3::2026-12-16 09:31:00");
    const std::size_t asked = sent.size();
    window->OnOpenRow(0);  // up from the first level: the first listing again, nothing asked
    EXPECT_EQ(sent.size(), asked);
    EXPECT_EQ(window->List()->GetItemCount(), 2);
    EXPECT_TRUE(window->Trail().AtTop());

    // Inside a folder: only ".." ticked is no selection; a ticked file is asked for and the window closes.
    window->OnOpenRow(RowOf(*window, "pub"));
    window->OnFolderListing(answered, "1::..::0::0::2026-12-16 08:01:00||1::a.txt::1::3::2026-12-16 09:31:00");
    window->List()->SetCheck(0, TRUE);
    window->OnDownload();
    EXPECT_EQ(boxes, std::vector<std::string>{"您还没有选择要下载的文件呢。"});
    EXPECT_TRUE(alive);
    Click(window, 1150);  // all
    window->OnDownload();
    EXPECT_EQ(sent.back().command, kCommandGetFolderFiles);
    EXPECT_EQ(sent.back().body, "pw||\\pub>1<09:31<a.txt");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive);
}

TEST_F(ShareBrowserDlgTest, AWindowStaysWhenItsSharerIsNoLongerListed)
{
    CPeerSharesDlg window(Links());
    window.SetSource(Source(7, ""), true);
    window.ParseShareList(kTop, true);
    window.show();
    gone = 7;
    Click(&window, 1150);
    window.OnDownload();
    EXPECT_EQ(boxes, std::vector<std::string>{"对方已不在用户列表中，无法下载。"});
    EXPECT_TRUE(window.isVisible());
}

TEST_F(ShareBrowserDlgTest, ThePublicWindowKeepsEachSharersItemsApartAndAsksEachSharerForItsOwn)
{
    int probes = 0, mySharesOpened = 0;
    CPublicSharesDlg window(Links(), [&] { ++probes; }, [&] { ++mySharesOpened; });
    window.show();
    HostId a, b;
    a.address = 1;
    b.address = 2;
    // Probed: one answer from each is taken, an unasked one is not.
    window.AwaitListing(a);
    window.AwaitListing(b);
    EXPECT_TRUE(window.AddShareReply(kTop, "小李(PC)198.18.0.2(li)研发部", a));
    EXPECT_TRUE(window.AddShareReply("5::note.txt::1::99::2026-12-16 07:00:00", "小王(PC2)198.18.0.3(wang)", b));
    EXPECT_FALSE(window.AddShareReply("6::more.txt::1::99::2026-12-16 07:00:00", "小王(PC2)198.18.0.3(wang)", b));
    ASSERT_EQ(window.List()->GetItemCount(), 3);
    EXPECT_EQ(window.List()->GetItemText(2, 4), "小王(PC2)198.18.0.3(wang)");

    window.OnSortColumn(static_cast<int>(SharedItemColumn::kSize));
    const std::string first = window.List()->GetItemText(0, 0);
    window.OnSortColumn(static_cast<int>(SharedItemColumn::kSize));
    EXPECT_NE(window.List()->GetItemText(0, 0), first);  // the same column again reverses

    Click(&window, 1150);
    window.OnDownload();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].address, 1u);
    EXPECT_EQ(sent[0].command, kCommandGetSharedFiles);
    EXPECT_EQ(sent[0].body.size(), std::string("1_08:01;2_08:02").size());
    EXPECT_EQ(sent[1].address, 2u);
    EXPECT_EQ(sent[1].body, "5_07:00");

    // A folder is asked of its sharer without a password; up from the first level probes everybody.
    window.show();
    sent.clear();
    window.OnOpenRow(RowOf(window, "pub"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].address, 1u);
    EXPECT_EQ(sent[0].command, kCommandGetFolderListing);
    EXPECT_EQ(sent[0].body, "1::08:01::\\pub");
    EXPECT_TRUE(window.AddShareReply("1::..::0::0::2026-12-16 08:01:00", "小李", a));
    window.OnOpenRow(0);
    EXPECT_EQ(probes, 1);
    Click(&window, 1151);  // 刷新
    EXPECT_EQ(probes, 2);
    Click(&window, 1152);  // 设置我的共享文件
    EXPECT_EQ(mySharesOpened, 1);
}

}  // namespace
