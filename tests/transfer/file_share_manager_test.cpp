/*
 * Checks the life of file offers in the manager: how they are made, which download requests they
 * accept, and what ends them. The fixture writes a small file and a folder and offers both under a
 * packet number. The tests then feed request strings to BeginFileTransfer and report outcomes
 * through EndFileTransfer by hand, so no file bytes travel. Later tests add offers made on a
 * peer's request, which are limited per asking address and can push out older ones or be refused.
 */
#include "transfer/file_share_manager.h"

#include "net/share_rules.h"
#include "net/tcp_connection.h"
#include "platform/clock.h"
#include "share_peers.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// The command is written in decimal, while the packet number inside body is hexadecimal: command
// 0x60 becomes "96", and a body starting with "14" asks for offer 20.
std::string Request(const char* user, const char* host, DWORD command, const std::string& body)
{
    return "1:77:" + std::string(user) + ":" + host + ":" + std::to_string(command) + ":" + body;
}

// GoogleTest builds a new fixture for each test, so packet numbers, reference counts and running
// transfers do not carry over from one test to the next.
class FileShareManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = FreshTestFolder();
        // The lengths matter: the tests expect size 5 for this file and 10 for the folder, whose
        // one file lies a level down and so is found only by a recursive count.
        std::ofstream(folder + "/a.txt") << "hello";
        std::filesystem::create_directories(folder + "/tree/sub");
        std::ofstream(folder + "/tree/sub/b.bin") << "0123456789";
    }

    // The order of adding fixes the indexes that requests use: a.txt is item 0 and the folder is
    // item 1. Hosts are set once the files are in place.
    FileShareRecord* Offer(DWORD packetNo, std::span<BuddyRecord* const> hosts)
    {
        FileShareRecord* share = manager.AddShare(packetNo);
        EXPECT_TRUE(manager.AddSharedFile(share, folder + "/a.txt"));
        EXPECT_TRUE(manager.AddSharedFile(share, folder + "/tree"));
        std::string text;
        EncodeAttachedFileList(share, text, 8192);
        manager.SetShareHosts(share, hosts);
        return share;
    }

    std::string folder;
    CFileShareManager manager{nullptr};
    BuddyRecord alice = Peer("alice", "pc1", "198.18.0.2", 2425);
    BuddyRecord bob = Peer("bob", "pc2", "198.18.0.3", 2425);
};

TEST_F(FileShareManagerTest, KeepsOneOfferPerPacketAndOneEntryPerPath)
{
    BuddyRecord* hosts[] = {&alice};
    FileShareRecord* share = Offer(100, hosts);
    // A packet number in use yields null instead of the existing offer, which stays as it was and
    // can still be found at the end of the test.
    EXPECT_EQ(manager.AddShare(100), nullptr);
    EXPECT_FALSE(manager.AddSharedFile(share, folder + "/a.txt"));
    EXPECT_FALSE(manager.AddSharedFile(share, folder + "/missing"));
    // The repeated path and the missing one were both refused without leaving an entry behind.
    ASSERT_EQ(share->files.size(), 2u);
    EXPECT_EQ(share->files[0]->size, 5u);
    EXPECT_EQ(share->files[1]->attributes, kItemFolder);
    EXPECT_EQ(share->files[1]->size, 10u);  // the folder's files counted
    // A file its owner may not write is offered read-only.
    std::ofstream(folder + "/locked.txt") << "x";
    std::filesystem::permissions(folder + "/locked.txt", std::filesystem::perms::owner_read);
    ASSERT_TRUE(manager.AddSharedFile(share, folder + "/locked.txt"));
    EXPECT_EQ(share->files[2]->attributes, kItemFile | kItemReadOnly);
    EXPECT_EQ(manager.FindShare(100), share);
}

TEST_F(FileShareManagerTest, OffersToOneHostShareItsRecordUntilTheLastEnds)
{
    BuddyRecord* hosts[] = {&alice};
    FileShareRecord* first = Offer(1, hosts);
    FileShareRecord* second = Offer(2, hosts);
    // Both offers point to one host record, which is why it is counted and not owned by either of
    // them.
    ASSERT_EQ(first->hosts[0], second->hosts[0]);
    BuddyRecord* shared = first->hosts[0];
    EXPECT_NE(shared, &alice);             // a copy of the recipient
    EXPECT_EQ(shared->referenceCount, 3);  // the list and two offers
    manager.ReleaseShare(first);
    // Releasing an offer gives back one reference: 3 becomes 2, for the list and the second offer.
    EXPECT_EQ(shared->referenceCount, 2);
    // The host leaving ends its other offer too.
    manager.ReleaseHost(&alice);
    // ReleaseHost was given the fixture's alice and not the shared copy, so the host is matched by
    // who it is, not by pointer. She was the second offer's sole recipient, so nothing remains.
    EXPECT_TRUE(manager.Shares().empty());
}

TEST_F(FileShareManagerTest, AcceptsOnlyRequestsOfADestinationForAWaitingItem)
{
    BuddyRecord* hosts[] = {&alice, &bob};
    // 0x64 is written as "64" in the request bodies below.
    FileShareRecord* share = Offer(0x64, hosts);
    struct Case {
        const char* what;
        TcpConnection connection;
        std::string request;
        bool accepted;
    };
    TcpConnection elsewhere = From(alice);
    elsewhere.address = inet_addr("198.18.0.9");
    // The cases run in order on one manager, so they depend on each other: "same file while it
    // runs" is refused because the case before it started that transfer. Bob's request for the
    // same item still passes, since progress is kept per host.
    const Case cases[] = {
        {"other address", elsewhere, Request("alice", "pc1", 0x60, "64:0:0:"), false},
        {"other user", From(alice), Request("carol", "pc1", 0x60, "64:0:0:"), false},
        {"unknown offer", From(alice), Request("alice", "pc1", 0x60, "65:0:0:"), false},
        {"unknown index", From(alice), Request("alice", "pc1", 0x60, "64:5:0:"), false},
        {"folder as file data", From(alice), Request("alice", "pc1", 0x60, "64:1:0:"), false},
        {"other command", From(alice), Request("alice", "pc1", 0x61, "64:0:0:"), false},
        {"bad version", From(alice), "2:77:alice:pc1:96:64:0:0:", false},
        {"missing offset", From(alice), Request("alice", "pc1", 0x60, "64:0"), false},
        {"file, case of names ignored", From(alice), Request("ALICE", "PC1", 0x60, "64:0:10:"), true},
        {"same file while it runs", From(alice), Request("alice", "pc1", 0x60, "64:0:0:"), false},
        {"file as folder stream", From(bob), Request("bob", "pc2", 0x62, "64:0:"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileTransferRequest request;
        EXPECT_EQ(manager.BeginFileTransfer(c.connection, c.request.c_str(), &request) != FALSE, c.accepted);
    }
    FileTransferRequest request;
    // Alice's transfer of item 0 is still running from the table, yet her request for item 1 is
    // accepted: a running item blocks itself, not the host's other items.
    ASSERT_TRUE(
        manager.BeginFileTransfer(From(alice), Request("alice", "pc1", 0x62, "64:1:").c_str(), &request));
    EXPECT_EQ(request.file, share->files[1].get());
    EXPECT_EQ(request.command, kCommandGetDirFiles);

    // A failed transfer may be asked for again; one that arrived may not.
    EXPECT_TRUE(manager.EndFileTransfer(0x64, &alice, share->files[0].get(), FALSE));
    // This passes because the end with FALSE made the item available again; while it was running,
    // the same request was refused in the table.
    EXPECT_TRUE(
        manager.BeginFileTransfer(From(alice), Request("alice", "pc1", 0x60, "64:0:0:").c_str(), &request));
    EXPECT_EQ(request.offset, 0u);
    EXPECT_TRUE(manager.EndFileTransfer(0x64, &alice, share->files[0].get(), TRUE));
    EXPECT_FALSE(
        manager.BeginFileTransfer(From(alice), Request("alice", "pc1", 0x60, "64:0:0:").c_str(), &request));
}

TEST_F(FileShareManagerTest, AnOfferEndsWhenEveryHostHasEveryFileOrGaveUp)
{
    BuddyRecord* hosts[] = {&alice, &bob};
    FileShareRecord* share = Offer(9, hosts);
    SharedFileRecord* file = share->files[0].get();
    SharedFileRecord* tree = share->files[1].get();
    EXPECT_TRUE(manager.EndFileTransfer(9, &alice, file, TRUE));
    EXPECT_EQ(share->hosts.size(), 2u);
    EXPECT_TRUE(manager.EndFileTransfer(9, &alice, tree, TRUE));
    ASSERT_EQ(share->hosts.size(), 1u);  // alice has all and leaves the offer
    // Two entries are left, for one remaining host and two files, so alice's entries went with
    // her.
    EXPECT_EQ(share->status.size(), 2u);
    // Both calls change nothing and say so: alice is no longer a host of offer 9, and offer 10
    // does not exist.
    EXPECT_FALSE(manager.EndFileTransfer(9, &alice, file, TRUE));
    EXPECT_FALSE(manager.EndFileTransfer(10, &bob, nullptr, TRUE));
    // bob releases the files (command 0x61): the offer is gone.
    EXPECT_TRUE(manager.EndFileTransfer(9, &bob, nullptr, TRUE));
    // The offer is looked up by number because share, file and tree point into a record that has
    // been released.
    EXPECT_EQ(manager.FindShare(9), nullptr);
}

TEST_F(FileShareManagerTest, StoppingWhatRunsToAHostGivesUpOnlyItsOffersWithARunningTransfer)
{
    BuddyRecord* both[] = {&alice, &bob};
    BuddyRecord* aliceOnly[] = {&alice};
    // Requests name these offers in hexadecimal: 20, 21 and 22 are "14", "15" and "16" below.
    Offer(20, both);
    Offer(21, aliceOnly);
    Offer(22, both);
    std::vector<std::pair<DWORD, DWORD>> stopped, told;  // packet number, host address
    manager.SetTransferStopper([&](DWORD packetNo, const HostId* host) {
        ASSERT_NE(host, nullptr);
        stopped.emplace_back(packetNo, host->address);
    });
    manager.SetWithdrawalTeller([&](DWORD packetNo, const HostId& host) { told.emplace_back(packetNo, host.address); });
    FileTransferRequest request;
    EXPECT_FALSE(manager.HasRunningTransferTo(alice));
    ASSERT_TRUE(
        manager.BeginFileTransfer(From(alice), Request("alice", "pc1", 0x62, "14:1:").c_str(), &request));
    ASSERT_TRUE(
        manager.BeginFileTransfer(From(alice), Request("alice", "pc1", 0x60, "15:0:0:").c_str(), &request));
    ASSERT_TRUE(
        manager.BeginFileTransfer(From(bob), Request("bob", "pc2", 0x60, "16:0:0:").c_str(), &request));
    EXPECT_TRUE(manager.HasRunningTransferTo(alice));

    EXPECT_EQ(manager.WithdrawRunningTo(alice), 2);
    // Alice had a transfer running in offers 20 and 21, hence the result 2. In offer 22 the
    // running transfer is bob's, so it is not withdrawn although alice is a host of it too.
    EXPECT_EQ(stopped, (std::vector<std::pair<DWORD, DWORD>>{{20, alice.address}, {21, alice.address}}));
    EXPECT_EQ(told, stopped) << "each host whose offer was withdrawn is told";
    // alice left offer 20, whose other host keeps it; offer 21 had no other host; offer 22 is untouched.
    ASSERT_NE(manager.FindShare(20), nullptr);
    EXPECT_EQ(manager.FindShare(20)->hosts.size(), 1u);
    EXPECT_EQ(manager.FindShare(21), nullptr);
    EXPECT_EQ(manager.FindShare(22)->hosts.size(), 2u);
    EXPECT_FALSE(manager.HasRunningTransferTo(alice));
    EXPECT_TRUE(manager.HasRunningTransferTo(bob));
    // The stopped transfer's end finds nothing left to change.
    EXPECT_FALSE(manager.EndFileTransfer(20, &alice, nullptr, FALSE));

    // The user withdraws offer 22 in the monitor: each host that has not fetched everything is told,
    // also without a transfer running.
    told.clear();
    // From here on the withdrawal has to work without a stopper set.
    manager.SetTransferStopper(nullptr);
    FileShareRecord* last = manager.FindShare(22);
    // Alice now has item 0 but not the folder, so she remains a host and must be told of the
    // withdrawal along with bob.
    ASSERT_TRUE(manager.EndFileTransfer(22, &alice, last->files[0].get(), TRUE));
    manager.WithdrawShare(last);
    EXPECT_EQ(told, (std::vector<std::pair<DWORD, DWORD>>{{22, alice.address}, {22, bob.address}}));
    EXPECT_EQ(manager.FindShare(22), nullptr);
}

}  // namespace

namespace {

// An offer for a peer's download request takes what the request's one walk read, and only that. Offers
// are charged to the asker, whose own oldest go first; another asker keeps its offers.
TEST_F(FileShareManagerTest, RequestedOffersHoldWhatTheWalkReachedAndAreBoundedPerAsker)
{
    const RequestedItem file = WalkRequestedItem({folder, {"a.txt"}}, GetTickCount()).value();
    const RequestedItem tree = WalkRequestedItem({folder, {"tree"}}, GetTickCount()).value();
    const DWORD asker = inet_addr("198.18.0.2"), other = inet_addr("198.18.0.3");
    // A null result has two meanings, and this flag tells them apart: the offer was refused, or
    // there was nothing to offer.
    bool refused = false;
    FileShareRecord* share =
        manager.AddRequestedShare(1, {{file, tree}, asker, SourceClass::kListed}, &refused);
    ASSERT_NE(share, nullptr);
    EXPECT_FALSE(refused);
    ASSERT_EQ(share->files.size(), 2u);
    EXPECT_EQ(share->files[0]->path, folder + "/a.txt");
    EXPECT_EQ(share->files[0]->size, 5u);
    EXPECT_EQ(share->files[1]->size, 10u) << "the folder counted where the walk opened it";
    EXPECT_EQ(share->files[0]->walked.inode, file.walked.inode);
    EXPECT_EQ(manager.AddRequestedShare(2, {{}, asker, SourceClass::kListed}, &refused), nullptr);
    EXPECT_FALSE(refused) << "nothing to offer is no refusal";

    EXPECT_NE(manager.AddRequestedShare(3, {{tree}, other, SourceClass::kListed}, &refused), nullptr);
    SourceDrops dropped;
    manager.SetOfferDropsHandler([&dropped](const SourceDrops& batch) { dropped.Add(batch); });
    const DWORD bound = static_cast<DWORD>(CFileShareManager::kRequestedOfferBounds.perAddress);
    // The asker already holds offer 1, so adding bound more makes bound + 1 and exactly one has to
    // go. The total below is the asker's bound offers plus the one of the other asker.
    for (DWORD packetNo = 10; packetNo < 10 + bound; ++packetNo)
        ASSERT_NE(manager.AddRequestedShare(packetNo, {{tree}, asker, SourceClass::kListed}, &refused),
                  nullptr);
    EXPECT_EQ(manager.FindShare(1), nullptr) << "the asker's oldest went first";
    EXPECT_NE(manager.FindShare(10), nullptr);
    EXPECT_NE(manager.FindShare(3), nullptr) << "another asker's offer stays";
    EXPECT_EQ(manager.Shares().size(), bound + 1);
    // The withdrawn offer is told, against its asker.
    EXPECT_EQ(dropped.items, 1);
    EXPECT_EQ(dropped.from, std::vector<DWORD>{asker});
}

// Requests forged from a buddy's address cannot withdraw the offer the buddy waits for: at its bound, a
// marked asker's newcomers are refused (and told) while its oldest offer is younger than the time kept,
// and take the oldest's place after it. The harm is a delayed offer, never a withdrawn fresh one.
TEST_F(FileShareManagerTest, AMarkedAskersFreshOffersAreNotWithdrawnForItsNewerOnes)
{
    // The test sets the clock itself, so that an offer's age depends on AdvanceMs below and not on
    // how long the loops take.
    ClockOverride clock(1000, 0);
    const RequestedItem tree = WalkRequestedItem({folder, {"tree"}}, GetTickCount()).value();
    const DWORD buddy = inet_addr("198.18.0.4");
    SourceDrops dropped;
    manager.SetOfferDropsHandler([&dropped](const SourceDrops& batch) { dropped.Add(batch); });
    bool refused = false;
    ASSERT_NE(manager.AddRequestedShare(1, {{tree}, buddy, SourceClass::kMarked}, &refused), nullptr);
    const DWORD bound = static_cast<DWORD>(CFileShareManager::kRequestedOfferBounds.perAddress);
    // With offer 1 already made, counting from 2 up to bound fills the asker's share exactly, and
    // nothing is refused yet.
    for (DWORD packetNo = 2; packetNo <= bound; ++packetNo)
        ASSERT_NE(manager.AddRequestedShare(packetNo, {{tree}, buddy, SourceClass::kMarked}, &refused), nullptr);
    for (DWORD forged = 100; forged < 170; ++forged) {
        EXPECT_EQ(manager.AddRequestedShare(forged, {{tree}, buddy, SourceClass::kMarked}, &refused), nullptr);
        EXPECT_TRUE(refused);
    }
    EXPECT_NE(manager.FindShare(1), nullptr) << "the buddy's first offer stays";
    // The loop ran from 100 to 169, and each of its 70 refusals is reported as a dropped item,
    // while the address is listed once.
    EXPECT_EQ(dropped.items, 70);
    EXPECT_EQ(dropped.from, std::vector<DWORD>{buddy});

    // The clock moves by exactly the time kept, so an offer of that very age may already be
    // replaced.
    clock.AdvanceMs(CFileShareManager::kMarkedOfferKeptMs);
    EXPECT_NE(manager.AddRequestedShare(200, {{tree}, buddy, SourceClass::kMarked}, &refused), nullptr);
    EXPECT_EQ(manager.FindShare(1), nullptr) << "an offer kept long enough gives way to a newer one";
    // Offer 2 is as old as offer 1 was, but one newcomer needs one place, so just the oldest goes.
    EXPECT_NE(manager.FindShare(2), nullptr);
}

}  // namespace
