/*
 * Takes a sender from a small unseen record to a hidden window and on to a shown one, with a map
 * from peer key to window as the shared state. OpenEndpoint picks a window or a record for a
 * message, and Open is where windows are built and records replayed into them. PopUp and
 * OpenHidden first ask for room, which may hide or close other windows. A record replaced by its
 * window stays in m_retiredUnseen until the next Open, OpenEndpoint or DeleteAll, because one of
 * its own calls may still be running.
 */
#include "app/chat_window_registry.h"

#include "app/chat_log_queue.h"
#include "app/engine_shell_access.h"
#include "app/head_photo_images.h"
#include "app/opacity_windows.h"
#include "chat/chat_dlg.h"
#include "chat/message_body.h"
#include "common/ip_address_text.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
#include "net/buddy_identity.h"
#include "net/buddy_notice.h"
#include "net/buddy_order.h"
#include "net/font_tag.h"
#include "net/host_display_text.h"
#include "net/message_cipher.h"
#include "net/message_commands.h"
#include "net/msg_engine.h"
#include "net/msg_manager.h"
#include "platform/clock.h"
#include "platform/text_encoding.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cstdio>
#include <string>
#include <utility>

namespace {

constexpr int kMessageNoticeLifetimeIndex = 7;

// A message's body as its popup shows it: without the font trailer, its faces and pictures as words.
std::string PopupBody(const BuddyRecord& buddy, const char* data)
{
    // Just a peer with an extension level has a font trailer cut off; for others the whole text is
    // taken as the message.
    const std::string_view body = buddy.extensionLevel != 0 ? TextBeforeFontTag(data) : std::string_view(data);
    return MessageGist(body, kNoticeGistBytes);
}

std::string LowerAscii(std::string_view text)
{
    std::string lower(text);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 0x7F become where char is signed.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// User and host name (ASCII case ignored), address and port: what tells two peers apart.
std::string PeerKey(const HostId& peer)
{
    // User "Ann" on host "PC1" with address 5 and port 2425 gives "ann\npc1\n5:2425". Only the low
    // 16 bits of the port count, so a port field of 67961 (65536 + 2425) gives the same key.
    return LowerAscii(FixedFieldText(peer.userName)) + '\n' + LowerAscii(FixedFieldText(peer.hostName)) +
           '\n' + std::to_string(peer.address) + ':' + std::to_string(peer.port & 0xFFFF);
}

// Matches one-to-one windows only, so a window with several peers is not taken for a buddy's chat.
// An empty identity on either side is no mismatch, but two different non-empty ones keep the peers
// apart even under equal names.
BOOL IsPeerOf(const CChatDlg& chat, const BuddyRecord& buddy)
{
    if (chat.m_peers.size() != 1 || chat.m_peers.front() == nullptr) return FALSE;
    const BuddyRecord& peer = *chat.m_peers.front();
    if (CompareBuddyRecords(&peer, &buddy, 2) != 0) return FALSE;
    return peer.identity[0] == '\0' || buddy.identity[0] == '\0' ||
           FixedFieldText(peer.identity) == FixedFieldText(buddy.identity);
}

}  // namespace

namespace {

// Modes other than kShow and kBringToFront pass both tests, so a window that was only found or
// made hidden keeps its visibility.
void ApplyShowMode(CChatDlg& chat, ChatShowMode show)
{
    if (show == ChatShowMode::kShow) chat.ShowAndActivate(FALSE);
    if (show == ChatShowMode::kBringToFront) chat.ShowAndActivate(TRUE);
}

}  // namespace

// The drop notices take m_context by reference, so it must stay declared before them. The
// callbacks here and below capture this, which holds because the registry can be neither copied
// nor moved.
ChatWindowRegistry::ChatWindowRegistry(const EngineShellAccess& engines, const ChatLogQueue& chatLog,
                                       const HeadImageSet& headImages, OpacityWindows& opacity,
                                       std::function<CMainDlg*()> mainWindow)
    : m_engines(engines),
      m_chatLog(chatLog),
      m_headImages(headImages),
      m_opacity(opacity),
      m_mainWindow(std::move(mainWindow)),
      m_unseenDrops(m_context, kUnseenDropTitle, UnseenDropWords, [this] { return m_engines.LivePanel(); }),
      m_hiddenDrops(m_context, kHiddenChatDropTitle, HiddenChatDropWords, [this] { return m_engines.LivePanel(); })
{
    m_unseen.SetHost({[this](UnseenChat& record, BOOL show) { OpenUnseen(record, show); },
                      [this](const BuddyRecord& buddy, const MsgPacket& packet, const CSettings* settings) {
                          ShowUnseenTip(buddy, packet, settings);
                      },
                      [this] { m_unseenDrops.Count(m_unseen.TakeDrops()); },
                      [this](const BuddyRecord& peer) { return ClassOfSender(peer); }});
}

ChatWindowRegistry::~ChatWindowRegistry()
{
    // Done while the members still exist: each deleted window emits destroyed, and the handler
    // from Register then erases its entry from m_windowMap.
    DeleteAll();
}

const CSettings* ChatWindowRegistry::EngineSettings() const
{
    const MsgEngine* engine = m_engines.RunningEngine();
    return engine != nullptr ? engine->Settings() : nullptr;
}

SourceClass ChatWindowRegistry::ClassOfSender(const BuddyRecord& sender) const
{
    const MsgEngine* engine = m_engines.RunningEngine();
    // With no engine running, a sender gets the class of a stranger.
    return engine != nullptr ? engine->ClassOfSource(sender) : SourceClass::kStranger;
}

CChatDlg* ChatWindowRegistry::Find(const BuddyRecord& buddy, const std::string& key) const
{
    // A hit on the key is not enough: IsPeerOf also compares the identities, which the key leaves
    // out.
    const auto found = m_windowMap.find(key);
    return found != m_windowMap.end() && IsPeerOf(*found->second, buddy) ? found->second : nullptr;
}

void ChatWindowRegistry::Register(CChatDlg* chat)
{
    // The key comes from the first peer, so a window must have its peer before it is registered;
    // Open calls AddPeer first for this reason.
    if (chat == nullptr || chat->m_peers.empty() || chat->m_peers.front() == nullptr) return;
    const std::string key = PeerKey(*chat->m_peers.front());
    m_windows.AddHead(chat);
    m_windowMap[key] = chat;
    // The window keeps its alpha: a capture shows it opaque for a moment and then restores it.
    m_opacity.Register(OpacityKind::kChat, chat, [chat](int alpha) { chat->SetOpacity(alpha); });
    // By the window, not its first key: a moved mark takes the window to its new peer's key.
    QObject::connect(chat, &QObject::destroyed, &m_context,
                     [this, chat] { std::erase_if(m_windowMap, [chat](const auto& entry) { return entry.second == chat; }); });
}

BOOL ChatWindowRegistry::Release(CChatDlg* chat)
{
    // Searched by window and not by key, since the caller has only the window and its peer may
    // have changed.
    const auto held = std::find_if(m_windowMap.begin(), m_windowMap.end(),
                                   [chat](const auto& entry) { return entry.second == chat; });
    if (chat == nullptr || held == m_windowMap.end()) return FALSE;
    // The window leaves the map and the list before its delayed deletion, so DeleteAll cannot
    // delete it a second time. The later destroyed signal erases by window, so a new window for
    // the same peer keeps its entry.
    m_windowMap.erase(held);
    CNodeList::Unlink(chat);
    chat->deleteLater();
    return TRUE;
}

CChatDlg* ChatWindowRegistry::Open(BuddyRecord* buddy, ChatShowMode show, ChatCreateMode create)
{
    if (buddy == nullptr) return nullptr;
    // Frees the record that an earlier open retired. A call still running on that record must
    // therefore not enter the registry again.
    m_retiredUnseen.reset();
    const std::string key = PeerKey(*buddy);
    if (CChatDlg* chat = Find(*buddy, key)) {
        // A pure search leaves the window untouched: title, visibility and peer record stay as
        // they are.
        if (show == ChatShowMode::kFindOnly) return chat;
        chat->setWindowTitle(GbkToQString(ChatWindowTitle(*buddy, EngineSettings())));
        ApplyShowMode(*chat, show);
        // A peer met again under a new record brings its changed data into the window.
        if (chat->m_peers.front() != buddy) chat->UpdatePeerRecord(buddy);
        return chat;
    }
    UnseenChat* unseen = m_unseen.Find(key);
    if (show == ChatShowMode::kFindOnly) {
        // A sender with a record has a window as far as the callers know: it is made hidden now.
        if (create == ChatCreateMode::kNone && unseen == nullptr) return nullptr;
        // kShown turns the search into kShow. Otherwise, as for kNone with an unseen record, it
        // becomes kFindOrCreateHidden, and ApplyShowMode at the end leaves the new window hidden.
        show = create == ChatCreateMode::kShown ? ChatShowMode::kShow : ChatShowMode::kFindOrCreateHidden;
    }
    auto* chat = new CChatDlg();
    chat->CreateWindowHandle();  // its timers and posted messages need it
    chat->AddPeer(buddy);
    if (CBuddyPanelDlg* panel = m_engines.LivePanel()) panel->AttachChatWindow(chat);
    GiveNextNewsLink(*chat);
    RequestPersonalText(*buddy);
    chat->setWindowTitle(GbkToQString(ChatWindowTitle(*buddy, EngineSettings())));
    // Registered before the replay, so that a lookup for this peer made meanwhile finds this
    // window instead of building a second one.
    Register(chat);
    if (unseen != nullptr) {
        unseen->ReplayInto(*chat);
        // The window takes the record's place in the unread queue.
        if (CBuddyPanelDlg* panel = m_engines.LivePanel()) panel->ReplacePendingWindow(unseen, chat);
        // The record leaves the store last, as both the replay and the swap in the unread queue
        // still use it.
        m_retiredUnseen = m_unseen.Release(key);
    }
    // Showing comes last, so the window appears with its title set and the kept messages already
    // in it.
    ApplyShowMode(*chat, show);
    return chat;
}

void ChatWindowRegistry::GiveNextNewsLink(CChatDlg& chat)
{
    const std::size_t count = m_newsLinks.numbers.size();
    // The three lists are read with one index, so unequal lengths mean no link at all.
    if (count == 0 || m_newsLinks.texts.size() != count || m_newsLinks.addresses.size() != count) return;
    // The wrap waits for the next window. After links 0, 1 and 2 the counter rests at 3; a link
    // added meanwhile is taken next, otherwise the round starts again at 0.
    if (m_nextNewsLink >= count) m_nextNewsLink = 0;
    chat.m_dwSideLinkId = m_newsLinks.numbers[m_nextNewsLink];
    chat.m_strSideLinkText = m_newsLinks.texts[m_nextNewsLink];
    chat.m_strSideLinkUrl = m_newsLinks.addresses[m_nextNewsLink];
    ++m_nextNewsLink;
}

void ChatWindowRegistry::RequestPersonalText(BuddyRecord& buddy)
{
    // Peers without an extension level, and those whose text is already present, are not asked.
    if (buddy.extensionLevel == 0 || buddy.personalTextPresent || m_mainWindow() == nullptr) return;
    const MsgEngine* engine = m_engines.RunningEngine();
    if (engine == nullptr || engine->Manager() == nullptr) return;
    engine->Manager()->SendNumber(&buddy, kCommandGetPersonalText, 0, 0, 0);
}

ChatEndpoint* ChatWindowRegistry::OpenEndpoint(BuddyRecord* buddy, ChatShowMode show, ChatCreateMode create)
{
    if (buddy == nullptr) return nullptr;
    m_retiredUnseen.reset();
    const std::string key = PeerKey(*buddy);
    if (CChatDlg* chat = Find(*buddy, key))
        return show == ChatShowMode::kFindOnly ? chat : Open(buddy, show, create);
    // With no window yet, kFindOrCreateHidden makes or finds a record, and kFindOnly with kNone
    // finds one without making it. kFindOnly with kHidden asks for a hidden window within the
    // bound, and what is left gets a real window from Open.
    if (show == ChatShowMode::kFindOrCreateHidden) return m_unseen.FindOrAdd(key, buddy);
    if (show == ChatShowMode::kFindOnly && create == ChatCreateMode::kNone) return m_unseen.Find(key);
    if (show == ChatShowMode::kFindOnly && create == ChatCreateMode::kHidden) return OpenHidden(buddy);
    return Open(buddy, show, create);
}

CChatDlg* ChatWindowRegistry::OpenHidden(BuddyRecord* buddy)
{
    if (buddy == nullptr) return nullptr;
    if (CChatDlg* chat = Find(*buddy, PeerKey(*buddy))) return chat;
    const HiddenChats::Room room = MakeRoomToHide(*buddy);
    // Item 0 means no room. This is settled before Open, so a refusal builds no window and leaves
    // an unseen record in place.
    if (room.item == 0) return nullptr;
    CChatDlg* chat = Open(buddy, ChatShowMode::kFindOrCreateHidden, ChatCreateMode::kNone);
    m_hidden.Keep(room.item, chat);
    return chat;
}

HiddenChats::Room ChatWindowRegistry::MakeRoomToHide(const BuddyRecord& sender, const QWidget* showing)
{
    HiddenChats::Room room = m_hidden.Reserve(sender.address, ClassOfSender(sender));
    for (const QPointer<QWidget>& window : room.givingWay)
        if (auto* chat = dynamic_cast<CChatDlg*>(window.data());
            chat != nullptr && chat != showing && !chat->isVisible())
            CloseHidden(*chat);
    m_hiddenDrops.Count(m_hidden.TakeDrops());
    return room;
}

void ChatWindowRegistry::CloseHidden(CChatDlg& chat)
{
    // The unread queue lets go first, so it keeps no pointer to a window on its way out. Release
    // only schedules the deletion, so the object still exists for DestroyWindow.
    if (CBuddyPanelDlg* panel = m_engines.LivePanel()) panel->DequeuePendingWindow(&chat, FALSE, FALSE);
    if (Release(&chat)) chat.DestroyWindow();
}

bool ChatWindowRegistry::MakeRoomToPopUp(const BuddyRecord& sender, const QWidget* showing)
{
    const PoppedChats::Room room = m_popped.MayPopUp(HostKey(sender), sender.address, ClassOfSender(sender));
    CBuddyPanelDlg* panel = m_engines.LivePanel();
    for (const QPointer<QWidget>& window : room.makingWay) {
        auto* chat = dynamic_cast<CChatDlg*>(window.data());
        if (chat == nullptr || !chat->isVisible() || chat->m_peers.empty() || chat->m_peers.front() == nullptr)
            continue;
        // Hidden first, then given a place among the hidden windows. That place is charged to this
        // window's own peer and not to the new sender; without room the window is closed,
        // otherwise it waits in the unread queue.
        chat->hide();
        const HiddenChats::Room hidden = MakeRoomToHide(*chat->m_peers.front(), showing);
        if (hidden.item == 0) {
            CloseHidden(*chat);
            continue;
        }
        m_hidden.Keep(hidden.item, chat);
        if (panel != nullptr) panel->QueuePendingWindow(static_cast<ChatEndpoint*>(chat), PendingKind::kChat);
    }
    return room.admitted;
}

BOOL ChatWindowRegistry::PopUp(ChatEndpoint& chat, const BuddyRecord& sender)
{
    // For a record the cast gives null, as there is no window to spare yet. The bound is checked
    // before OpenUnseen, so a refused sender keeps just its record.
    if (!MakeRoomToPopUp(sender, dynamic_cast<CChatDlg*>(&chat))) return FALSE;
    // The window shown is the one charged: a record kept for an earlier host of these names (another
    // MAC text since it left the list) makes a window that the sender's names and key no longer find.
    auto* record = dynamic_cast<UnseenChat*>(&chat);
    CChatDlg* window = record != nullptr ? OpenUnseen(*record, FALSE) : dynamic_cast<CChatDlg*>(&chat);
    m_popped.Popped(window, HostKey(sender));
    if (window == nullptr) return FALSE;
    window->ShowAndActivate(FALSE);
    return TRUE;
}

BOOL ChatWindowRegistry::PopUpUnasked(CChatDlg* chat)
{
    CMainDlg* mainWindow = m_mainWindow();
    if (chat == nullptr || mainWindow == nullptr || chat->m_peers.size() != 1 ||
        chat->m_peers.front() == nullptr)
        return FALSE;
    // A window already on screen takes no new place in the bound and is not charged again.
    if (chat->isVisible()) return TRUE;
    const BuddyRecord& sender = *chat->m_peers.front();
    if (!MakeRoomToPopUp(sender, chat)) return FALSE;
    mainWindow->ShowPendingChat(chat);
    m_popped.Popped(chat, HostKey(sender));
    return TRUE;
}

ChatEndpoint* ChatWindowRegistry::OpenForReceive(ChatEndpoint& chat)
{
    auto* record = dynamic_cast<UnseenChat*>(&chat);
    // OpenHidden may retire the record passed in, so the caller must go on with the returned
    // endpoint and not with chat. A real window, or a record that found no room, comes back
    // unchanged.
    CChatDlg* window = record != nullptr ? OpenHidden(record->Peer()) : nullptr;
    return window != nullptr ? window : &chat;
}

CChatDlg* ChatWindowRegistry::OpenUnseen(UnseenChat& record, BOOL show)
{
    // The record's own call runs on: it is freed at the next call into the registry.
    return Open(record.Peer(), show ? ChatShowMode::kShow : ChatShowMode::kFindOrCreateHidden,
                ChatCreateMode::kNone);
}

void ChatWindowRegistry::ShowUnseenTip(const BuddyRecord& buddy, const MsgPacket& packet,
                                       const CSettings* settings)
{
    CBuddyPanelDlg* panel = m_engines.LivePanel();
    if (panel == nullptr || settings == nullptr) return;
    const ReadableMessage message(packet, settings);
    // A packet that cannot be read with these settings gets no tip.
    if (!message.Readable()) return;
    const BOOL multiRecipient = (packet.command & kOptionMultiRecipient) != 0;
    const std::string sign = ClaimSign(buddy, *settings);
    // A sign, if there is one, follows the name in brackets: the name Ann with the sign X reads
    // Ann【X】.
    panel->AddNotice({.title = std::string(FixedFieldText(buddy.displayName)) + (sign.empty() ? "" : "【" + sign + "】"),
                      .text = MessageNoticeText(buddy, PopupBody(buddy, message.Packet().data), multiRecipient),
                      .link = BuddyNoticeLink(buddy),
                      .icon = BuddyNoticeIcon(buddy, m_headImages.Count()),
                      .lifetime = settings->InfoDelayTime[kMessageNoticeLifetimeIndex],
                      .source = buddy});
}

bool ChatWindowRegistry::MayLogReceived(const BuddyRecord& sender, std::size_t bytes)
{
    // While the log is not being saved, messages pass without using up the budget or counting as
    // missed.
    if (!m_chatLog.Saves()) return true;
    const MsgEngine* engine = m_engines.RunningEngine();
    const SourceClass sourceClass =
        engine != nullptr ? engine->ClassOfSource(sender) : SourceClass::kStranger;
    // Per address: one host on many ports is one sender; all hosts claiming one buddy's identity
    // from elsewhere are one sender too.
    const CSettings* settings = engine != nullptr ? engine->Settings() : nullptr;
    const bool claims = sourceClass != SourceClass::kMarked && settings != nullptr &&
                        MemoStandingOf(sender, *settings) == MemoStanding::kClaims;
    // Bit 63 keeps the two kinds of key apart, since a 32-bit address leaves it clear: an identity
    // hash of 5 becomes 0x8000000000000005, while address 5 stays 5.
    const std::uint64_t key =
        claims ? (std::hash<std::string>{}(std::string(FixedFieldText(sender.identity))) | 1ULL << 63)
               : sender.address;
    if (m_receivedLogBudget.Allow(sourceClass, key, bytes, GetTickCount())) return true;
    // A claimant is counted as one whatever its class, so the claim is tested before the marked
    // and listed classes.
    int& missed = claims ? m_unlogged.claimants
                  : sourceClass == SourceClass::kMarked ? m_unlogged.marked
                  : sourceClass == SourceClass::kListed ? m_unlogged.listed
                                                        : m_unlogged.strangers;
    ++missed;
    // This only starts the delayed notice; the figures it shows come from m_unlogged.
    m_unloggedReport.Add(0, 1);
    return false;
}

void ChatWindowRegistry::MoveChat(const HostId& from, const std::string& identity, BuddyRecord* to)
{
    if (to == nullptr) return;
    const auto wasBuddy = [&](const BuddyRecord* peer) {
        return peer != nullptr && HostKey(*peer) == HostKey(from) && FixedFieldText(peer->identity) == identity;
    };
    if (m_windowMap.count(PeerKey(*to)) != 0) return;  // the user talks with the new host already
    // Only a chat the user has open follows: unread messages stay where they came from, so that a reply
    // to them never goes to a host the user has not looked at.
    CChatDlg* chat = nullptr;
    for (const auto& [key, window] : m_windowMap)
        if (window->m_peers.size() == 1 && wasBuddy(window->m_peers.front()) && window->IsShown()) chat = window;
    if (chat == nullptr) return;
    // The old key must be taken before MovePeer changes the peer. Computed afterwards it would be
    // the new key, and the old entry would go on pointing to this window.
    m_windowMap.erase(PeerKey(*chat->m_peers.front()));
    chat->MovePeer(to);
    m_windowMap[PeerKey(*to)] = chat;
    chat->setWindowTitle(GbkToQString(ChatWindowTitle(*to, EngineSettings())));
}

void ChatWindowRegistry::TellUnlogged()
{
    // The tally is emptied as it is read, so messages missed from now on belong to the next
    // notice.
    const UnloggedMessages missed = std::exchange(m_unlogged, UnloggedMessages{});
    if (missed.Total() != 0) TellDropped(m_engines.LivePanel(), "聊天记录过多", UnloggedNoticeText(missed));
}

void ChatWindowRegistry::AddNewsLink(DWORD id, const std::string& caption, const std::string& address)
{
    // The three lists grow together, which keeps the equal lengths that GiveNextNewsLink requires.
    m_newsLinks.numbers.push_back(id);
    m_newsLinks.texts.push_back(caption);
    m_newsLinks.addresses.push_back(address);
}

void ChatWindowRegistry::DeleteAll()
{
    m_retiredUnseen.reset();
    m_unseen.Clear();
    while (ListNode* node = m_windows.GetTail()) {
        // Unlinked before the delete, so the loop moves on to the next tail and the list holds no
        // freed node. The cast relies on the list holding nothing but CChatDlg nodes.
        CNodeList::Unlink(node);
        delete static_cast<CChatDlg*>(node);
    }
}
