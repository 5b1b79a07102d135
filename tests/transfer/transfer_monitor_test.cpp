/*
 * Checks that the transfer monitor window has one row for every file a destination still has to
 * receive, and that the rows keep in step with the share manager. The tests drive a real
 * CFileShareManager: beginning, ending or failing a transfer there changes the monitor's row,
 * which is found by a key of file id, host address and port. Status text lives in the rows as well
 * as in the manager, so several checks compare a row before and after RefreshIfVisible, which
 * fills the list anew from the manager. A hidden monitor takes no updates, so tests show it first.
 */
#include "transfer/transfer_monitor_dlg.h"

#include "controls/skinned_list.h"
#include "net/tcp_connection.h"
#include "platform/message_box.h"
#include "share_peers.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <arpa/inet.h>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Packet number and file index are written in hexadecimal: packet 10 and index 1 from bob on pc2
// give "1:7:bob:pc2:96:a:1:0:". The index counts from 0 in the order Offer adds the files, so 1 is
// b.txt.
std::string FileRequest(const BuddyRecord& peer, DWORD packetNo, int index)
{
    char body[64];
    std::snprintf(body, sizeof body, "96:%x:%x:0:", static_cast<unsigned>(packetNo), static_cast<unsigned>(index));
    return "1:7:" + std::string(peer.userName) + ":" + peer.hostName + ":" + body;
}

class TransferMonitorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = FreshTestFolder();
        std::ofstream(folder + "/a.txt") << "hello";
        std::ofstream(folder + "/b.txt") << std::string(3000, 'b');
    }

    // The rows of an offer come by destination and then by file: alice a.txt, alice b.txt, bob
    // a.txt, bob b.txt. The tests address rows by these positions. The record belongs to the
    // manager and must not be used once its offer is deleted.
    FileShareRecord* Offer(DWORD packetNo)
    {
        FileShareRecord* share = manager.AddShare(packetNo);
        EXPECT_TRUE(manager.AddSharedFile(share, folder + "/a.txt"));
        EXPECT_TRUE(manager.AddSharedFile(share, folder + "/b.txt"));
        std::string text;
        EncodeAttachedFileList(share, text, 8192);
        BuddyRecord* hosts[] = {&alice, &bob};
        manager.SetShareHosts(share, hosts);
        return share;
    }

    std::string Key(const FileShareRecord* share, int file, const BuddyRecord& host) const
    {
        return MonitorKey(share->files[file]->fileId, host.address, host.port);
    }

    std::string Status(int row) const { return monitor.m_list->GetItemText(row, 3); }

    std::string folder;
    // Declared ahead of the monitor, which is built with its address; members go in reverse order,
    // so the manager outlives the monitor here. The lifetime test at the end covers the other
    // order.
    CFileShareManager manager{nullptr};
    CTransferMonitorDlg monitor{&manager, nullptr};
    BuddyRecord alice = Peer("alice", "pc1", "198.18.0.2");
    BuddyRecord bob = Peer("bob", "pc2", "198.18.0.3");
};

TEST_F(TransferMonitorTest, ListsEveryFileADestinationHasNotReceived)
{
    FileShareRecord* share = Offer(5);
    monitor.show();
    monitor.RefreshIfVisible();
    ASSERT_EQ(monitor.m_list->GetItemCount(), 4);
    EXPECT_EQ(monitor.m_list->GetItemText(0, 0), "1");
    EXPECT_EQ(monitor.m_list->GetItemText(0, 1), "a.txt");
    EXPECT_EQ(monitor.m_list->GetItemText(0, 2), "5 B(文件)");
    EXPECT_EQ(Status(0), "等待对方接收");
    EXPECT_EQ(monitor.m_list->GetItemText(0, 4), "alice(pc1) ");
    EXPECT_EQ(monitor.m_list->GetItemText(2, 4), "bob(pc2) ");

    // alice fetches a.txt: the manager's reports reach the row, and the received file leaves the list.
    FileTransferRequest request;
    ASSERT_TRUE(manager.BeginFileTransfer(From(alice), FileRequest(alice, 5, 0).c_str(), &request));
    EXPECT_EQ(Status(0), "对方正在接收...");
    monitor.UpdateProgress(Key(share, 0, alice), "3/5B", 60);
    EXPECT_EQ(Status(0), "3/5B");
    // TRUE reports the file as received by alice, so her row goes; bob's row for the same file
    // stays, which leaves three.
    manager.EndFileTransfer(5, &alice, share->files[0].get(), TRUE);
    ASSERT_EQ(monitor.m_list->GetItemCount(), 3);
    EXPECT_EQ(monitor.m_list->GetItemText(0, 1), "b.txt");

    // The keys below the removed row point to their new rows; numbers stay until the next fill.
    monitor.UpdateProgress(Key(share, 1, bob), "half", 50);
    // bob's b.txt was row 3 and moved up to row 2, yet it still shows the number 4 it got at the
    // last fill.
    EXPECT_EQ(Status(2), "half");
    EXPECT_EQ(monitor.m_list->GetItemText(2, 0), "4");
    // The fill numbers the rows from 1 again and takes the status from the manager. "half" was
    // written to the row alone, so it is lost here.
    monitor.RefreshIfVisible();
    EXPECT_EQ(monitor.m_list->GetItemText(2, 0), "3");
    EXPECT_EQ(Status(2), "等待对方接收");
}

// What arrives while the window is hidden is dropped, not saved up: once shown and filled, the
// first row reads as waiting, with neither "moving" nor the received text.
TEST_F(TransferMonitorTest, AHiddenMonitorChangesNothingUntilShown)
{
    FileShareRecord* share = Offer(6);
    monitor.UpdateProgress(Key(share, 0, alice), "moving", 10);
    monitor.SetEntryStatus(Key(share, 0, alice), "对方接收完成");
    EXPECT_FALSE(monitor.RefreshIfVisible());
    EXPECT_EQ(monitor.m_list->GetItemCount(), 0);
    monitor.show();
    monitor.RefreshIfVisible();
    EXPECT_EQ(monitor.m_list->GetItemCount(), 4);
    EXPECT_EQ(Status(0), "等待对方接收");
    monitor.UpdateProgress("no such key", "x", 1);  // nothing to change
}

// Rows 0 to 3 are offer 7 and rows 4 to 7 offer 8, where bob's running fetch is row 7. The rows
// picked from offer 8 are other ones (5, later 2), which shows that a delete goes by the whole
// offer and not by the selected file.
TEST_F(TransferMonitorTest, DeleteWithdrawsWholeOffersAndStopsARunningOneOnlyWhenTheUserAgrees)
{
    Offer(7);
    FileShareRecord* running = Offer(8);
    std::vector<std::pair<DWORD, const HostId*>> stopped;
    manager.SetTransferStopper(
        [&](DWORD packetNo, const HostId* host) { stopped.emplace_back(packetNo, host); });
    FileTransferRequest request;
    ASSERT_TRUE(manager.BeginFileTransfer(From(bob), FileRequest(bob, 8, 1).c_str(), &request));
    monitor.show();
    monitor.RefreshIfVisible();
    ASSERT_EQ(monitor.m_list->GetItemCount(), 8);
    // Select adds to what is already selected, so the old selection has to be cleared first; Rows
    // widens the one index to its full row.
    const auto selectRows = [this](std::initializer_list<int> rows) {
        monitor.m_list->clearSelection();
        for (int row : rows)
            monitor.m_list->selectionModel()->select(monitor.m_list->model()->index(row, 0),
                                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };
    std::vector<std::string> asked;
    // The prompt script captures this by reference, so changing it later changes the answer
    // without installing a new script.
    int answer = IDNO;
    SetPromptScript([&](const PromptRecord& prompt) {
        asked.push_back(prompt.text);
        return answer;
    });
    // One row of each offer; the user declines to stop the running one: nothing goes.
    selectRows({0, 5});
    monitor.OnDelete();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(manager.FindShare(7), nullptr);
    EXPECT_EQ(manager.FindShare(8), running);
    // An idle offer goes without a question, with all its files and destinations.
    selectRows({0});
    monitor.OnDelete();
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(manager.FindShare(7), nullptr);
    ASSERT_EQ(monitor.m_list->GetItemCount(), 4);
    EXPECT_TRUE(stopped.empty());
    // Agreed: the running transfer is told to stop before its offer goes.
    answer = IDYES;
    selectRows({2});
    monitor.OnDelete();
    // The script refers to locals of this test, so it has to be taken out before they go out of
    // scope.
    SetPromptScript({});
    EXPECT_EQ(asked.size(), 2u);
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_EQ(stopped[0].first, 8u);
    // No single host is named, since the offer is withdrawn for all its destinations.
    EXPECT_EQ(stopped[0].second, nullptr);
    EXPECT_EQ(manager.FindShare(8), nullptr);
    EXPECT_EQ(monitor.m_list->GetItemCount(), 0);
}

TEST_F(TransferMonitorTest, AFailedTransferOrUnconfirmedOfferReadsFailedUntilFetchedAgain)
{
    FileShareRecord* share = Offer(10);
    monitor.show();
    monitor.RefreshIfVisible();
    FileTransferRequest request;
    ASSERT_TRUE(manager.BeginFileTransfer(From(alice), FileRequest(alice, 10, 0).c_str(), &request));
    monitor.UpdateProgress(Key(share, 0, alice), "1/5B", 20);
    manager.EndFileTransfer(10, &alice, share->files[0].get(), FALSE);
    EXPECT_EQ(Status(0), "发送失败");
    // The 20 percent reported just before must not stay beside the failure text.
    EXPECT_EQ(monitor.m_rows.Rows()[0].progress, -1);
    // The message never reached bob: his rows say so, also after a refill.
    manager.MarkOfferFailed(10, bob);
    monitor.RefreshIfVisible();
    // The failure outlasts the refill, so it is held by the manager and not just written in the
    // row.
    EXPECT_EQ(Status(0), "发送失败");
    EXPECT_EQ(Status(1), "等待对方接收");
    EXPECT_EQ(Status(2), "发送失败");
    EXPECT_EQ(Status(3), "发送失败");
    // A failed file may be fetched again, and the row follows.
    ASSERT_TRUE(manager.BeginFileTransfer(From(bob), FileRequest(bob, 10, 1).c_str(), &request));
    EXPECT_EQ(Status(3), "对方正在接收...");
}

// Compares pixels of the painted cells, so a change of the bar's colours or of the cell's painting
// has to be followed here.
TEST_F(TransferMonitorTest, TheProgressCellShowsItsBar)
{
    FileShareRecord* share = Offer(9);
    monitor.resize(650, 300);
    monitor.show();
    monitor.RefreshIfVisible();
    monitor.UpdateProgress(Key(share, 0, alice), "", 100);
    monitor.UpdateProgress(Key(share, 1, alice), "", 0);
    // Lets the pending layout and paint work run before the picture is taken.
    QApplication::processEvents();
    const QImage shot = monitor.m_list->viewport()->grab().toImage();
    // visualRect counts in viewport coordinates, which match the pixels of the grabbed viewport at
    // a device pixel ratio of 1.
    const QRect full = monitor.m_list->visualRect(monitor.m_list->model()->index(0, 3));
    const QRect empty = monitor.m_list->visualRect(monitor.m_list->model()->index(1, 3));
    // At 100 both ends of the cell have the bar's colour; at 0 even the left end has the other
    // one.
    EXPECT_EQ(shot.pixelColor(full.left() + 3, full.center().y()), QColor(122, 226, 255));
    EXPECT_EQ(shot.pixelColor(full.right() - 3, full.center().y()), QColor(122, 226, 255));
    EXPECT_EQ(shot.pixelColor(empty.left() + 3, empty.center().y()), QColor(203, 255, 255));
}

// The manager is destroyed while the monitor lives on, so the monitor must drop its pointer;
// showing, filling, deleting and its own destruction all come after that.
TEST(TransferMonitorLifetime, AManagerThatGoesLeavesTheMonitorEmpty)
{
    auto manager = std::make_unique<CFileShareManager>(nullptr);
    CTransferMonitorDlg monitor(manager.get(), nullptr);
    EXPECT_EQ(manager->Monitor(), &monitor);
    manager.reset();
    monitor.show();
    monitor.RefreshIfVisible();
    EXPECT_EQ(monitor.m_list->GetItemCount(), 0);
    monitor.OnDelete();
}

}  // namespace
