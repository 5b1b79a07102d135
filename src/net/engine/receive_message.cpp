// A received chat message on its way from the engine to the sender's chat window: the sender found
// or registered, a repetition for a lost receipt dropped, a decrypted working copy for the plug-ins,
// their verdict, and what the engine decides for the window: whether it pops up or waits in the
// unread queue, shows a tip or plays the message sound. The windows get all of it in one hand-over.
#include "common/chat_font.h"
#include "common/ip_address_text.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "net/buddy_identity.h"
#include "net/buddy_notice.h"
#include "net/engine/msg_engine_class.h"
#include "net/font_tag.h"
#include "net/message_cipher.h"
#include "net/message_commands.h"
#include "net/packet.h"
#include "net/packet_texts.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr char kMultiRecipientMark[] = "(多人发送)";
// A peer's automatic answer that it could not decrypt an earlier message; never shown.
constexpr char kDecryptFailedReply[] = "(自动回复)解密错误，请检查版本号是否一致!";
constexpr COLORREF kDivertedLogColour = 0xFF0000;
constexpr int kMessageNoticeLifetimeIndex = 7;

BOOL IsMultiRecipient(DWORD command)
{
    return (command & kOptionMultiRecipient) != 0;
}

// An automatic message without files is shown, but neither sounds nor pops up.
BOOL IsQuietAutomaticMessage(DWORD command)
{
    return (command & kOptionAutomatic) != 0 && (command & IPMSG_FILEATTACHOPT) == 0;
}

// The text that a log line or a notice shows: cut before the font tag of an extended sender.
std::string ShownText(const BuddyRecord& buddy, const std::string& text)
{
    return std::string(buddy.extensionLevel != 0 ? TextBeforeFontTag(text) : std::string_view(text));
}

// The notification choices, the system's unless the sender's buddy group has its own.
struct Notification {
    int sound;
    int noPopup;
    int filePopup;
    int blockSpam;
    std::string soundFile;
};

Notification NotificationFor(const CSettings& settings, const BuddyRecord& buddy)
{
    Notification choice{settings.NOBEEP_STR, settings.NOPOPUPCHECK_STR, settings.FilePopup,
                        settings.StopRubbish, settings.SOUNDFILE_STR};
    // A claimant of a filed identity shows in a group of its own, but its spam blocking follows the
    // identity's group; none of that group's other choices are its.
    const bool claims = MemoStandingOf(buddy, settings) == MemoStanding::kClaims;
    const auto memoGroup = settings.memoGroupNames.find(std::string(FixedFieldText(buddy.identity)));
    if (claims && memoGroup == settings.memoGroupNames.end()) return choice;
    const auto found = settings.groupNameIndex.find(claims ? memoGroup->second : std::string(buddy.localGroup));
    if (found == settings.groupNameIndex.end()) return choice;
    const int index = std::atoi(found->second.c_str());
    if (index < 0 || index >= static_cast<int>(settings.MemberGroups.size())) return choice;
    const BuddyGroupRecord& group = settings.MemberGroups[index];
    if (claims) {
        if (group.ownSpam != 0 && group.spam != 0) choice.blockSpam = 1;
        return choice;
    }
    if (group.ownNoPopup != 0) choice.noPopup = group.noPopup;
    if (group.ownFilePopup != 0) choice.filePopup = group.filePopup;
    if (group.ownSpam != 0) choice.blockSpam = group.spam;
    if (group.ownSound != 0) {
        choice.sound = group.sound;
        choice.soundFile.assign(FixedFieldText(group.soundFile));
    }
    return choice;
}

}  // namespace

BuddyRecord* CMsgEngine::FindSender(const MsgPacket* packet) const
{
    return m_buddyList.GetCount() > 0 ? m_buddyList.Find(kNameIndex, packet) : nullptr;
}

int CMsgEngine::OnRecvMessage(const MsgPacket* packet)
{
    if (m_pSettings == nullptr || packet == nullptr) return 0;
    // The sender is matched by its names as well as its address: another user writing from the same
    // address is another sender (the record at the address is replaced, as an entry would).
    BuddyRecord* buddy = FindSender(packet);
    if (buddy == nullptr) {
        char macText[16] = {};
        std::memcpy(macText, packet->macText, sizeof macText - 1);
        AddOrUpdateBuddy(packet, packet->command, packet->userName, "", packet->extensionLevel,
                         packet->headIcon, packet->status, macText, packet->headPictureLength,
                         packet->personalPictureLength, packet->version);
        buddy = FindSender(packet);
    }
    // A message needs no place in the host list: a sender its bounds refused (a full list after a
    // storm of hosts) writes as a stranger, through a record of its own that the chat holds.
    const std::unique_ptr<BuddyRecord, void (*)(BuddyRecord*)> unlisted(
        buddy == nullptr ? MakeUnlistedSender(*packet) : nullptr, DiscardBuddy);
    if (unlisted != nullptr) buddy = unlisted.get();
    // A sender whose receipt went missing sends the message again: it was answered, but it is shown,
    // logged and handed to the plug-ins only once.
    if (buddy->lastMessageTaken && buddy->lastMessageNumber == packet->packetNumber) return 0;
    // Messages that offer files go to the window undecrypted and unseen by the plug-ins.
    if ((packet->command & IPMSG_FILEATTACHOPT) == 0 && !PassRecvMessageToPlugins(packet, buddy)) return 0;
    return HandRecvMessageToChat(packet, unlisted.get());
}

BOOL CMsgEngine::PassRecvMessageToPlugins(const MsgPacket* packet, BuddyRecord* buddy)
{
    const DWORD command = packet->command;
    // The window receives the packet as it arrived; the plug-ins see a decrypted copy.
    const ReadableMessage readable(*packet, m_pSettings);
    if (!readable.Readable()) return FALSE;

    const std::string text = PacketBodyText(readable.Packet());
    if ((command & kOptionNoLog) != 0 && text.starts_with(kDecryptFailedReply)) return FALSE;
    if (!Port().BuddyViews().HasPluginMessageJudges()) return TRUE;
    std::string plainText = text;
    std::string fontTag;
    if (packet->extensionLevel != 0) {
        if (const std::size_t tag = FindFontTag(text); tag != std::string::npos) {
            plainText = text.substr(0, tag);
            fontTag = text.substr(tag);
        }
    }
    if (IsMultiRecipient(command)) plainText += kMultiRecipientMark;

    long result = 0;
    Port().BuddyViews().FirePluginBeforeRecvMsg(PluginReceivedTextOf(*buddy, plainText, fontTag), &result);
    switch (result) {
        case kPluginDrop:
            return FALSE;
        case kPluginLogOnly:
        case kPluginNoticeOnly:
        case kPluginLogAndNotice:
            if ((result == kPluginLogOnly || result == kPluginLogAndNotice) && !text.empty())
                LogDivertedMessage(*buddy, text, IsMultiRecipient(command));
            if (result == kPluginNoticeOnly || result == kPluginLogAndNotice)
                ShowDivertedMessageNotice(*buddy, text, IsMultiRecipient(command));
            return FALSE;
        default:
            return TRUE;
    }
}

int CMsgEngine::HandRecvMessageToChat(const MsgPacket* packet, BuddyRecord* unlisted)
{
    BuddyRecord* buddy = unlisted != nullptr ? unlisted : FindSender(packet);
    if (buddy == nullptr) return 0;
    const CSettings& settings = *m_pSettings;
    const DWORD command = packet->command;
    const Notification choice = NotificationFor(settings, *buddy);
    m_strSoundFile = choice.soundFile;

    const BOOL absent = settings.ABSENCECHECK_STR > 0;
    const BOOL keepHidden = choice.noPopup != 0 || (settings.ABSENCENONPOPUP_STR != 0 && absent);
    const BOOL filesPopUp = (command & IPMSG_FILEATTACHOPT) != 0 && choice.filePopup != 0 && !absent;
    ReceivedChatMessage message{buddy, packet, ChatContext()};
    message.blockSpam = choice.blockSpam;
    message.quiet = IsQuietAutomaticMessage(command);
    message.playSound = choice.sound != 0;
    message.popUp = !keepHidden || filesPopUp;
    message.tipWhenHidden = settings.MsgShowTipWnd != 0 && !message.quiet && !message.popUp;
    message.receiveAutomatically = (command & IPMSG_FILEATTACHOPT) != 0 && settings.AutoRecvFile != 0;
    buddy->lastMessageNumber = packet->packetNumber;
    buddy->lastMessageTaken = TRUE;
    const ChatDelivery delivery = Port().DeliverChatMessage(message);
    // A refused message is not taken: when its sender tries again, it is handed over again.
    if (delivery == ChatDelivery::kRefused)
        if (BuddyRecord* sender = FindSender(packet)) sender->lastMessageTaken = FALSE;
    return static_cast<int>(delivery);
}

void CMsgEngine::LogDivertedMessage(const BuddyRecord& buddy, const std::string& text, BOOL multiRecipient)
{
    const std::string header =
        std::string(buddy.displayName) + " " + CurrentTimeOfDay() + (multiRecipient ? " (多人发送)" : "");
    const std::string line = "  " + ShownText(buddy, text) + "\n";
    std::string tagged = "  " + text + "\n";
    const ChatFont textFont = ReadFontTrailer(tagged, FontTrailerForm::LineFeed, DefaultChatFont());
    ChatFont headerFont = DefaultChatFont();
    headerFont.color = kDivertedLogColour;
    Port().WriteChatLogPair(buddy, buddy.displayName, buddy.peerGroup, buddy.identity, headerFont,
                            header + "\n", textFont, line);
}

void CMsgEngine::ShowDivertedMessageNotice(const BuddyRecord& buddy, const std::string& text,
                                           BOOL multiRecipient)
{
    if (!Port().HasMainWindow() || GetSafeHwnd() == nullptr) return;
    NoticeRequest notice{buddy.displayName, MessageNoticeText(buddy, text, multiRecipient),
                         BuddyNoticeLink(buddy), BuddyNoticeIcon(buddy, Port().HeadIconCount()),
                         m_pSettings->InfoDelayTime[kMessageNoticeLifetimeIndex]};
    notice.source = buddy;
    Port().BuddyViews().ShowBuddyNotice(notice);
}

BOOL CMsgEngine::StartNotifySound(int which)
{
    if (m_pSettings == nullptr) return FALSE;
    if (which == static_cast<int>(NotifySound::kMessage))
        return m_notifySounds.Start(NotifySound::kMessage, m_strSoundFile);
    return m_notifySounds.Start(NotifySound::kGroup, m_pSettings->QUNSOUNDFILE_STR);
}
