// The sharing host's answers to the share commands of its peers: the share listing (with or without
// the password), the public probe, folder listings and download requests, each checked by the share
// rules (net/share_rules.h) before anything is listed or offered.
#include "common/buddy_groups.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "net/chat_endpoint.h"
#include "net/message_commands.h"
#include "net/msg_engine.h"
#include "net/msg_manager.h"
#include "net/packet_texts.h"
#include "net/share_answers.h"
#include "net/share_listing.h"
#include "net/share_rules.h"
#include "platform/clock.h"

#include <algorithm>

namespace {

constexpr const char* kCannotDownload =
    "[系统自动回复]您目前无法下载对方的共享文件,原因是对方列表中还没有您.如果您处于隐身状态,请先上线."
    "或者给对方发送消息,再下载文件.\r\n";

constexpr const char* kGuessingTitle = "共享密码";
constexpr const char* kGuessingText =
    "一分钟内收到的错误共享密码太多，可能有人在猜测您的共享密码。这一分钟结束前只检查好友和曾输对密码的地址发"
    "来的共享密码。";
constexpr int kGuessingNoticeSeconds = 30;

constexpr const char* kRefusedShareTitle = "共享已停止提供";
constexpr int kRefusedShareNoticeSeconds = 120;

}  // namespace

// Reads the stored pins again at each call and pins the shares that have none yet. The file is
// rewritten only when that changed the text; if writing fails, this call still uses the new pins,
// and the next starts again from what is stored.
std::vector<LocalShare> CMsgEngine::LocalShares()
{
    const std::string stored = ReadSharePins(m_pSettings->xmlPath);
    const std::string pins = PinUnpinnedShares(m_pSettings->FileShareInfo, stored);
    if (pins != stored) WriteSharePins(m_pSettings->xmlPath, pins);
    return ParseLocalShares(m_pSettings->FileShareInfo, pins);
}

void CMsgEngine::TellRefusedShares(const std::vector<LocalShare>& shares)
{
    for (const LocalShare& share : shares) {
        const ShareRefusal refusal = RefusalOf(share);
        if (refusal == ShareRefusal::kNone || refusal == ShareRefusal::kMissing) continue;
        // The key joins the reason's number and the path, as 2 and "/home/ann" give "2/home/ann":
        // a share is told of once for each reason, not again at each request that finds it
        // refused.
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

std::string CMsgEngine::LocalShareListing()
{
    const std::vector<LocalShare> shares = LocalShares();
    TellRefusedShares(shares);
    return BuildShareListing(shares);
}

BOOL CMsgEngine::SharesWithoutPasswordFor(const MsgPacket* packet)
{
    const BuddyRecord* buddy = m_buddyList.GetCount() > 0 ? m_buddyList.FindByAddress(packet) : nullptr;
    const int index = FindBuddyGroup(*m_pSettings, buddy != nullptr ? buddy->localGroup : kMyFriendsGroup);
    return index >= 0 && m_pSettings->MemberGroups[static_cast<std::size_t>(index)].OptionWord(kSharesWithoutPassword);
}

// Requests that make this side list or offer something run through ChargedShareWork, while answers
// to the user's own requests go to OnShareAnswer uncharged. The lambdas may capture locals by
// reference because ChargedShareWork runs them before it returns.
void CMsgEngine::OnShareRequest(const MsgPacket* packet)
{
    if (m_pMsgManager == nullptr || m_pSettings == nullptr || packet == nullptr) return;
    const std::string password = m_pSettings->FileSharePwd;
    const DWORD command = packet->command & kCommandMask;
    switch (command) {
        case kCommandGetShareList:
            ChargedShareWork(*packet, [&] {
                // While a password is set the listing is not even built: the sender gets only the
                // text that asks for it. The temporary string behind c_str() lives until SendTo
                // returns.
                m_pMsgManager->SendTo(packet, kCommandAnsShareList,
                                      password.empty() ? LocalShareListing().c_str() : kShareNeedsPassword, nullptr,
                                      0, 0);
            });
            return;
        case kCommandGetShareListWithPassword:
            ChargedShareWork(*packet, [&] {
                // A password that was not checked gets no answer: the sender was not told it was wrong,
                // and its chat asks again.
                const SharePasswordGuard::Verdict verdict = CheckSharePassword(packet, PacketBodyText(*packet));
                if (verdict == SharePasswordGuard::Verdict::kNotChecked) return;
                m_pMsgManager->SendTo(packet, kCommandAnsShareList,
                                      verdict == SharePasswordGuard::Verdict::kRight ? LocalShareListing().c_str()
                                                                                     : kSharePasswordWrong,
                                      nullptr, 0, 0);
            });
            return;
        case kCommandProbePublicShares:
            // With a password set or nothing shared, a probe is dropped unanswered and uncharged.
            if (!password.empty() || TrimWhiteSpace(m_pSettings->FileShareInfo).empty()) return;
            ChargedShareWork(*packet, [&] {
                m_pMsgManager->SendTo(packet, kCommandAnsPublicShares, LocalShareListing().c_str(), nullptr, 0, 0);
            });
            return;
        case kCommandGetSharedFiles:
        case kCommandGetFolderFiles:
            ChargedShareWork(*packet, [&] { OfferRequestedShares(packet, command == kCommandGetFolderFiles); });
            return;
        case kCommandAnsShareList:
        case kCommandAnsPublicShares:
        case kCommandAnsFolderListing:
            OnShareAnswer(*this, *packet);
            return;
        default:
            return;
    }
}

SharePasswordGuard::Verdict CMsgEngine::CheckSharePassword(const MsgPacket* packet, const std::string& given)
{
    const bool buddy = ClassOfSource(*packet) == SourceClass::kMarked;
    const SharePasswordGuard::Verdict verdict =
        m_sharePasswords.Check(packet->address, given, m_pSettings->FileSharePwd, buddy, GetTickCount());
    // Asked after each check, but true only once for a reached cap, so a run of guesses brings one
    // notice and not one for each packet.
    if (m_sharePasswords.TakeCapReached())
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
    // With the body "abc||pics" the guess is "abc". A body without "||" holds no guess, so nothing
    // is counted, and TakeSharePassword decides whether it may pass.
    if (separator != std::string::npos &&
        CheckSharePassword(packet, body.substr(0, separator)) != SharePasswordGuard::Verdict::kRight)
        return std::nullopt;
    return TakeSharePassword(body, m_pSettings->FileSharePwd, SharesWithoutPasswordFor(packet));
}

// The packet's own body serves unless the datagram being handled is longer than
// kMaxReceivedPacket. Then the text comes from the datagram, but only when address and port match,
// so that a packet from one host does not get the text another host sent.
std::string CMsgEngine::RequestBodyText(const MsgPacket& packet) const
{
    const RecvBuffer* datagram = m_handledDatagram;
    if (datagram == nullptr || datagram->count <= kMaxReceivedPacket || m_pMsgManager == nullptr ||
        datagram->from.sin_addr.s_addr != packet.address || datagram->from.sin_port != packet.port)
        return PacketBodyText(packet);
    return m_pMsgManager->m_peerEncodings.TextAsGbk(DatagramBodyText(*datagram), packet);
}

// Runs the work at once and charges its time to the sender's address; marked hosts are neither
// refused nor charged. The charge comes after the work, when the cost is known, so a request once
// begun is finished, and a sender whose time is spent gets no answer to the next. Work within one
// tick is charged as 1, work from tick 1000 to 1031 as 31.
void CMsgEngine::ChargedShareWork(const MsgPacket& packet, const std::function<void()>& work)
{
    const bool marked = ClassOfSource(packet) == SourceClass::kMarked;
    const DWORD started = GetTickCount();
    if (!marked && m_shareWork.Spent(packet.address, started)) return;
    work();
    // A request costs a millisecond at least, so that a flood of cheap ones is bounded too.
    if (!marked) m_shareWork.Charge(packet.address, started, static_cast<int>(std::max<DWORD>(GetTickCount() - started, 1)));
}

void CMsgEngine::OfferRequestedShares(const MsgPacket* packet, BOOL folderItems)
{
    // The password is checked before anything is made for the request: a wrong one spends no window.
    const std::optional<std::string> request =
        TakeGuardedSharePassword(packet, std::string(TrimRightWhiteSpace(RequestBodyText(*packet))));
    if (!request) return;
    // The dispatcher has added a sender missing from the host list.
    BuddyRecord* buddy = m_buddyList.GetCount() > 0 ? m_buddyList.FindByAddress(packet) : nullptr;
    // The offer is resent by the window's own timer. A peer without a window gets a hidden one, but
    // only a few new ones a minute in all, so that a flood of requests cannot make windows without end.
    ChatEndpoint* chat =
        buddy != nullptr ? Port().OpenChatWindow(buddy, ChatShowMode::kFindOnly, ChatCreateMode::kNone) : nullptr;
    // A chat without a window counts as none, since the window's timer resends the offer. Allow is
    // asked only when a new window is needed, so offers through open windows do not use up the few
    // new ones.
    if (buddy != nullptr && (chat == nullptr || chat->EndpointWindow() == nullptr))
        chat = m_shareOfferWindows.Allow(0, GetTickCount())
                   ? Port().OpenChatWindow(buddy, ChatShowMode::kFindOnly, ChatCreateMode::kHidden)
                   : nullptr;
    // Reached for a sender not in the list, when no more new windows are allowed, or when opening
    // one failed; each gets the same text.
    if (chat == nullptr) {
        m_pMsgManager->SendToAddr(packet->address, packet->port, kCommandSendMsg, kCannotDownload, nullptr, 0, 0);
        return;
    }
    const std::vector<LocalShare> shares = LocalShares();
    RequestedShareOffer offer;
    offer.items = folderItems ? ResolveRequestedFolderItems(shares, *request)
                              : ResolveRequestedShares(shares, *request);
    // Told only when nothing at all can be offered; if some of the items resolve, the offer goes
    // out without a notice.
    if (offer.items.empty()) TellRefusedShares(shares);
    offer.askerAddress = packet->address;
    offer.askerClass = ClassOfSource(*packet);
    chat->OfferRequestedFiles(offer);
}

// peerWindow picks the command of the answer, and with it the window that shows it at the asker:
// kCommandAnsFolderListing goes to the share window of this peer, kCommandAnsPublicShares to the
// public shares window.
void CMsgEngine::ReplyFolderListing(const MsgPacket* packet, const std::string& body, BOOL peerWindow)
{
    if (packet == nullptr || m_pSettings == nullptr || m_pMsgManager == nullptr) return;
    // The password check runs inside the charged work, so a wrong guess uses up the sender's share
    // time as well.
    ChargedShareWork(*packet, [&] {
        const std::optional<std::string> request = TakeGuardedSharePassword(packet, body);
        if (!request) return;
        const std::vector<LocalShare> shares = LocalShares();
        const std::string listing = BuildSharedFolderListing(shares, *request);
        // An empty listing is not sent: the asker hears nothing, and the user is told of refused
        // shares, which may be the reason.
        if (listing.empty()) {
            TellRefusedShares(shares);
            return;
        }
        m_pMsgManager->SendTo(packet, peerWindow ? kCommandAnsFolderListing : kCommandAnsPublicShares,
                              listing.c_str(), nullptr, 0, 0);
    });
}
