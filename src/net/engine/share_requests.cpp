// The sharing host's answers to the share commands of its peers: the share listing (with or without
// the password), the public probe, folder listings and download requests, each checked by the share
// rules (net/share_rules.h) before anything is listed or offered.
#include "common/buddy_groups.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "net/chat_endpoint.h"
#include "net/engine/msg_engine_class.h"
#include "net/engine/share_answers.h"
#include "net/engine/share_listing.h"
#include "net/engine/share_password_guard.h"
#include "net/engine/share_walks.h"
#include "net/message_commands.h"
#include "net/msg_manager.h"
#include "net/packet_texts.h"
#include "net/share_rules.h"
#include "platform/clock.h"

#include <algorithm>
#include <memory>

namespace {

constexpr const char* kCannotDownload =
    "[系统自动回复]您目前无法下载对方的共享文件,原因是对方列表中还没有您.如果您处于隐身状态,请先上线."
    "或者给对方发送消息,再下载文件.\r\n";

// Said to a listed or marked asker whose share work of the period is spent: "... in 10 s ... in 7 s".
constexpr const char* kShareWorkSpentOpening = "[系统自动回复]您在";
constexpr const char* kShareWorkSpentMiddle = "秒内查看对方共享文件的请求太多,对方暂不回答,请在";
constexpr const char* kShareWorkSpentClosing = "秒后再查看.\r\n";

constexpr const char* kGuessingTitle = "共享密码";
constexpr const char* kGuessingText =
    "一分钟内收到的错误共享密码太多，可能有人在猜测您的共享密码。这一分钟结束前只检查好友和曾输对密码的地址发"
    "来的共享密码。";
constexpr int kGuessingNoticeSeconds = 30;

constexpr const char* kRefusedShareTitle = "共享已停止提供";
constexpr int kRefusedShareNoticeSeconds = 120;

}  // namespace

std::vector<LocalShare> CMsgEngine::LocalShares()
{
    const std::string stored = ReadSharePins(m_pSettings->xmlPath);
    const std::string pins = PinUnpinnedShares(m_pSettings->FileShareInfo, stored);
    // The pins are written back only when PinUnpinnedShares changed them, so an ordinary request
    // does not write to the disk. The parse below uses the new pins either way.
    if (pins != stored) WriteSharePins(m_pSettings->xmlPath, pins);
    return ParseLocalShares(m_pSettings->FileShareInfo, pins);
}

void CMsgEngine::TellRefusedShares(const std::vector<LocalShare>& shares)
{
    for (const LocalShare& share : shares) {
        const ShareRefusal refusal = RefusalOf(share);
        // A share that is merely missing raises no notice; only the other refusals are worth
        // telling the user.
        if (refusal == ShareRefusal::kNone || refusal == ShareRefusal::kMissing) continue;
        // The key is the refusal's number followed by the path, so repeated requests do not repeat
        // the notice, while the same path refused for another reason is told again.
        if (!m_toldRefusedShares.insert(std::to_string(static_cast<int>(refusal)) + share.path).second) continue;
        Port().BuddyViews().ShowBuddyNotice(
            {.title = kRefusedShareTitle,
             .text = "共享“" + share.path + "”已停止提供给别人：" + RefusalText(refusal) +
                     (refusal == ShareRefusal::kRootFolder
                          ? "。"
                          : "。如果它仍是您要共享的，请在“文件共享设置”中重新添加它。"),
             .lifetime = kRefusedShareNoticeSeconds});
    }
}

// Works in two stages. The shares are read and the refused ones told here; the walk then builds
// the listing from its own copy of the shares, and only the function it returns uses the engine,
// to send the answer. The command decides whether the listing goes out as a share list or as an
// answer to the public probe.
void CMsgEngine::AnswerShareListing(const MsgPacket* packet, DWORD command)
{
    if (ShareWorkSpentBy(*packet)) return;
    std::vector<LocalShare> shares = LocalShares();
    TellRefusedShares(shares);
    // The answer is sent after this call has returned, when the caller's packet may be gone, so
    // both stages share a copy.
    const auto asked = std::make_shared<const MsgPacket>(*packet);
    WalkSharesFor(*packet, [this, asked, command, shares = std::move(shares)] {
        return [this, asked, command, listing = BuildShareListing(shares)] {
            m_pMsgManager->SendTo(asked.get(), command, listing.c_str(), nullptr, 0, 0);
        };
    });
}

BOOL CMsgEngine::SharesWithoutPasswordFor(const MsgPacket* packet)
{
    const BuddyRecord* buddy = m_buddyList.GetCount() > 0 ? m_buddyList.FindByAddress(packet) : nullptr;
    // A sender missing from the host list is judged as a member of kMyFriendsGroup. If the group
    // is not found the index is negative, and the password stays required.
    const int index = FindBuddyGroup(*m_pSettings, buddy != nullptr ? buddy->localGroup : kMyFriendsGroup);
    return index >= 0 && m_pSettings->MemberGroups[static_cast<std::size_t>(index)].OptionWord(kSharesWithoutPassword);
}

// Routes both directions of the share traffic by the masked command: peers' requests are answered
// here from the local shares, while answers to the user's own requests go on to OnShareAnswer.
// Unknown commands are ignored.
void CMsgEngine::OnShareRequest(const MsgPacket* packet)
{
    if (m_pMsgManager == nullptr || m_pSettings == nullptr || packet == nullptr) return;
    const std::string password = m_pSettings->FileSharePwd;
    const DWORD command = packet->command & kCommandMask;
    switch (command) {
        case kCommandGetShareList:
            // With a password set, the asker only learns that one is needed. Even this small reply
            // is charged to its address, so repeating the request uses up its share work.
            if (password.empty())
                AnswerShareListing(packet, kCommandAnsShareList);
            else
                ChargedShareWork(*packet, [&] {
                    m_pMsgManager->SendTo(packet, kCommandAnsShareList, kShareNeedsPassword, nullptr, 0, 0);
                });
            return;
        case kCommandGetShareListWithPassword:
            // Comes before the password check, so an address whose share work is spent gets no
            // further password looked at and adds no wrong answer to the guard's counts.
            if (ShareWorkSpentBy(*packet)) return;
            // A password that was not checked gets no answer: the sender was not told it was wrong, and
            // its chat asks again.
            switch (CheckSharePassword(packet, PacketBodyText(*packet))) {
                case SharePasswordGuard::Verdict::kRight:
                    AnswerShareListing(packet, kCommandAnsShareList);
                    return;
                case SharePasswordGuard::Verdict::kWrong:
                    ChargedShareWork(*packet, [&] {
                        m_pMsgManager->SendTo(packet, kCommandAnsShareList, kSharePasswordWrong, nullptr, 0, 0);
                    });
                    return;
                case SharePasswordGuard::Verdict::kNotChecked:
                    return;
            }
            return;
        case kCommandProbePublicShares:
            // A probe gets silence when a password is set or nothing is shared, so the asker never
            // sees a password request in answer to it.
            if (!password.empty() || TrimWhiteSpace(m_pSettings->FileShareInfo).empty()) return;
            AnswerShareListing(packet, kCommandAnsPublicShares);
            return;
        case kCommandGetSharedFiles:
        case kCommandGetFolderFiles:
            OfferRequestedShares(packet, command == kCommandGetFolderFiles);
            return;
        case kCommandAnsShareList:
        case kCommandAnsPublicShares:
        case kCommandAnsFolderListing:
            OnShareAnswer({m_pSettings, m_pMsgManager, m_buddyList, *m_sharePasswordPrompts,
                           [this]() -> EnginePort& { return Port(); }},
                          *packet);
            return;
        default:
            return;
    }
}

SharePasswordGuard::Verdict CMsgEngine::CheckSharePassword(const MsgPacket* packet, const std::string& given)
{
    // Only a marked source counts as a buddy for the guard; being listed is not enough.
    const bool buddy = ClassOfSource(*packet) == SourceClass::kMarked;
    const SharePasswordGuard::Verdict verdict =
        m_sharePasswords->Check(packet->address, given, m_pSettings->FileSharePwd, buddy, GetTickCount());
    // Asked after each check, because this one may have been the wrong answer that reached the
    // cap. Reading clears the flag, so the notice appears once for that minute.
    if (m_sharePasswords->TakeCapReached())
        Port().BuddyViews().ShowBuddyNotice({.title = kGuessingTitle,
                                             .text = kGuessingText,
                                             .lifetime = kGuessingNoticeSeconds,
                                             .replacesEarlier = TRUE});
    return verdict;
}

std::optional<std::string> CMsgEngine::TakeGuardedSharePassword(const MsgPacket* packet, const std::string& body)
{
    // Folder listings and downloads answer a right password too: they count against the same guesses.
    const std::size_t separator = body.find("||");
    // For a body "abc||7" the part "abc" is checked. Wrong and not checked both end as nullopt, so
    // the callers cannot tell them apart. A body without "||" carries no password to count and
    // goes straight to TakeSharePassword, which is told whether the sender's group needs one.
    if (separator != std::string::npos &&
        CheckSharePassword(packet, body.substr(0, separator)) != SharePasswordGuard::Verdict::kRight)
        return std::nullopt;
    return TakeSharePassword(body, m_pSettings->FileSharePwd, SharesWithoutPasswordFor(packet));
}

std::string CMsgEngine::RequestBodyText(const MsgPacket& packet) const
{
    const RecvBuffer* datagram = m_handledDatagram;
    // The packet's own text serves for datagrams up to kMaxReceivedPacket. A longer one is read
    // from the received datagram, but only if its address and port match the packet's, so that the
    // body of another sender's datagram is never taken for this request.
    if (datagram == nullptr || datagram->count <= kMaxReceivedPacket || m_pMsgManager == nullptr ||
        datagram->from.sin_addr.s_addr != packet.address || datagram->from.sin_port != packet.port)
        return PacketBodyText(packet);
    return m_pMsgManager->m_peerEncodings.TextAsGbk(DatagramBodyText(*datagram), packet);
}

// True means the caller must drop the request. It may also send the asker a chat line naming the
// wait; m_shareWorkTold limits how often, so that refusals do not become a flood of their own.
bool CMsgEngine::ShareWorkSpentBy(const MsgPacket& packet)
{
    const DWORD now = GetTickCount();
    if (!m_shareWork.Spent(packet.address, now)) return false;
    // The public probe goes to everyone: its asker waits for no one in particular.
    if ((packet.command & kCommandMask) != kCommandProbePublicShares &&
        ClassOfSource(packet) != SourceClass::kStranger && m_shareWorkTold.Allow(packet.address, now)) {
        // Rounded up to whole seconds, so the asker is not told to come back too early: 6001 ms
        // left gives 7, and 1 ms gives 1.
        const DWORD seconds = (m_shareWork.PeriodLeft(packet.address, now) + 999) / 1000;
        const std::string line = std::string(kShareWorkSpentOpening) + std::to_string(kShareWorkPeriodMs / 1000) +
                                 kShareWorkSpentMiddle + std::to_string(seconds) + kShareWorkSpentClosing;
        m_pMsgManager->SendToAddr(packet.address, packet.port, kCommandSendMsg, line.c_str(), nullptr, 0, 0);
    }
    return true;
}

void CMsgEngine::ChargeShareWork(DWORD address, DWORD workMs)
{
    // A request costs a millisecond at least, so that a flood of cheap ones is bounded too.
    const DWORD now = GetTickCount();
    m_shareWork.Charge(address, now, static_cast<int>(std::max<DWORD>(workMs, 1)));
    // Its walks that still wait go unanswered too, as if they came after.
    if (m_shareWalks != nullptr && m_shareWork.Spent(address, now)) m_shareWalks->DropWaiting(address);
}

// Meant for short replies made on the spot. The work has run by the time this returns, so callers
// may capture their locals by reference. If the tick count did not move, ChargeShareWork still
// charges 1 ms.
void CMsgEngine::ChargedShareWork(const MsgPacket& packet, const std::function<void()>& work)
{
    if (ShareWorkSpentBy(packet)) return;
    const DWORD started = GetTickCount();
    work();
    ChargeShareWork(packet.address, GetTickCount() - started);
}

std::size_t CMsgEngine::ShareWalksHeld() const
{
    return m_shareWalks != nullptr ? m_shareWalks->Held() : 0;
}

void CMsgEngine::WalkSharesFor(const MsgPacket& packet, ShareWalks::Walk walk)
{
    if (ShareWorkSpentBy(packet)) return;
    // The queue is made on the first walk. Its callback holds the window handle by value and only
    // posts a message, so it touches nothing of the engine, and the results are collected later in
    // OnShareWalksDone.
    if (m_shareWalks == nullptr)
        m_shareWalks = std::make_unique<ShareWalks>(
            [window = GetSafeHwnd()] { ::PostMessage(window, WM_SHARE_WALKS_DONE, 0, 0); });
    const SourceClass sourceClass = ClassOfSource(packet);
    // A request refused for want of room costs its least, so that a flood of them is bounded too.
    if (!m_shareWalks->Queue(packet.address, sourceClass, std::move(walk)))
        ChargeShareWork(packet.address, 0);
}

void CMsgEngine::OnShareWalksDone()
{
    if (m_shareWalks == nullptr || m_pMsgManager == nullptr) return;
    // The time a walk took is charged only here, when it is known. That charge can spend the
    // address's period and so drop its walks that are still waiting.
    m_shareWalks->Finish([this](DWORD address, DWORD walkMs) { ChargeShareWork(address, walkMs); });
}

void CMsgEngine::OfferRequestedShares(const MsgPacket* packet, BOOL folderItems)
{
    if (ShareWorkSpentBy(*packet)) return;
    // The password is checked before anything is made for the request: a wrong one spends no window.
    const std::optional<std::string> request =
        TakeGuardedSharePassword(packet, std::string(TrimRightWhiteSpace(RequestBodyText(*packet))));
    // A wrong or unchecked password gets no reply at all, but it costs the least charge, so that
    // guessing through download requests uses up the address's share work too.
    if (!request) {
        ChargeShareWork(packet->address, 0);
        return;
    }
    const auto asked = std::make_shared<const MsgPacket>(*packet);
    // The shares are read now and travel by value, so the walk works on a fixed list even if the
    // settings change meanwhile. The walk resolves the requested items; the offer itself, which
    // needs the host list and the chat windows, waits for the returned function.
    WalkSharesFor(*packet, [this, asked, folderItems, shares = LocalShares(), request = *request] {
        std::vector<RequestedItem> items = folderItems ? ResolveRequestedFolderItems(shares, request)
                                                       : ResolveRequestedShares(shares, request);
        return [this, asked, shares, items = std::move(items)] { OfferWalkedShares(*asked, shares, items); };
    });
}

void CMsgEngine::OfferWalkedShares(const MsgPacket& packet, const std::vector<LocalShare>& shares,
                                   const std::vector<RequestedItem>& items)
{
    // The dispatcher added a sender missing from the host list; it may have left since.
    BuddyRecord* buddy = m_buddyList.GetCount() > 0 ? m_buddyList.FindByAddress(&packet) : nullptr;
    // The offer is resent by the window's own timer. A peer without a window gets a hidden one, but
    // only a few new ones a minute in all, so that a flood of requests cannot make windows without end.
    ChatEndpoint* chat =
        buddy != nullptr ? Port().OpenChatWindow(buddy, ChatShowMode::kFindOnly, ChatCreateMode::kNone) : nullptr;
    // A chat without a window handle counts as none. The allowance is asked with key 0 instead of
    // the asker's address, so all askers share it, and a peer that already has a window does not
    // use it up.
    if (buddy != nullptr && (chat == nullptr || chat->EndpointWindow() == nullptr))
        chat = m_shareOfferWindows.Allow(0, GetTickCount())
                   ? Port().OpenChatWindow(buddy, ChatShowMode::kFindOnly, ChatCreateMode::kHidden)
                   : nullptr;
    // Reached when the sender is no longer listed, when the allowance is used up or when no window
    // could be opened. The asker is told by a chat message, as there is no chat to make an offer
    // through.
    if (chat == nullptr) {
        m_pMsgManager->SendToAddr(packet.address, packet.port, kCommandSendMsg, kCannotDownload, nullptr, 0, 0);
        return;
    }
    RequestedShareOffer offer;
    offer.items = items;
    // Nothing resolved may mean that a share is refused, so the local user is told. The empty
    // offer still goes on to the chat.
    if (offer.items.empty()) TellRefusedShares(shares);
    offer.askerAddress = packet.address;
    offer.askerClass = ClassOfSource(packet);
    chat->OfferRequestedFiles(offer);
}

// Answers a request for a folder's contents by the same path as a download: password first, then a
// walk, then the reply. peerWindow selects the answer's command, and with it whether the asker's
// side treats it as a folder listing or as an answer to the public probe.
void CMsgEngine::ReplyFolderListing(const MsgPacket* packet, const std::string& body, BOOL peerWindow)
{
    if (packet == nullptr || m_pSettings == nullptr || m_pMsgManager == nullptr || ShareWorkSpentBy(*packet)) return;
    const std::optional<std::string> request = TakeGuardedSharePassword(packet, body);
    if (!request) {
        ChargeShareWork(packet->address, 0);
        return;
    }
    const auto asked = std::make_shared<const MsgPacket>(*packet);
    WalkSharesFor(*packet, [this, asked, peerWindow, shares = LocalShares(), request = *request] {
        return [this, asked, peerWindow, shares, listing = BuildSharedFolderListing(shares, request)] {
            // An empty listing is not sent: the asker hears nothing, and only the local user may
            // get a notice about refused shares.
            if (listing.empty()) {
                TellRefusedShares(shares);
                return;
            }
            m_pMsgManager->SendTo(asked.get(), peerWindow ? kCommandAnsFolderListing : kCommandAnsPublicShares,
                                  listing.c_str(), nullptr, 0, 0);
        };
    });
}
