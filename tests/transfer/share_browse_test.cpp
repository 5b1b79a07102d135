/*
 * Checks the text formats used to browse shared items and ask for them, with no window or network
 * involved. Listings are built as text and parsed into items, and those items are then sorted,
 * walked through as folders or turned into download requests. The hour and minute of an item's
 * modified time serve as its check token, so the times chosen in the entries reappear in the
 * expected requests. Sort direction is kept between calls, while each trail holds its own
 * position.
 */
#include "net/message_commands.h"
#include "transfer/share_browse.h"
#include "transfer/shared_items.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char* const kTime = "2026-12-16 09:07:05";

// Joins the five fields with "::" and checks none of them, so a test can pass damaged values. A
// name such as "a::b" therefore yields six fields.
std::string Entry(const std::string& id, const std::string& name, const std::string& isFile,
                  const std::string& size, const std::string& modified = kTime)
{
    return id + "::" + name + "::" + isFile + "::" + size + "::" + modified;
}

TEST(ShareListingTest, KeepsWellFormedEntriesAndSkipsDamagedOrHostileOnes)
{
    const struct {
        std::string entry;
        bool kept;
    } cases[] = {
        {Entry("1", "pub", "0", "5000000000"), true},      // a folder over 4 GB
        {Entry("2", "报告.txt", "1", "12"), true},         // a GBK name
        {Entry("1", "..", "0", "0"), true},                // the way up
        {Entry("1", "..", "1", "0"), false},               // the way up is never a file
        {Entry("1", ".", "0", "0"), false},
        {Entry("1", "a/b", "1", "1"), false},              // a path, not a name
        {Entry("1", "a\\b", "1", "1"), false},
        {Entry("1", "\x81\x5c", "1", "1"), false},         // a backslash hiding as a trail byte
        {Entry("1", "\x81", "1", "1"), false},             // a cut double-byte character
        {Entry("1", "bell\x07", "1", "1"), false},
        {Entry("1", "", "1", "1"), false},
        {Entry("1", std::string(261, 'n'), "1", "1"), false},
        {Entry("x", "a", "1", "1"), false},                // numbers that are not numbers
        {Entry("1", "a", "2", "1"), false},
        {Entry("1", "a", "1", "-1"), false},
        {Entry("1", "a", "1", "99999999999999999999"), false},
        {Entry("1", "a", "1", "1", "2026-13-01 00:00:00"), false},
        {Entry("1", "a", "1", "1", "yesterday"), false},
        {"1::a::1::1", false},                            // four fields
        {Entry("1", "a::b", "1", "1"), false},             // six
    };
    for (const auto& c : cases) {
        // A good entry goes first in every listing, so a count of 1 shows that the bad entry was
        // dropped without losing its neighbour, and 2 that both were kept.
        const std::vector<SharedItem> items = ParseShareListing(Entry("9", "first", "1", "1") + "||" + c.entry);
        ASSERT_EQ(items.size(), c.kept ? 2u : 1u) << c.entry;
        EXPECT_EQ(items[0].name, "first");
    }
    const std::vector<SharedItem> items = ParseShareListing(Entry("7", "big.iso", "1", "5000000000"));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].shareId, 7);
    EXPECT_TRUE(items[0].isFile);
    EXPECT_EQ(items[0].size, 5000000000);
    // The token drops the date and the seconds: "2026-12-16 09:07:05" gives "09:07".
    EXPECT_EQ(items[0].CheckToken(), "09:07");
    EXPECT_TRUE(ParseShareListing("").empty());
    EXPECT_TRUE(ParseShareListing("||||").empty());
}

TEST(ShareListingTest, TakesAtMostTheLimitOfItems)
{
    std::string listing;
    // The separator goes before every entry but the first, so the listing has no empty entries.
    for (int i = 0; i < 50; ++i) listing += (i != 0 ? "||" : "") + Entry("1", "f" + std::to_string(i), "1", "1");
    EXPECT_EQ(ParseShareListing(listing, 20).size(), 20u);
    EXPECT_EQ(ParseShareListing(listing).size(), 50u);
}

TEST(ShareListingTest, SortingFlipsWithEachClickAndKeepsTheWayUpFirst)
{
    std::vector<SharedItem> items =
        ParseShareListing(Entry("1", "b", "1", "30") + "||" + Entry("1", "..", "0", "0") + "||" +
                          Entry("1", "a", "0", "200", "2026-12-17 00:00:00") + "||" + Entry("1", "c", "1", "4"));
    // Captures the vector by reference, so each call shows the order left by the latest sort.
    auto names = [&] {
        std::string order;
        for (const SharedItem& item : items) order += item.name + " ";
        return order;
    };
    // The direction outlives a call, so the starting value is not assumed; only the flip between
    // two calls is checked.
    const bool first = NextShareSortAscending();
    EXPECT_NE(NextShareSortAscending(), first);
    SortSharedItems(items, SharedItemColumn::kSize, true);
    EXPECT_EQ(names(), ".. c b a ");
    // With size 0, ".." would come first in ascending order anyway; the descending sort is what
    // proves it is pinned to the top.
    SortSharedItems(items, SharedItemColumn::kSize, false);
    EXPECT_EQ(names(), ".. a b c ");
    SortSharedItems(items, SharedItemColumn::kModified, false);
    // Only "a" has a later date. "b" and "c" share the same time, so their relative order is left
    // unchecked.
    EXPECT_EQ(names().substr(0, 5), ".. a ");
    SortSharedItems(items, SharedItemColumn::kType, true);
    EXPECT_EQ(items[0].name, "..");
    EXPECT_EQ(std::string(SharedItemKindText(items[0])), "返回");
}

TEST(ShareBrowseTrailTest, GoesDownAndUpWithTheTokensOfTheFoldersOpened)
{
    const std::vector<SharedItem> top =
        ParseShareListing(Entry("3", "pub", "0", "0", "2026-12-16 08:01:00") + "||" + Entry("3", "a.txt", "1", "1"));
    ShareBrowseTrail trail;
    EXPECT_FALSE(trail.Enter(top[1]).has_value());  // a file does not open
    EXPECT_EQ(trail.Enter(top[0]).value(), "3::08:01::\\pub");
    const std::vector<SharedItem> inside =
        ParseShareListing(Entry("3", "..", "0", "0") + "||" + Entry("3", "sub", "0", "0", "2026-12-16 10:22:00"));
    // The way up is marked as a folder, yet Enter refuses it; going up is done by Leave.
    EXPECT_FALSE(trail.Enter(inside[0]).has_value());
    EXPECT_EQ(trail.Enter(inside[1]).value(), "3::10:22::\\pub\\sub");
    EXPECT_EQ(trail.FolderPath(), "\\pub\\sub");
    // The token 08:01 is the one "pub" had when it was entered, not the 09:07 of the ".." entry
    // passed in.
    EXPECT_EQ(trail.Leave(inside[0]).value(), "3::08:01::\\pub");
    // Leaving the first level gives no request, but the trail still moves to the top.
    EXPECT_FALSE(trail.Leave(inside[0]).has_value());
    EXPECT_TRUE(trail.AtTop());
    EXPECT_EQ(WithSharePassword("s3cr", "3::08:01::\\pub"), "s3cr||3::08:01::\\pub");
}

TEST(ShareBrowseTrailTest, DownloadRequestsAtTheTopAndInsideAFolder)
{
    const std::vector<SharedItem> items = ParseShareListing(Entry("1", "..", "0", "0") + "||" +
                                                            Entry("1", "a.txt", "1", "1", "2026-12-16 11:05:00") +
                                                            "||" + Entry("2", "docs", "0", "0"));
    const std::vector<const SharedItem*> all{&items[0], &items[1], &items[2]};
    const auto top = BuildShareDownloadRequest(all, "", "");
    ASSERT_TRUE(top.has_value());
    EXPECT_EQ(top->command, kCommandGetSharedFiles);
    // At the top an item is asked for by id and token alone, and ".." is left out.
    EXPECT_EQ(top->body, "1_11:05;2_09:07");
    const auto inside = BuildShareDownloadRequest(all, "\\pub", "pw");
    ASSERT_TRUE(inside.has_value());
    EXPECT_EQ(inside->command, kCommandGetFolderFiles);
    // Inside a folder the path comes before ">", and each item also carries its name, with "<"
    // between its fields.
    EXPECT_EQ(inside->body, "pw||\\pub>1<11:05<a.txt;2<09:07<docs");
    EXPECT_FALSE(BuildShareDownloadRequest({&items[0]}, "\\pub", "").has_value());  // the way up alone
    EXPECT_FALSE(BuildShareDownloadRequest({}, "", "").has_value());

    std::vector<SharedItem> many(2000, items[1]);
    std::vector<const SharedItem*> ticked;
    // The pointers refer into the vector, so it must not be resized while they are in use.
    for (const SharedItem& item : many) ticked.push_back(&item);
    const auto cut = BuildShareDownloadRequest(ticked, "\\pub", "");
    ASSERT_TRUE(cut.has_value());
    EXPECT_LT(cut->body.size(), kShareRequestLimit);
    // Each further item adds 14 bytes, ";1<11:05<a.txt", so a gap under 20 shows that the request
    // was filled almost to the limit.
    EXPECT_GT(cut->body.size(), kShareRequestLimit - 20);
    EXPECT_EQ(cut->body.back(), 't');  // ends at a whole item
}

}  // namespace
