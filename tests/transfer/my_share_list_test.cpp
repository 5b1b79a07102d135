/*
 * Checks a list of shared files and folders against real entries on disk: items are added, ticked,
 * removed, written out as text and loaded again. The stored text holds id::path items parted by
 * ||, while the pins travel in a second text that Load takes beside it. What Load finds on disk,
 * held against those pins, decides the refusal each row shows. The last test needs no folder and
 * covers the rule for changing the share password.
 */
#include "transfer/my_share_list.h"

#include "common/share_password.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <utility>

namespace fs = std::filesystem;

namespace {

// The list is given the address of nextId, so a test sets the counter directly and reads back what
// Load or Add made of it. GoogleTest builds a new fixture for each test, but inside one test the
// rows and the counter carry over between steps.
class MyShareListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = FreshTestFolder();
        fs::create_directories(root + "/pub");
        std::ofstream(root + "/a.txt") << "data";
    }

    // Pairs in row order, so one comparison catches a lost, extra, reordered or renumbered row.
    std::vector<std::pair<int, std::string>> Listed() const
    {
        std::vector<std::pair<int, std::string>> rows;
        for (const MyShare& row : list.Rows()) rows.emplace_back(row.id, row.path);
        return rows;
    }

    std::string root;
    int nextId = 0;
    MyShareList list{&nextId};
};

TEST_F(MyShareListTest, LoadingKeepsReadableUniqueItemsAndRaisesTheNextIdAboveEveryStoredId)
{
    const std::string pub = root + "/pub", file = root + "/a.txt";
    const struct {
        const char* name;
        std::string stored;
        std::vector<std::pair<int, std::string>> rows;
        int nextId;
    } cases[] = {
        {"two items", "3::" + pub + "||7::" + file, {{3, pub}, {7, file}}, 8},
        {"an item that went still takes its id", "12::" + root + "/gone||2::" + pub, {{2, pub}}, 13},
        {"the same path twice gives one row", "1::" + pub + "||4::" + pub, {{1, pub}}, 5},
        {"a path holding \"::\" is skipped", "5::" + pub + "::x||1::" + file, {{1, file}}, 2},
        {"nothing stored", "", {}, 0},
    };
    // All cases load into the same list, so the expected rows also show that Load replaces the
    // earlier ones. The counter ends one above the highest id counted: 12 for the vanished folder
    // gives 13, though only row 2 is left. The skipped path's id 5 does not count, so that case
    // ends at 2.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nextId = 0;
        list.Load(c.stored, "");
        EXPECT_EQ(Listed(), c.rows);
        EXPECT_EQ(nextId, c.nextId);
    }
    // Load only ever raises the counter: id 3 would ask for 4, but 40 stands.
    nextId = 40;
    list.Load("3::" + pub, "");
    EXPECT_EQ(nextId, 40);
}

TEST_F(MyShareListTest, AddedItemsTakeTheNextIdsOnceEachAndAreStoredInListOrder)
{
    nextId = 5;
    EXPECT_TRUE(list.Add(root + "/pub"));
    EXPECT_TRUE(list.Add(root + "/a.txt"));
    // A refused item, listed already or not on disk, uses up no id: from 5, two successful adds
    // lead to 7.
    EXPECT_FALSE(list.Add(root + "/pub"));
    EXPECT_FALSE(list.Add(root + "/missing"));
    EXPECT_EQ(nextId, 7);
    ASSERT_EQ(list.Rows().size(), 2u);
    EXPECT_FALSE(list.Rows()[0].isFile);
    EXPECT_EQ(list.Rows()[0].name, "pub");
    EXPECT_TRUE(list.Rows()[1].isFile);
    EXPECT_EQ(list.Rows()[1].size, 4u);
    EXPECT_EQ(list.Joined(), "5::" + root + "/pub||6::" + root + "/a.txt");

    list.Rows()[0].ticked = true;
    EXPECT_EQ(list.TickedCount(), 1);
    list.RemoveTicked();
    EXPECT_EQ(list.Joined(), "6::" + root + "/a.txt");
    list.TickAll(true);
    EXPECT_EQ(list.TickedCount(), 1);
    list.TickAll(false);
    EXPECT_EQ(list.TickedCount(), 0);
}

// A share added through a link is kept as the real item the link led to when it was added; a stored
// share is loaded as it was stored.
TEST_F(MyShareListTest, AnItemAddedThroughALinkIsKeptAsWhatTheLinkLedTo)
{
    fs::create_directory_symlink(root + "/pub", root + "/pub-link");
    EXPECT_TRUE(list.Add(root + "/pub-link"));
    EXPECT_FALSE(list.Add(root + "/pub")) << "listed already";
    // Duplicates are found by the resolved path, which is why adding the real folder after its
    // link fails.
    EXPECT_EQ(Listed(),
              (std::vector<std::pair<int, std::string>>{{0, fs::canonical(root + "/pub").string()}}));

    list.Load("3::" + root + "/pub-link", "");
    EXPECT_EQ(Listed(), (std::vector<std::pair<int, std::string>>{{3, root + "/pub-link"}}));
    EXPECT_EQ(list.Rows()[0].refusal, ShareRefusal::kItemIsLink) << "shown as refused";
}

// Each share keeps the pins of its path: one whose parent folder is swapped for a link loads as refused
// and says why; adding it again where it is now pins it again. Shares stored without pins are pinned
// when loaded; the root folder is refused.
TEST_F(MyShareListTest, ASharedItemWhosePathChangedIsShownRefusedUntilAddedAgain)
{
    fs::create_directories(root + "/team/pub");
    ASSERT_TRUE(list.Add(root + "/team/pub"));
    EXPECT_EQ(list.Rows()[0].refusal, ShareRefusal::kNone);
    const std::string stored = list.Joined(), pins = list.JoinedPins();
    EXPECT_NE(pins.find(root + "/team/pub::"), std::string::npos) << pins;

    // The path still leads to a folder named pub through the link, so the refusal comes from the
    // link on the way and not from a missing item.
    fs::rename(root + "/team", root + "/team.real");
    fs::create_directories(root + "/elsewhere/pub");
    fs::create_directory_symlink(root + "/elsewhere", root + "/team");
    list.Load(stored, pins);
    ASSERT_EQ(list.Rows().size(), 1u);
    EXPECT_EQ(list.Rows()[0].refusal, ShareRefusal::kLinkOnPath);

    // Removing the link leaves its target alone. The pinned folder still exists under team.real,
    // so the one created here is certainly a different folder, with no link on its path.
    fs::remove(root + "/team");
    fs::create_directories(root + "/team/pub");
    list.Load(stored, pins);
    EXPECT_EQ(list.Rows()[0].refusal, ShareRefusal::kPathChanged) << "another folder of that name";
    // Adding a listed path succeeds here because its row is refused; the row keeps its id and only
    // the pins change.
    EXPECT_TRUE(list.Add(root + "/team/pub")) << "added again";
    EXPECT_EQ(list.Rows()[0].refusal, ShareRefusal::kNone);
    EXPECT_EQ(list.Joined(), stored) << "the same id and path";
    EXPECT_NE(list.JoinedPins(), pins);

    list.Load("1::" + fs::canonical(root).string() + "/team/pub||2::/", "");
    ASSERT_EQ(list.Rows().size(), 2u);
    EXPECT_EQ(list.Rows()[0].refusal, ShareRefusal::kNone) << "pinned when loaded";
    EXPECT_EQ(list.Rows()[1].refusal, ShareRefusal::kRootFolder);
}

TEST_F(MyShareListTest, AListTooLongForTheStoreEndsBeforeTheItemThatWouldFillIt)
{
    // Each item takes more than 260 bytes, so 200 of them far exceed the 15984 limit. The long
    // name is split over two levels because common file systems allow 255 bytes per name.
    const std::string folder = root + "/" + std::string(200, 'd');
    for (int i = 0; i < 200; ++i) {
        const std::string path = folder + "/" + std::string(60, 'f') + std::to_string(i);
        fs::create_directories(path);
        ASSERT_TRUE(list.Add(path));
    }
    const std::string joined = list.Joined();
    EXPECT_LT(joined.size(), 15984u);
    // The length of an item with a three-digit id, at least that of any item with a shorter one.
    // Adding it must reach the limit, which shows that the text did not stop much too early.
    const std::size_t item = ("100::" + folder + "/" + std::string(60, 'f') + "100").size();
    EXPECT_GE(joined.size() + item + 1, 15984u);
    // The text ends where an item would no longer fit, its separator kept.
    EXPECT_EQ(joined.substr(joined.size() - 2), "||");
}

TEST(SharePasswordChangeRule, StoresTheScrambledNewPasswordOnlyWhenTheOldOneIsRightAndTheNewTypedAlike)
{
    const std::string set = ScrambleSharePassword("old");
    const struct {
        const char* name;
        std::string stored, typedOld, typedNew, repeated;
        SharePasswordChange result;
        std::string storedAfter;
    } cases[] = {
        {"first password", "", "", "pw", "pw", SharePasswordChange::kChanged, ScrambleSharePassword("pw")},
        {"repetition differs", "", "", "pw", "pW", SharePasswordChange::kRepeatDiffers, ""},
        {"old password wrong", set, "od", "pw", "pw", SharePasswordChange::kOldWrong, set},
        {"old password right", set, "old", "pw", "pw", SharePasswordChange::kChanged, ScrambleSharePassword("pw")},
        {"an empty new password opens the shares", set, "old", "", "", SharePasswordChange::kChanged, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, because the change writes through the pointer; after a refusal it must still
        // equal what was stored before.
        std::string stored = c.stored;
        EXPECT_EQ(ChangeSharePassword(c.typedOld, c.typedNew, c.repeated, &stored), c.result);
        EXPECT_EQ(stored, c.storedAfter);
    }
}

}  // namespace
