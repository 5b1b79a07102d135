// The buddy search: which buddies a typed text finds, in which order, and how many.
#include "mainwnd/buddy_search.h"

#include "buddy_record_maker.h"
#include "net/buddy_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A host list of records owned by the fixture (the list only counts references).
class BuddySearchTest : public ::testing::Test {
protected:
    BuddySearchTest()
    {
        list.EnableIndex(kNameIndex);
        list.EnableIndex(kAddressIndex);
    }
    ~BuddySearchTest() override
    {
        while (list.GetCount() > 0) list.Remove(list.GetAt(0));
    }

    void Add(const BuddySpec& spec, DWORD port = 2425)
    {
        auto record = std::make_unique<BuddyRecord>(MakeBuddy(spec));
        record->port = port;
        record->referenceCount = 1;  // the fixture's own reference keeps the record alive
        ASSERT_TRUE(list.Add(record.get())) << spec.user;
        records.push_back(std::move(record));
    }

    // The display names found, in result order.
    std::vector<std::string> Found(const std::string& text) const
    {
        std::vector<std::string> names;
        for (const BuddyPickRow& row : SearchBuddies(list, text)) names.emplace_back(row.name);
        return names;
    }

    CBuddyList list;
    std::vector<std::unique_ptr<BuddyRecord>> records;
};

using Names = std::vector<std::string>;

TEST_F(BuddySearchTest, FindsChineseNamesByPinyinAndInitialsInEitherCase)
{
    Add({.name = "王 小明", .host = "pc1", .user = "u1", .ip = "198.18.1.1"});
    Add({.name = "孫悟空", .host = "pc2", .user = "u2", .ip = "198.18.1.2"});  // 孫's trail byte is 'O'
    Add({.name = "Alice", .host = "pc3", .user = "u3", .ip = "198.18.1.3", .peerGroup = "研发部"});
    Add({.name = "bob", .host = "pc4", .user = "u4", .ip = "198.18.1.4", .localGroup = "黑名单"});

    struct Case {
        const char* typed;
        Names expected;
    };
    const Case cases[] = {
        {"wangxiaoming", {"王 小明"}},
        {"xiaoming", {"王 小明"}},
        {"wxm", {"王 小明"}},
        {"WXM", {"王 小明"}},
        {"王小明", {"王 小明"}},  // spaces inside display names are ignored
        {"sunwukong", {"孫悟空"}},
        {"swk", {"孫悟空"}},
        {"ALICE", {"Alice"}},
        {"yfb", {"Alice"}},        // the peer's group by its initials
        {"黑名单", {"bob"}},       // the own group, exactly
        {"heimingdan", {"bob"}},   // and by its pinyin
        {"198.18.1.3", {"Alice"}},
        {"pc", {"王 小明", "孫悟空", "Alice", "bob"}},
        {" pc", {}},  // a leading blank stays part of the text
        {"zzz", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Found(c.typed), c.expected) << c.typed;
}

TEST_F(BuddySearchTest, ExactMatchesComeFirstThenPartialOnesInHostListOrderUpToTen)
{
    // Twelve buddies whose host names contain "lab"; "lab" itself is one login name, listed last.
    for (int i = 0; i < 11; ++i) {
        const std::string n = std::to_string(10 + i);
        Add({.name = "n" + n, .host = "lab" + n, .user = "a" + n, .ip = "198.18.2." + n});
    }
    Add({.name = "exact", .host = "zz", .user = "lab", .ip = "198.18.2.99"});
    const Names found = Found("lab");
    ASSERT_EQ(found.size(), kSearchResultLimit);
    EXPECT_EQ(found.front(), "exact");
    EXPECT_EQ(found[1], "n10");
    EXPECT_EQ(found.back(), "n18");
}

TEST_F(BuddySearchTest, ABuddyAtOneAddressIsListedOnceWhateverItsPorts)
{
    Add({.name = "twin", .host = "h", .user = "u1", .ip = "198.18.3.1"}, 2425);
    Add({.name = "twin", .host = "h", .user = "u2", .ip = "198.18.3.1"}, 2426);
    EXPECT_EQ(Found("twin"), Names{"twin"});
    const std::vector<BuddyPickRow> rows = SearchBuddies(list, "198.18.3");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(std::string(rows[0].loginName), "u1");
    EXPECT_EQ(rows[0].icon, rows[0].record->headIcon + 1);
}

}  // namespace
