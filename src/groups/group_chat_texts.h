#pragma once
// The texts of the group chat window and the rules it applies without needing a window: its caption,
// member rows, header lines, notices and log headers, the repeat filter shared by every group window,
// and the framing of a group text into the send buffer.
#include "groups/group_packet.h"
#include "net/buddy_record.h"
#include "net/message_commands.h"
#include "platform/win_types.h"

#include <cstddef>
#include <string>
#include <string_view>

// The command of every group text.
inline constexpr DWORD kGroupTextCommand = kGroupMessageOption | kCommandGroupMessage;
// Header lines of the group window.
inline constexpr COLORREF kGroupOwnHeaderColour = 0x428200;   // RGB(0, 130, 66)
inline constexpr COLORREF kGroupPeerHeaderColour = 0xFF0000;  // RGB(0, 0, 255)
inline constexpr char kLeftGroupLine[] = "您无法发送信息, 因为您已经离开了该群。";

// A member row: "%s(%s) %s" with the display name, the host name and the address; the member key is a
// hardware id that tells the user nothing the name and the address do not.
std::string GroupMemberLabel(const BuddyRecord& buddy);
// A member row's image: head icon + 1, else announced head icon + 1 while below count, else 1.
int GroupMemberImage(const BuddyRecord& buddy, int imageCount);

// "%s %s": a name and the time of day; "(%s) %s" with the member key only when no name is known.
std::string GroupHeaderLine(std::string_view name, std::string_view memberKey, std::string_view time);

// The member header: "成员列表(%d/%d)" with the rows shown and the group's member count, or "成员列表"
// while there is no member tree.
std::string GroupMemberCountText(bool hasTree, int shown, int total);

// The notice of a received message while the group is in the quiet mode: title and text.
std::string GroupQuietNoticeTitle(std::string_view groupName);
std::string GroupQuietNoticeText(std::string_view sender, std::string_view time, std::string_view body);
// The notice of a message that a spam rule blocked, and its chat-log header (without the line feed).
std::string GroupBlockedNoticeText(std::string_view sender, std::string_view host, std::string_view text,
                                   DWORD command);
std::string GroupBlockedLogHeader(std::string_view sender, std::string_view host, std::string_view address,
                                  std::string_view time, DWORD command);

// The key fields of a group's chat-log entries: user "群", the id in decimal as host name, the id as
// address, port 0. The log viewer tells a group's records by the address alone.
HostId GroupLogPeer(DWORD groupId);

// The last message shown by any group window of the run, as its sender's member key with the header
// line, and text. TRUE when this pair is that one (a copy that came twice within the same second);
// otherwise it becomes the last.
BOOL IsRepeatOfLastGroupMessage(const std::string& header, const std::string& text);
// Forgets the last pair (a fresh run in the tests).
void ForgetLastGroupMessage();

// The marked body of a group text, the text cut at its end (on a whole character) until the body,
// its NUL and the cipher's fill to whole blocks fit the 16384 bytes a group text is enciphered into.
std::string FrameGroupText(DWORD groupId, std::string_view text);
