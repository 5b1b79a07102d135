// The notice popup's link router: a link goes to the first registered kind whose prefix starts it (an
// extra-text kind first, link kinds only without extra text unless they read it), else to the handler of
// other links, else nowhere; action words follow the link's kind.
#include "controls/notice_link_router.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class NoticeLinkRouterTest : public ::testing::Test {
protected:
    // Registration order counts twice: the first kind whose prefix fits wins a link, and the last
    // test expects the forget calls in this same order.
    NoticeLinkRouterTest()
    {
        for (const char* prefix : {"#IP:", "#MAC:", "#QUNID:", "#ADDQUNID:"})
            router.Register(Kind(prefix, false));
        router.Register(Kind("#DAYCLOCK:", true));
    }
    // Builds a kind whose callbacks write into the fixture's two lists. The prefix is captured by
    // value because the callbacks run long after this call has returned.
    NoticeLinkKind Kind(const std::string& prefix, bool inExtra)
    {
        NoticeLinkKind kind;
        kind.prefix = prefix;
        kind.inExtra = inExtra;
        if (prefix == "#ADDQUNID:") kind.actionWord = "同意";
        // With this set, "#ADDQUNID:0000001f" with the extra text "0700a8c0" still reaches its
        // kind, while "#MAC:00AA" with "-x" falls through to the other links.
        kind.readsExtra = prefix == "#ADDQUNID:";
        kind.follow = [this, prefix](const FollowedNoticeLink& link) {
            // The rest is the link without its prefix, so "#IP:83994816" is recorded as "#IP:
            // 83994816". The extra text is added just for the kind that reads it.
            followed.push_back(prefix + " " + link.rest + (prefix == "#ADDQUNID:" ? "|" + link.extra : ""));
            // Follow hands this value back to its caller, so of the registered kinds #ADDQUNID:
            // alone yields true.
            return prefix == "#ADDQUNID:";
        };
        kind.forget = [this, prefix] { forgotten.push_back(prefix); };
        return kind;
    }

    NoticeLinkRouter router;
    std::vector<std::string> followed;
    std::vector<std::string> forgotten;
};

}  // namespace

TEST_F(NoticeLinkRouterTest, ALinkGoesToTheKindOfItsPrefixAndOnlyWithoutExtraText)
{
    // No prefix is cut off for this handler: the rest holds the whole link, as in "other
    // #MAC:00AA|-x".
    router.SetOtherLinks([this](const FollowedNoticeLink& link) {
        followed.push_back("other " + link.rest + "|" + link.extra);
        return false;
    });
    const struct {
        std::string link, extra;
        std::string followed;
        bool leaves;
    } cases[] = {
        {"#IP:83994816", "", "#IP: 83994816", false},
        {"#MAC:00AA", "", "#MAC: 00AA", false},
        {"#MAC:00AA", "-x", "other #MAC:00AA|-x", false},
        {"run #IP:1", "", "other run #IP:1|", false},
        {"#QUNID:0000001f", "", "#QUNID: 0000001f", false},
        {"#ADDQUNID:0000001f", "", "#ADDQUNID: 0000001f|", true},
        {"#ADDQUNID:0000001f", "0700a8c0", "#ADDQUNID: 0000001f|0700a8c0", true},  // a kind that reads it
        {"#IP:1", "#DAYCLOCK:20240101##08:00:00|@!*|-v|@!*|", "#DAYCLOCK: 20240101##08:00:00|@!*|-v|@!*|",
         false},
        {"", "#DAYCLOCK:k|@!*||@!*|", "#DAYCLOCK: k|@!*||@!*|", false},
        {"", "-x", "", false},  // no link: nothing to follow
    };
    for (const auto& c : cases) {
        followed.clear();
        EXPECT_EQ(router.Follow(c.link, c.extra), c.leaves) << c.link;
        // An empty expectation means that no handler ran at all. Otherwise exactly one entry must
        // be there, which also catches a link that is handed to two kinds.
        EXPECT_EQ(followed,
                  c.followed.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.followed})
            << c.link;
    }
}

TEST_F(NoticeLinkRouterTest, ALinkWithoutHandlerDoesNothingAndAnEmptiedPopupIsForgottenByEveryKind)
{
    // This test never calls SetOtherLinks, so a link without a matching prefix has nowhere to go
    // and Follow returns false.
    EXPECT_FALSE(router.Follow("https://example.org", ""));
    NoticeLinkRouter empty;
    EXPECT_FALSE(empty.Follow("#IP:1", ""));
    EXPECT_TRUE(followed.empty());

    EXPECT_EQ(router.ActionWord("#ADDQUNID:1"), "同意");
    // A kind without an action word of its own gets the same default as a link that no kind
    // claims. An empty link gets no word.
    EXPECT_EQ(router.ActionWord("#IP:1"), "打开");
    EXPECT_EQ(router.ActionWord("anything"), "打开");
    EXPECT_EQ(router.ActionWord(""), "");

    router.NoticesEmptied();
    EXPECT_EQ(forgotten, (std::vector<std::string>{"#IP:", "#MAC:", "#QUNID:", "#ADDQUNID:", "#DAYCLOCK:"}));
}
