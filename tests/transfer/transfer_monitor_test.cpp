#include "transfer/transfer_monitor_dlg.h"

#include "controls/skinned_list.h"
#include "net/tcp_connection.h"
#include "share_peers.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <arpa/inet.h>
#include <cstring>
#include <fstream>
#include <string>

namespace {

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
    EXPECT_EQ(monitor.m_list->GetItemText(0, 2), "1 KB(文件)");
    EXPECT_EQ(Status(0), "等待对方接收");
    EXPECT_EQ(monitor.m_list->GetItemText(0, 4), "alice(pc1) ");
    EXPECT_EQ(monitor.m_list->GetItemText(2, 4), "bob(pc2) ");

    // alice fetches a.txt: the manager's reports reach the row, and the received file leaves the list.
    FileTransferRequest request;
    ASSERT_TRUE(manager.BeginFileTransfer(From(alice), FileRequest(alice, 5, 0).c_str(), &request));
    EXPECT_EQ(Status(0), "对方正在接收...");
    monitor.UpdateProgress(Key(share, 0, alice), "3/5B", 60);
    EXPECT_EQ(Status(0), "3/5B");
    manager.EndFileTransfer(5, &alice, share->files[0].get(), TRUE);
    ASSERT_EQ(monitor.m_list->GetItemCount(), 3);
    EXPECT_EQ(monitor.m_list->GetItemText(0, 1), "b.txt");

    // The keys below the removed row point to their new rows; numbers stay until the next fill.
    monitor.UpdateProgress(Key(share, 1, bob), "half", 50);
    EXPECT_EQ(Status(2), "half");
    EXPECT_EQ(monitor.m_list->GetItemText(2, 0), "4");
    monitor.RefreshIfVisible();
    EXPECT_EQ(monitor.m_list->GetItemText(2, 0), "3");
    EXPECT_EQ(Status(2), "等待对方接收");
}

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

TEST_F(TransferMonitorTest, DeleteWithdrawsOffersWithoutARunningTransfer)
{
    Offer(7);
    FileShareRecord* running = Offer(8);
    FileTransferRequest request;
    ASSERT_TRUE(manager.BeginFileTransfer(From(bob), FileRequest(bob, 8, 1).c_str(), &request));
    monitor.show();
    monitor.RefreshIfVisible();
    ASSERT_EQ(monitor.m_list->GetItemCount(), 8);
    // One row of each offer: the whole idle offer goes, the running one stays with all its rows.
    monitor.m_list->selectRow(0);
    monitor.m_list->selectionModel()->select(monitor.m_list->model()->index(5, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    monitor.OnDelete();
    EXPECT_EQ(manager.FindShare(7), nullptr);
    EXPECT_EQ(manager.FindShare(8), running);
    EXPECT_EQ(monitor.m_list->GetItemCount(), 4);
}

TEST_F(TransferMonitorTest, TheProgressCellShowsItsBar)
{
    FileShareRecord* share = Offer(9);
    monitor.resize(650, 300);
    monitor.show();
    monitor.RefreshIfVisible();
    monitor.UpdateProgress(Key(share, 0, alice), "", 100);
    monitor.UpdateProgress(Key(share, 1, alice), "", 0);
    QApplication::processEvents();
    const QImage shot = monitor.m_list->viewport()->grab().toImage();
    const QRect full = monitor.m_list->visualRect(monitor.m_list->model()->index(0, 3));
    const QRect empty = monitor.m_list->visualRect(monitor.m_list->model()->index(1, 3));
    EXPECT_EQ(shot.pixelColor(full.left() + 3, full.center().y()), QColor(122, 226, 255));
    EXPECT_EQ(shot.pixelColor(full.right() - 3, full.center().y()), QColor(122, 226, 255));
    EXPECT_EQ(shot.pixelColor(empty.left() + 3, empty.center().y()), QColor(203, 255, 255));
}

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
