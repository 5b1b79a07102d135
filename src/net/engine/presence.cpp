// Presence: announcing the user, answering entries after a delay, exit, and the small requests that
// every IPMSG client answers.
#include "common/date_time_text.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "net/buddy_identity.h"
#include "net/engine/host_list_peers.h"
#include "net/engine/msg_engine_class.h"
#include "net/engine/presence_texts.h"
#include "net/engine/remote_negotiation.h"
#include "net/engine_timers.h"
#include "net/message_commands.h"
#include "net/msg_manager.h"
#include "net/node_list.h"
#include "net/packet_texts.h"
#include "platform/clock.h"
#include "platform/text_encoding.h"

#include <cstring>
#include <string>

namespace {

// An exit that plain clients act on, while FilterPacket in this program drops it because of the
// option.
constexpr DWORD kExitForPlainClients = kOptionPlainClientsOnly | kCommandBrExit;

constexpr DWORD kBroadcastAddress = 0xFFFFFFFF;
constexpr UINT kSecondEntryDelayMs = 5000;
constexpr UINT kExitRepeatDelayMs = 100;

constexpr std::size_t kVisibilityNameRoom = 49;
constexpr const char* kVisibilityListSeparator = "@##~@";

// The first 49 bytes of a name, without a double-byte character cut in two.
std::string CutVisibilityName(std::string name)
{
    if (name.size() <= kVisibilityNameRoom) return name;
    std::size_t end = 0;
    // Steps over whole characters. After 48 single-byte characters a double-byte one would end at
    // 50, beyond 49, so the cut falls at 48.
    while (end < kVisibilityNameRoom) {
        const std::size_t step = IsGbkLeadByte(static_cast<unsigned char>(name[end])) ? 2 : 1;
        if (end + step > kVisibilityNameRoom) break;
        end += step;
    }
    name.resize(end);
    return name;
}

}  // namespace

// Announces the user, at most once per list period. With list fetching on it asks for a host list
// instead of sending the entry, and starts a timer for the offers.
void CMsgEngine::BroadcastEntry()
{
    if (m_pSettings == nullptr) return;
    const DWORD now = GetLocalUnixTime();
    // The setting is in milliseconds, the clock in seconds. With 3000 and a last broadcast at
    // second 100, calls at 101 and 102 are ignored and one at 103 goes out.
    if (now < m_dwLastBroadcastTime + static_cast<DWORD>(m_pSettings->LISTGETMSEC_STR / 1000)) return;
    m_dwLastBroadcastTime = now;
    m_hostListPeers->CloseRequests();
    if (m_pSettings->LISTGET_STR != 0) {
        // If the timer cannot be set, m_nListTimer keeps its value and the request is broadcast
        // all the same.
        if (SetTimer(kListOfferTimer, static_cast<UINT>(m_pSettings->LISTGETMSEC_STR)) != 0)
            m_nListTimer = kListOfferTimer;
        BroadcastCommand(kCommandBrIsGetList2);
    } else {
        BroadcastCommand(kCommandBrEntry);
    }
}

// Sends a command to the broadcast address, the configured nodes and the dial-up hosts, then
// whatever must follow it. It calls itself with kExitForPlainClients; that value equals none of
// the commands tested below, so it counts as no announcement and the recursion ends after one
// level.
void CMsgEngine::BroadcastCommand(DWORD command)
{
    if (m_pSettings == nullptr || m_pMsgManager == nullptr) return;
    CSettings& settings = *m_pSettings;
    const DWORD port = m_pMsgManager->m_port;

    for (BroadcastNode& node : settings.broadcastNodes) {
        // With this bit set the node's name is resolved anew on each broadcast and the result is
        // kept in the settings, so a changed address is picked up.
        if ((settings.RESOLVEOPT_STR & 0x1) != 0) node.address = ResolveHostAddress(node.text.c_str());
        SendPresenceToAddr(node.address, port, kCommandNoOperation);
    }
    SendPresenceToAddr(kBroadcastAddress, port, kCommandNoOperation);
    WaitWithMessages(static_cast<UINT>(settings.DELAYTIME_STR));

    // The option bits are added here because the broadcast bypasses SendPresenceTo. Adding them
    // again there for the nodes and dial-up hosts changes nothing, since they are combined with
    // OR.
    const DWORD announced = command | GetOwnOptionBits();
    m_pMsgManager->SendToAddr(kBroadcastAddress, port, announced, GetOwnNickname(), settings.GROUPNAMESTR_STR,
                              0, 0);
    for (const BroadcastNode& node : settings.broadcastNodes)
        SendPresenceToAddr(node.address, port, announced);
    for (const DialUpHost& host : settings.dialUpHosts)
        SendPresenceToAddr(host.address, host.port, announced);

    if (command == kCommandBrEntry) SetTimer(kSecondEntryTimer, kSecondEntryDelayMs);
    // A real exit stops here: it needs neither the extra exit for plain clients nor a visibility
    // list, which would show the user again.
    if (command == kCommandBrExit) return;

    const BOOL announcing = command == kCommandBrEntry || command == kCommandBrAbsence;
    if ((settings.StatusValue & kStatusInvisible) == 0) {
        // Plain IPMSG clients must not see this program's own kind twice.
        if (settings.IPMsgCompatible == 0 && announcing) BroadcastCommand(kExitForPlainClients);
        return;
    }
    // An invisible user disappears from plain clients whatever the compatibility setting says.
    if (announcing) BroadcastCommand(kExitForPlainClients);
    const std::string list = BuildVisibilityListBody(settings, m_pMsgManager->m_hostName);
    // An empty list means that no group keeps the user visible, so nothing is sent.
    if (list.empty()) return;
    m_pMsgManager->SendToAddr(kBroadcastAddress, port, kCommandVisibilityList, list.c_str(), nullptr, 0, 0);
    // SendToAddr is called directly here, without the zero-address test of SendPresenceToAddr, so
    // nodes that did not resolve are skipped by hand.
    for (const BroadcastNode& node : settings.broadcastNodes)
        if (node.address != 0)
            m_pMsgManager->SendToAddr(node.address, port, kCommandVisibilityList, list.c_str(), nullptr, 0,
                                      0);
    for (const DialUpHost& host : settings.dialUpHosts)
        if (host.address != 0)
            m_pMsgManager->SendToAddr(host.address, host.port, kCommandVisibilityList, list.c_str(), nullptr,
                                      0, 0);
}

// The exit is sent twice because a datagram can get lost. Sending is stopped only after the second
// one, or the repeat would not go out.
void CMsgEngine::BroadcastExit()
{
    BroadcastCommand(kCommandBrExit);
    WaitWithMessages(kExitRepeatDelayMs);
    BroadcastCommand(kCommandBrExit);
    if (m_pMsgManager != nullptr) m_pMsgManager->StopSendingAfterExit();
}

void CMsgEngine::SendPresenceTo(const HostId* to, DWORD command)
{
    if (to == nullptr || m_pMsgManager == nullptr) return;
    // A no-operation packet goes bare, without option bits, nickname or group.
    if (command == kCommandNoOperation) {
        m_pMsgManager->SendTo(to, kCommandNoOperation, nullptr, nullptr, 0, 0);
        return;
    }
    DWORD announced = command | GetOwnOptionBits();
    if (m_pSettings != nullptr && m_pSettings->DIALUPCHECK_STR != 0) announced |= kOptionDialUp;
    m_pMsgManager->SendTo(to, announced, GetOwnNickname(),
                          m_pSettings != nullptr ? m_pSettings->GROUPNAMESTR_STR : "", 0, 0);
}

// Address 0 stands for a host that did not resolve and is skipped.
void CMsgEngine::SendPresenceToAddr(DWORD address, DWORD port, DWORD command)
{
    if (address == 0) return;
    HostId to;
    to.address = address;
    to.port = port;
    SendPresenceTo(&to, command);
}

// Makes sure a timer is running for the pending answers. FALSE means that none could be started
// and the caller has to answer at once.
BOOL CMsgEngine::ScheduleAnswerEntry(AddressNode* node)
{
    if (m_bAnswerTimer) return TRUE;  // the node waits for the running timer
    const DWORD local = m_pMsgManager != nullptr ? m_pMsgManager->m_localAddress : 0;
    const int random = static_cast<int>(m_answerDelayRandom());
    // The delay is worked out from the node that starts the timer; nodes queued while it runs
    // share it, however near or far they are.
    const UINT delay = EntryAnswerDelay(m_buddyList.GetCount(), node->address, local, random);
    if (SetTimer(kEntryAnswerTimer, delay) == 0) return FALSE;
    m_bAnswerTimer = 1;
    return TRUE;
}

// Empties the pending list, answering each host and returning its node to the free list for later
// entries.
void CMsgEngine::SendDelayedAnswers()
{
    if (m_pNodePool == nullptr) return;
    while (AddressNode* node = m_pNodePool->Take(CNodePool::kPendingList)) {
        SendPresenceToAddr(node->address, node->port, kCommandAnsEntry);
        m_pNodePool->Put(CNodePool::kFreeList, node);
    }
}

void CMsgEngine::AddOrUpdateSender(const MsgPacket* packet)
{
    char macText[16] = {};
    // Copies at most 15 bytes into a zeroed buffer, so the text is terminated even when the
    // packet's field is full.
    std::memcpy(macText, packet->macText, sizeof macText - 1);
    const std::string nickname = PacketBodyText(*packet);
    const std::string group = PacketExtensionText(*packet);
    AddOrUpdateBuddy(packet, packet->command, nickname.c_str(), group.c_str(), packet->extensionLevel,
                     packet->headIcon, packet->status, macText, packet->headPictureLength,
                     packet->personalPictureLength, packet->version);
}

// Queues the answer so that many hosts do not reply to one entry at the same moment. When the pool
// has no free node, or no timer can be set, the answer is sent immediately.
void CMsgEngine::OnBrEntry(const MsgPacket* packet)
{
    AddressNode* node = m_pNodePool != nullptr ? m_pNodePool->Take(CNodePool::kFreeList) : nullptr;
    if (node != nullptr) {
        node->address = packet->address;
        node->port = packet->port;
        m_pNodePool->Put(CNodePool::kPendingList, node);
        if (!ScheduleAnswerEntry(node)) {
            m_pNodePool->Put(CNodePool::kFreeList, node);
            node = nullptr;
        }
    }
    if (node == nullptr) SendPresenceTo(packet, kCommandAnsEntry);
    // The sender is added after the delay was chosen, so the newcomer is not yet counted: with 49
    // buddies listed, the fiftieth is still timed as in a small network.
    AddOrUpdateSender(packet);
}

void CMsgEngine::OnBrExit(const MsgPacket* packet)
{
    // Transfers and remote sessions are told of the exit first, even if the buddy then stays
    // listed because its place is being checked.
    Transfers().OnHostExit(packet);
    m_remote->OnPeerLeft(*packet);
    // An exit from where a mark holds may be forged: the place is asked before the buddy counts as gone.
    const BuddyRecord* leaving = m_buddyList.FindByAddress(packet);
    if (leaving != nullptr && m_pSettings != nullptr && MemoStandingOf(*leaving, *m_pSettings) == MemoStanding::kHolds &&
        CheckPlaceAfterExit(*leaving))
        return;
    DeleteBuddyByAddress(packet);
}

void CMsgEngine::OnAnsEntry(const MsgPacket* packet)
{
    AddOrUpdateSender(packet);
}

void CMsgEngine::OnSendMsg(const MsgPacket* packet)
{
    const DWORD command = packet->command;
    // An offer from a name the host list does not know at that address makes a sender, a held offer
    // and maybe a window: one address gets only a few of them a period, and no receipt beyond.
    if ((command & IPMSG_FILEATTACHOPT) != 0 && FindSender(packet) == nullptr &&
        !m_newSenderOffers.Allow(packet->address, GetTickCount()))
        return;
    // Broadcast messages and automatic replies get no reply. The absence reply below carries
    // kOptionAutoReturn, so two absent users cannot keep answering each other.
    const bool answered = (command & (kOptionBroadcast | kOptionAutoReturn)) == 0;
    if (answered && m_pMsgManager != nullptr) {
        if (m_pSettings != nullptr && m_pSettings->ABSENCECHECK_STR > 0 && m_pSettings->AutoReply != 0 &&
            (command & kOptionAutomatic) == 0)
            m_pMsgManager->SendTo(packet, (kCommandSendMsg | kOptionAutoReturn),
                                  m_pSettings->StrReply.c_str(), nullptr, 0, 0);
        const BOOL invisible = m_pSettings != nullptr && (m_pSettings->StatusValue & kStatusInvisible) != 0;
        // A sender that is not listed is sent an entry, so that both sides come to know each
        // other. An invisible user does not reveal itself this way, and the sender can decline
        // with kOptionNoAddList.
        if ((command & kOptionNoAddList) == 0 && m_buddyList.FindByAddress(packet) == nullptr && !invisible)
            SendPresenceTo(packet, kCommandBrEntry);
    }
    // The receipt says the message was taken: one that found no room gets none, and its sender sees
    // that it failed.
    const int delivery = OnRecvMessage(packet);
    if (answered && (command & kOptionSendCheck) != 0 && m_pMsgManager != nullptr &&
        delivery != static_cast<int>(ChatDelivery::kRefused))
        m_pMsgManager->SendNumber(packet, kCommandRecvMsg, packet->packetNumber, 0, 0);
}

void CMsgEngine::OnGetInfo(const MsgPacket* packet)
{
    if (m_pMsgManager != nullptr)
        m_pMsgManager->SendTo(packet, kCommandSendInfo, kHostInfoAnswer, nullptr, 0, 0);
}

void CMsgEngine::OnGetAbsenceInfo(const MsgPacket* packet)
{
    if (m_pMsgManager == nullptr || m_pSettings == nullptr) return;
    const std::string answer = AbsenceInfoAnswer(*m_pSettings);
    m_pMsgManager->SendTo(packet, kCommandSendAbsenceInfo, answer.c_str(), nullptr, 0, 0);
}

// Offers this host's list to a host that asks for one, and confirms only if the offer was
// accepted.
void CMsgEngine::OnBrIsGetList(const MsgPacket* packet)
{
    if (m_pSettings == nullptr || m_pMsgManager == nullptr) return;
    const DWORD now = GetLocalUnixTime();
    // A host that has just announced itself does not offer its list yet. The comparison includes
    // equality: with a last broadcast at second 100 and a period of 3, second 103 is still refused
    // and 104 passes.
    if (m_dwLastBroadcastTime + static_cast<DWORD>(m_pSettings->LISTGETMSEC_STR / 1000) >= now) return;
    // A host that fetches lists itself leaves the first request to others and reacts only to a
    // repeated one.
    if (m_pSettings->LISTGET_STR != 0 && (packet->command & kOptionRetry) == 0) return;
    if (m_hostListPeers->Offer(*packet, now)) m_pMsgManager->SendTo(packet, kCommandOkGetList, nullptr, nullptr, 0, 0);
}

void CMsgEngine::OnVisibilityList(const MsgPacket* packet)
{
    // An invisible user shows itself to the identities on its list; the local user's own list is not news.
    if (packet == nullptr || m_pMsgManager == nullptr || packet->address == m_pMsgManager->m_localAddress) return;
    const std::string body = PacketBodyText(*packet);
    // The body holds nickname, group and identities in the order BuildVisibilityListBody writes
    // them. The two names are cut to length; the list is searched whole.
    const std::string nickname = CutVisibilityName(GetDelimitedText(body, kVisibilityListSeparator, 0, 1));
    const std::string group = CutVisibilityName(GetDelimitedText(body, kVisibilityListSeparator, 1, 2));
    const std::string list = GetDelimitedText(body, kVisibilityListSeparator, 2, -1);
    // An empty own identity has to be refused first, because a search for an empty string succeeds
    // in any list.
    if (m_pMsgManager->m_macText[0] == 0 || list.find(m_pMsgManager->m_macText) == std::string::npos) return;
    char macText[16] = {};
    std::memcpy(macText, packet->macText, sizeof macText - 1);
    AddOrUpdateBuddy(packet, packet->command, nickname.c_str(), group.c_str(), packet->extensionLevel,
                     packet->headIcon, packet->status, macText, packet->headPictureLength,
                     packet->personalPictureLength, packet->version);
}
