/*
 * Turns one peer's record into display text and picks its head icon. The functions share no state
 * and only read the record. Its text fields pass through FixedFieldText before use, and its
 * address through ntohl, because FormatIpAddress is given host order here.
 */
#include "chat/peer_info_text.h"

#include "common/ip_address_text.h"
#include "common/string_helpers.h"

#include <arpa/inet.h>

std::string FormatIdentityForDisplay(std::string_view identity)
{
    // Only the length is tested, not the characters: "001A2B3C4D5E" becomes "00-1A-2B-3C-4D-5E".
    if (identity.size() != 12) return std::string(identity);
    std::string shown;
    for (std::size_t i = 0; i < 12; i += 2) {
        if (i != 0) shown += '-';
        shown.append(identity.substr(i, 2));
    }
    return shown;
}

int PeerHeadIconIndex(const BuddyRecord& peer, int imageCount)
{
    if (peer.extensionLevel == 0) return 0;
    // The 1 added skips image 0, which stands for a peer of extension level 0. With 10 images,
    // head icon 8 gives 9, while 9 would give 10 and so falls through to the announced icon.
    if (peer.headIcon + 1 < imageCount) return peer.headIcon + 1;
    if (peer.announcedHeadIcon + 1 < imageCount) return peer.announcedHeadIcon + 1;
    return 1;
}

std::vector<std::string> BuiltInPeerInfoLines(const BuddyRecord& peer, bool pictureBeside)
{
    const std::string display(FixedFieldText(peer.displayName));
    const std::string nickname(FixedFieldText(peer.announcedNickname));
    // Only the announced group is trimmed, so trailing blanks in it do not make it differ: "Sales"
    // with "Sales  " shows "Sales", but "Sales" with "Dev" shows "Sales(Dev)".
    const std::string peerGroup(TrimRightWhiteSpace(FixedFieldText(peer.peerGroup)));
    const std::string localGroup(FixedFieldText(peer.localGroup));
    std::string group;
    if (peerGroup.empty() || localGroup == peerGroup)
        group = localGroup;
    else
        group = localGroup + "(" + peerGroup + ")";
    const std::string address = FormatIpAddress(ntohl(peer.address));
    return {
        nickname == display ? "用户名:" + display : "用户名:" + display + "(" + nickname + ")",
        "主  机:" + std::string(FixedFieldText(peer.hostName)),
        "登录名:" + std::string(FixedFieldText(peer.userName)),
        "组  名:" + group,
        (pictureBeside ? "IP:" : "IP地址:") + address,
    };
}

std::string FillPeerPlaceholders(const std::string& templateText, const BuddyRecord& peer,
                                 const KeyedTexts& memoDetails)
{
    const std::pair<const char*, std::string> basics[] = {
        {"##备注名##", std::string(FixedFieldText(peer.displayName))},
        {"##用户名##", std::string(FixedFieldText(peer.announcedNickname))},
        {"##主机名##", std::string(FixedFieldText(peer.hostName))},
        {"##登录名##", std::string(FixedFieldText(peer.userName))},
        {"##备注组名##", std::string(FixedFieldText(peer.localGroup))},
        {"##对方组名##", std::string(FixedFieldText(peer.peerGroup))},
        {"##IP地址##", FormatIpAddress(ntohl(peer.address))},
        {"##个性签名##", std::string(FixedFieldText(peer.personalText))},
    };
    std::string text = templateText;
    for (const auto& [placeholder, value] : basics) text = ReplaceAll(text, placeholder, value);
    if (text.find("##") == std::string::npos) return text;

    std::vector<std::string> details;
    const auto memo = memoDetails.find(std::string(FixedFieldText(peer.identity)));
    // A peer without a memo leaves the list empty, so the loop below blanks all six memo
    // placeholders instead of showing them raw.
    if (memo != memoDetails.end()) details = SplitString(memo->second, "#~$#", true, true);
    const char* const memoPlaceholders[] = {"##对方电话##", "##住宅电话##", "##手机##",
                                            "##邮箱##",     "##地址##",     "##其他信息##"};
    // Placeholder and memo part are matched by position, so the order of the array is the order of
    // the stored memo; part 2, for example, fills "##手机##".
    for (std::size_t i = 0; i < std::size(memoPlaceholders); ++i)
        text = ReplaceAll(text, memoPlaceholders[i], i < details.size() ? details[i] : std::string());
    return text;
}
