// Share walks run on a worker: the engine thread queues them and goes on at once, even while one is
// blocked; their answers come back to it with their time charged. What waits is bounded by class, and
// the classes take turns, marked hosts first.
#include "net/engine/share_walks.h"

#include "net/packet_texts.h"
#include "support/engine_fixture.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

class ShareWalksTest : public ::testing::Test {
protected:
    // A walk that notes its name when it runs (once gate opens, when one is given) and answers by
    // noting it again on this thread.
    ShareWalks::Walk Noting(const std::string& name, std::shared_future<void> gate = {})
    {
        return [this, name, gate] {
            if (gate.valid()) gate.wait();
            {
                const std::lock_guard lock(mutex);
                walked.push_back(name);
            }
            return [this, name] { answered.push_back(name); };
        };
    }
    // A walk that blocks the worker: queued, and under way once this returns, until gate opens.
    void QueueBlocking(DWORD address, const std::string& name, std::shared_future<void> gate)
    {
        std::promise<void> started;
        std::future<void> underWay = started.get_future();
        ASSERT_TRUE(walks.Queue(address, SourceClass::kStranger,
                                [this, name, gate, started = std::make_shared<std::promise<void>>(std::move(started))] {
                                    started->set_value();
                                    return Noting(name, gate)();
                                }));
        underWay.wait();
    }
    // Runs the done walks' answers as the engine does on each wake, until none is held.
    bool AnswerAll()
    {
        std::unique_lock lock(mutex);
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (walks.Held() > 0) {
            if (!woken.wait_until(lock, until, [this] { return wakes > 0; })) return false;
            wakes = 0;
            lock.unlock();
            walks.Finish([this](DWORD address, DWORD) { ++charged[address]; });
            lock.lock();
        }
        return true;
    }

    std::mutex mutex;
    std::condition_variable woken;
    int wakes = 0;
    std::vector<std::string> walked;    // on the worker, in order
    std::vector<std::string> answered;  // on this thread, in order
    std::map<DWORD, int> charged;       // walks charged per address
    ShareWalks walks{[this] {
        const std::lock_guard lock(mutex);
        ++wakes;
        woken.notify_all();
    }};
    const DWORD stranger = inet_addr("198.18.0.9");
    const DWORD listed = inet_addr("198.18.0.10");
    const DWORD buddy = inet_addr("198.18.0.11");
};

TEST_F(ShareWalksTest, TheCallerGoesOnWhileAWalkIsBlockedAndMarkedHostsAreWalkedFirst)
{
    std::promise<void> open;
    const std::shared_future<void> gate = open.get_future().share();
    QueueBlocking(stranger, "stranger's large folder", gate);
    // Queueing returns while that walk is blocked; those after it wait, whatever their class.
    ASSERT_TRUE(walks.Queue(stranger, SourceClass::kStranger, Noting("stranger's second")));
    ASSERT_TRUE(walks.Queue(listed, SourceClass::kListed, Noting("listed host's")));
    ASSERT_TRUE(walks.Queue(buddy, SourceClass::kMarked, Noting("buddy's")));
    walks.Finish([](DWORD, DWORD) { ADD_FAILURE() << "nothing is done yet"; });
    EXPECT_TRUE(answered.empty());
    EXPECT_EQ(walks.Held(), 4u);

    open.set_value();
    ASSERT_TRUE(AnswerAll());
    EXPECT_EQ(walked, (std::vector<std::string>{"stranger's large folder", "buddy's", "listed host's",
                                                "stranger's second"}));
    EXPECT_EQ(answered, walked);
    EXPECT_EQ(charged[stranger], 2);
    EXPECT_EQ(walks.Held(), 0u);
}

// Walks forged by the dozen from a buddy's place hold off a listed host's and a stranger's by one walk.
TEST_F(ShareWalksTest, ClassesTakeTurnsMarkedFirst)
{
    std::promise<void> open;
    QueueBlocking(stranger, "stranger's first", open.get_future().share());
    for (const char* name : {"buddy's first", "buddy's second", "buddy's third"})
        ASSERT_TRUE(walks.Queue(buddy, SourceClass::kMarked, Noting(name)));
    ASSERT_TRUE(walks.Queue(listed, SourceClass::kListed, Noting("listed host's")));
    ASSERT_TRUE(walks.Queue(stranger, SourceClass::kStranger, Noting("stranger's second")));
    open.set_value();
    ASSERT_TRUE(AnswerAll());
    EXPECT_EQ(walked, (std::vector<std::string>{"stranger's first", "buddy's first", "listed host's",
                                                "stranger's second", "buddy's second", "buddy's third"}));
}

TEST_F(ShareWalksTest, AnAddressJustWalkedLetsAnotherOfItsClassGoFirst)
{
    std::promise<void> open;
    QueueBlocking(stranger, "stranger's first", open.get_future().share());
    ASSERT_TRUE(walks.Queue(stranger, SourceClass::kStranger, Noting("stranger's second")));
    ASSERT_TRUE(walks.Queue(stranger, SourceClass::kStranger, Noting("stranger's third")));
    ASSERT_TRUE(walks.Queue(inet_addr("198.18.1.1"), SourceClass::kStranger, Noting("other stranger's")));
    open.set_value();
    ASSERT_TRUE(AnswerAll());
    EXPECT_EQ(walked, (std::vector<std::string>{"stranger's first", "other stranger's", "stranger's second",
                                                "stranger's third"}));
}

TEST_F(ShareWalksTest, WhatWaitsIsBoundedPerAddressAndForStrangersAndDroppedWalksGoUnanswered)
{
    std::promise<void> open;
    const std::shared_future<void> gate = open.get_future().share();
    const SourceBounds bounds = ShareWalks::kBounds;
    QueueBlocking(stranger, "first stranger's first", gate);
    // One address holds its part at most: its newer walks take the room of its older ones.
    for (std::size_t i = 1; i < bounds.perAddress + 2; ++i)
        walks.Queue(stranger, SourceClass::kStranger, Noting("first stranger's later", gate));
    EXPECT_EQ(walks.Held(), bounds.perAddress);
    for (DWORD host = 1; host <= bounds.strangers; ++host)
        walks.Queue(inet_addr("198.18.1.0") + htonl(host), SourceClass::kStranger, Noting("other stranger's", gate));
    EXPECT_EQ(walks.Held(), bounds.strangers) << "strangers hold their part in all";
    EXPECT_TRUE(walks.Queue(buddy, SourceClass::kMarked, Noting("buddy's", gate))) << "a buddy still gets in";

    walks.DropWaiting(stranger);
    open.set_value();
    ASSERT_TRUE(AnswerAll());
    EXPECT_EQ(std::count(answered.begin(), answered.end(), "buddy's"), 1);
    // The first stranger's first walk was under way: walked and charged, though its room was taken and
    // it goes unanswered; its later walks were dropped unwalked.
    EXPECT_EQ(std::count(walked.begin(), walked.end(), "first stranger's first"), 1);
    EXPECT_EQ(std::count(answered.begin(), answered.end(), "first stranger's first"), 0);
    EXPECT_EQ(std::count(walked.begin(), walked.end(), "first stranger's later"), 0);
    EXPECT_EQ(charged[stranger], 1);
    EXPECT_EQ(walks.Held(), 0u);
}

// The engine hands a folder listing to the worker: nothing is sent while the datagram is handled, and
// the listing goes out on this thread once the worker's wake is delivered.
using ShareWalksEngineTest = EngineTest;

TEST_F(ShareWalksEngineTest, AFolderListingIsSentOnceTheWorkersWakeArrives)
{
    const std::string folder = FreshTestFolder();
    std::filesystem::create_directories(folder + "/pub/sub");
    std::ofstream(folder + "/pub/a.txt") << "a";
    std::snprintf(settings.FileShareInfo, sizeof settings.FileShareInfo, "1::%s/pub", folder.c_str());
    std::snprintf(settings.xmlPath, sizeof settings.xmlPath, "%s/TovikCfg.xml", folder.c_str());
    struct stat info {};
    ASSERT_EQ(stat((folder + "/pub").c_str(), &info), 0);
    char token[8];
    std::strftime(token, sizeof token, "%H:%M", std::localtime(&info.st_mtime));

    manager->incoming.push_back({inet_addr("198.18.0.20"), htons(2425),
                                 Datagram(kCommandGetFolderListingWithFiles, 4, "AABBCCDDEE20",
                                          std::string("1::") + token + "::\\pub", 3000)});
    engine->OnUdpPacket(WSAMAKESELECTREPLY(FD_READ, 0));
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_EQ(engine->ShareWalksHeld(), 1u);

    AnswerShareWalks();
    const auto sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].second.command & kCommandMask, kCommandAnsFolderListing);
    const std::string listing = PacketBodyText(sent[0].second);
    EXPECT_NE(listing.find("1::sub::0::"), std::string::npos) << listing;
    EXPECT_NE(listing.find("1::a.txt::1::1::"), std::string::npos) << listing;
    EXPECT_EQ(engine->ShareWalksHeld(), 0u);
}

}  // namespace
