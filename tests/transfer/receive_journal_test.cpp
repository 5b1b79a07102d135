#include "transfer/receive_journal.h"

#include "stream_receive.h"
#include "support/test_folder.h"
#include "transfer/offer_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

bool BecomesTrueWithin(const std::function<bool()>& condition, std::chrono::seconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return condition();
}

class ReceiveJournalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = FreshTestFolder();
        save = root + "/save";
        journalPath = root + "/data/tovik/receiving.journal";
        fs::create_directories(save);
        fs::create_directories(root + "/outside");
        std::ofstream(root + "/outside/victim.tiq") << "keep";
        std::ofstream(save + "/earlier.tiq") << "not ours";
    }

    // Makes the folder a receive fills, in the child; the folder's path.
    using SaveFolderMaker = std::function<std::string(ReceiveJournal& journal, FileReceiveJob& job)>;

    // A receive in a process of its own (into save, or the folder makeSaveFolder gives) that is killed
    // once partial has appeared and the journal holds the receive, as a crash of the program would leave it.
    void KillDuringReceive(const SharedFileRecord& offered, const std::vector<std::string>& pieces,
                           const fs::path& partial, const SaveFolderMaker& makeSaveFolder = nullptr)
    {
        LoopbackPair pair;
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ReceiveJournal journal(journalPath);
            FileReceiveJob job;
            job.journal = &journal;
            job.socket = pair.receiver;
            const std::string into = makeSaveFolder ? makeSaveFolder(journal, job) : save;
            BeginReceive(job, offered, into);
            job.running = true;
            ReceiveItem(job, 30, [](bool) {});
            _exit(0);
        }
        for (const std::string& piece : pieces)
            SendBytes(pair.sender, piece.data(), static_cast<int>(piece.size()));
        const ReceiveJournal stored(journalPath);
        const bool appeared = BecomesTrueWithin(
            [&] { return fs::exists(partial) && !stored.ReadStored().empty(); }, std::chrono::seconds(10));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        ASSERT_TRUE(appeared);
    }

    std::string root;
    std::string save;
    std::string journalPath;
};

// For a single file its partial file goes; for a folder the partial file inside it goes and the file that
// arrived whole stays. A link is not followed, even when its name looks like a partial file's, and a
// partial-looking file that no receive of the journal made stays.
TEST_F(ReceiveJournalTest, TheNextStartRemovesThePartialFilesOfAKilledReceiveAndNothingElse)
{
    fs::create_directories(save + "/top");
    struct Case {
        const char* what;
        SharedFileRecord offered;
        std::vector<std::string> pieces;
        std::string partial;
        std::string plantedFolder;      // where links are planted after the kill
        std::vector<std::string> left;  // besides the journal, outside/, earlier.tiq and the top/ of before
    };
    const Case cases[] = {
        {"a file", OfferedItem("f", 1000, 0, kItemFile), {"0123456789"}, "f.tiq", "top", {}},
        {"a folder", OfferedItem("top", 0, 0, kItemFolder),
         {Header("top", 0, kItemFolder), Header("a", 1, kItemFile), "a", Header("b", 1000, kItemFile), "0123456789"},
         "top(1)/b.tiq", "top(1)", {"save/top(1)", "save/top(1)/a", "save/top(1)/link", "save/top(1)/link.tiq"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KillDuringReceive(c.offered, c.pieces, save + "/" + c.partial);
        EXPECT_EQ(fs::status(journalPath).permissions() & (fs::perms::group_all | fs::perms::others_all),
                  fs::perms::none);
        fs::create_directory_symlink(root + "/outside", save + "/" + c.plantedFolder + "/link");
        fs::create_symlink(root + "/outside/victim.tiq", save + "/" + c.plantedFolder + "/link.tiq");

        ReceiveJournal nextStart(journalPath);
        RemoveLeftoversOfKilledReceives(nextStart);
        std::vector<std::string> left;
        for (const auto& entry : fs::recursive_directory_iterator(root))
            left.push_back(entry.path().lexically_relative(root).string());
        std::vector<std::string> expected = {"data", "data/tovik", "data/tovik/receiving.journal", "outside",
                                             "outside/victim.tiq", "save", "save/earlier.tiq", "save/top",
                                             "save/top/link", "save/top/link.tiq"};
        expected.insert(expected.end(), c.left.begin(), c.left.end());
        std::sort(left.begin(), left.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(left, expected);
        EXPECT_TRUE(nextStart.ReadStored().empty());
    }
}

TEST_F(ReceiveJournalTest, AReceiveThatEndsTakesItsEntryOut)
{
    ReceiveJournal journal(journalPath);
    for (const std::vector<std::string>& pieces : {std::vector<std::string>{"data"}, std::vector<std::string>{"da"}})
        ReceivePieces(pieces, OfferedItem("f", 4, 0, kItemFile), save,
                      [&journal](FileReceiveJob& job) { job.journal = &journal; });
    EXPECT_TRUE(journal.ReadStored().empty());
    EXPECT_TRUE(fs::exists(save + "/f"));
}

// An automatic receive killed inside a folder stream leaves nothing empty after the next start: the
// stream's empty folders go, and the offer's and the sender's folders when nothing else is in them.
TEST_F(ReceiveJournalTest, TheNextStartRemovesTheEmptyFoldersOfAKilledAutomaticReceive)
{
    const std::vector<std::string> stream = {
        Header("top", 0, kItemFolder), Header("empty", 0, kItemFolder), Return(),
        Header("sub", 0, kItemFolder), Header("b", 1000, kItemFile),    "0123456789"};
    const struct {
        const char* what;
        bool earlierOffer;  // of the same sender, received whole before
    } cases[] = {{"the sender's first offer", false}, {"beside an earlier offer", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(save + "/carol");
        if (c.earlierOffer) {
            fs::create_directories(save + "/carol/earlier");
            std::ofstream(save + "/carol/earlier/done.txt") << "done";
        }
        KillDuringReceive(OfferedItem("top", 0, 0, kItemFolder), stream, save + "/carol/offer/top/sub/b.tiq",
                          [this](ReceiveJournal& journal, FileReceiveJob& job) {
                              OfferFolder folder(&journal);
                              folder.Make(save, {"carol", "offer"});
                              job.openSaveFolder = folder.Opener();
                              return save + "/carol/offer";
                          });
        ReceiveJournal nextStart(journalPath);
        RemoveLeftoversOfKilledReceives(nextStart);
        std::vector<std::string> left;
        for (const auto& entry : fs::recursive_directory_iterator(save))
            left.push_back(entry.path().lexically_relative(save).string());
        std::sort(left.begin(), left.end());
        std::vector<std::string> expected = {"earlier.tiq"};
        if (c.earlierOffer) expected = {"carol", "carol/earlier", "carol/earlier/done.txt", "earlier.tiq"};
        EXPECT_EQ(left, expected);
        EXPECT_TRUE(nextStart.ReadStored().empty());
    }
}

}  // namespace
