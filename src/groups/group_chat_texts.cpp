/*
 * Builds the group chat's captions, headers and notices from values passed in, and fits outgoing
 * text to the cipher's buffer. Most functions depend only on their arguments. The exception is the
 * repeat filter, whose last header and text live in function-local statics shared by all callers.
 */
#include "groups/group_chat_texts.h"

#include "common/blowfish.h"
#include "common/ip_address_text.h"
#include "common/string_helpers.h"
#include "groups/group_wire.h"
#include "net/message_commands.h"

#include <arpa/inet.h>


namespace {

constexpr int kGroupCipherOptions = CBlowfish::kOptionCbc | CBlowfish::kOptionPkcs5Padding;

bool ToSeveral(DWORD command)
{
    return (command & kOptionMultiRecipient) != 0;
}

std::string& LastHeader()
{
    static std::string header;
    return header;
}

std::string& LastText()
{
    static std::string text;
    return text;
}

std::size_t CipherLength(std::size_t plainLength)
{
    return CBlowfish::GetPaddedLength(static_cast<DWORD>(plainLength), kGroupCipherOptions);
}

// The length of the text's first bytes that end on a whole GBK character and do not pass limit.
std::size_t WholeCharacterPrefix(std::string_view text, std::size_t limit)
{
    std::size_t at = 0;
    while (at < text.size()) {
        // A byte from 0x81 up takes its successor with it; a lone one at the end counts as a
        // single byte, so the scan always advances. Two double-byte characters under a limit of 3
        // give 2.
        const std::size_t step = static_cast<unsigned char>(text[at]) >= 0x81 && at + 1 < text.size() ? 2 : 1;
        if (at + step > limit) break;
        at += step;
    }
    return at;
}

}  // namespace

std::string GroupMemberLabel(const BuddyRecord& buddy)
{
    // The stored address is in network byte order, so it is swapped to host order before
    // formatting.
    return std::string(FixedFieldText(buddy.displayName)) + "(" + std::string(FixedFieldText(buddy.hostName)) +
           ") " + FormatIpAddress(ntohl(buddy.address));
}

// The valid icon range stops one short of the count because 1 is added afterwards: with 10 images,
// icon 8 gives image 9, while icon 9 falls through to the next choice.
int GroupMemberImage(const BuddyRecord& buddy, int imageCount)
{
    // Icon numbers come from peers: compared so that no value overflows or goes below 0.
    if (buddy.headIcon >= 0 && buddy.headIcon < imageCount - 1) return buddy.headIcon + 1;
    if (buddy.announcedHeadIcon >= 0 && buddy.announcedHeadIcon < imageCount - 1)
        return buddy.announcedHeadIcon + 1;
    return 1;
}

std::string GroupHeaderLine(std::string_view name, std::string_view memberKey, std::string_view time)
{
    const std::string who = name.empty() ? "(" + std::string(memberKey) + ")" : std::string(name);
    return who + " " + std::string(time);
}

std::string GroupMemberCountText(bool hasTree, int shown, int total)
{
    if (!hasTree) return "成员列表";
    return "成员列表(" + std::to_string(shown) + "/" + std::to_string(total) + ")";
}

std::string GroupQuietNoticeTitle(std::string_view groupName)
{
    return "群消息 - " + std::string(groupName);
}

std::string GroupQuietNoticeText(std::string_view sender, std::string_view time, std::string_view body)
{
    return std::string(sender) + " " + std::string(time) + "\r\n" + std::string(body);
}

std::string GroupBlockedNoticeText(std::string_view sender, std::string_view host, std::string_view text,
                                   DWORD command)
{
    return "发送人:" + std::string(sender) + "(" + std::string(host) + ")\r\n发送内容" +
           (ToSeveral(command) ? "(多人发送)" : "") + ":" + std::string(text) + "\r\n";
}

std::string GroupBlockedLogHeader(std::string_view sender, std::string_view host, std::string_view address,
                                  std::string_view time, DWORD command)
{
    std::string header = std::string(sender) + "(" + std::string(host) + ")" + std::string(address) + " " +
                         std::string(time);
    if (ToSeveral(command)) header += " (多人发送)";
    return header;
}

HostId GroupLogPeer(DWORD groupId)
{
    HostId peer;
    CopyStringN(peer.userName, "群", sizeof peer.userName);
    CopyStringN(peer.hostName, std::to_string(groupId).c_str(), sizeof peer.hostName);
    peer.address = groupId;
    peer.port = 0;
    return peer;
}

BOOL IsRepeatOfLastGroupMessage(const std::string& header, const std::string& text)
{
    // Only an immediate repeat is caught: A, B, A counts as three messages, since B overwrites the
    // remembered pair. Both parts must match, so the same text under a later time is new.
    if (header == LastHeader() && text == LastText()) return TRUE;
    LastHeader() = header;
    LastText() = text;
    return FALSE;
}

void ForgetLastGroupMessage()
{
    LastHeader().clear();
    LastText().clear();
}

std::string FrameGroupText(DWORD groupId, std::string_view text)
{
    // Framing an empty text measures the overhead for this very id, whatever length its digits
    // take.
    const std::size_t frame = FormatMarkedBody(groupId, "").size();
    // The longest plain body (framing, text and NUL) whose cipher fill still fits.
    std::size_t plain = kGroupTextRoom;
    while (plain > 0 && CipherLength(plain) > kGroupTextRoom) --plain;
    // The extra 1 is the terminating NUL. Padding to 8-byte blocks always adds at least one byte,
    // so a 16384-byte room leaves 16383 plain; a 20-byte frame then leaves 16362 for text. The
    // comparison comes first because the unsigned subtraction would otherwise wrap to a huge room.
    const std::size_t room = plain > frame + 1 ? plain - frame - 1 : 0;
    // Text that fits is passed on whole; the character scan runs only when something must be cut.
    const std::size_t keep = text.size() <= room ? text.size() : WholeCharacterPrefix(text, room);
    return FormatMarkedBody(groupId, text.substr(0, keep));
}
