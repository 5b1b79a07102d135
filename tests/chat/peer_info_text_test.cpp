/*
 * Checks how a buddy record becomes the text and picture of the peer information area. One sample
 * record is changed field by field and passed to the built-in lines, the identity formatter, the
 * head icon choice and the template filler. The expected strings fix the exact labels and spacing.
 */
#include "chat/peer_info_text.h"

#include "common/settings_keys.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>

namespace {

// The display name equals the announced nickname, so the sample has no memo name until a test
// gives it one. The peer group differs from the local group, so both appear.
BuddyRecord Peer()
{
    BuddyRecord peer;
    std::strcpy(peer.userName, "li");
    std::strcpy(peer.hostName, "PC-7");
    std::strcpy(peer.displayName, "小李");
    std::strcpy(peer.announcedNickname, "小李");
    std::strcpy(peer.peerGroup, "研发部");
    std::strcpy(peer.localGroup, "我的好友");
    std::strcpy(peer.identity, "001A2B3C4D5E");
    std::strcpy(peer.personalText, "忙");
    peer.address = inet_addr("198.18.0.2");
    peer.extensionLevel = 1;
    return peer;
}

}  // namespace

TEST(PeerInfoText, BuiltInLinesNameTheMemoNameFirstAndJoinGroups)
{
    BuddyRecord peer = Peer();
    std::vector<std::string> lines = BuiltInPeerInfoLines(peer, false);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "用户名:小李");
    EXPECT_EQ(lines[1], "主  机:PC-7");
    EXPECT_EQ(lines[2], "登录名:li");
    EXPECT_EQ(lines[3], "组  名:我的好友(研发部)");
    EXPECT_EQ(lines[4], "IP地址:198.18.0.2");

    std::strcpy(peer.displayName, "老李");  // a memo name
    std::strcpy(peer.peerGroup, "  ");       // blanks only: the local group alone
    // The second argument selects the short IP label; the other lines keep their labels.
    lines = BuiltInPeerInfoLines(peer, true);
    EXPECT_EQ(lines[0], "用户名:老李(小李)");
    EXPECT_EQ(lines[3], "组  名:我的好友");
    EXPECT_EQ(lines[4], "IP:198.18.0.2");

    std::strcpy(peer.peerGroup, "我的好友");  // equal groups show once
    EXPECT_EQ(BuiltInPeerInfoLines(peer, false)[3], "组  名:我的好友");
}

// Dashes go in only at a length of exactly twelve; eleven characters or none come back unchanged.
TEST(PeerInfoText, IdentityOfTwelveCharactersShowsWithDashes)
{
    EXPECT_EQ(FormatIdentityForDisplay("001A2B3C4D5E"), "00-1A-2B-3C-4D-5E");
    EXPECT_EQ(FormatIdentityForDisplay("001A2B3C4D5"), "001A2B3C4D5");
    EXPECT_EQ(FormatIdentityForDisplay(""), "");
}

// With a limit of 91, icon 5 gives 6. Icon 95 is too high, so the second image 2 gives 3, and when
// both are too high the result is 1. Level 0 gives 0 whatever the icons are.
TEST(PeerInfoText, HeadIconFallsBackThroughTheSecondImage)
{
    BuddyRecord peer = Peer();
    peer.headIcon = 5;
    peer.announcedHeadIcon = 2;
    EXPECT_EQ(PeerHeadIconIndex(peer, 91), 6);
    peer.headIcon = 95;
    EXPECT_EQ(PeerHeadIconIndex(peer, 91), 3);
    peer.announcedHeadIcon = 95;
    EXPECT_EQ(PeerHeadIconIndex(peer, 91), 1);
    peer.extensionLevel = 0;  // a plain IPMSG client
    EXPECT_EQ(PeerHeadIconIndex(peer, 91), 0);
}

TEST(PeerInfoText, TemplatePlaceholdersAndMemoDetails)
{
    const BuddyRecord peer = Peer();
    // The memo value is split at #~$#: 010-1 is the first field and 139 the third. There is no
    // address field, so that placeholder becomes empty.
    const KeyedTexts memos{{"001A2B3C4D5E", "010-1#~$#020-2#~$#139#~$#li@example.com"}};
    EXPECT_EQ(FillPeerPlaceholders(kDefaultPeerInfoTemplate, peer, memos),
              "用户名:小李(小李)\r\n主  机:PC-7\r\n登录名:li\r\n组  名:我的好友(研发部)\r\nIP地址:198.18.0.2");
    EXPECT_EQ(FillPeerPlaceholders("签名:##个性签名## 电话:##对方电话## 手机:##手机## 地址:##地址##", peer, memos),
              "签名:忙 电话:010-1 手机:139 地址:");
    // No memo details for the peer: the memo placeholders go, unknown ones stay.
    EXPECT_EQ(FillPeerPlaceholders("##对方电话##|##未知##", peer, {}), "|##未知##");
}
