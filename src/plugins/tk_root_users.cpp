// The root's methods on the known users and on the main window: snapshots, sends, the picker, chat
// windows, the refresh and this host's identity.
#include "common/ip_address_text.h"
#include "common/path_helpers.h"
#include "common/string_helpers.h"
#include "net/buddy_notice.h"
#include "net/buddy_record.h"
#include "platform/com_ptr.h"
#include "platform/com_text.h"
#include "platform/file_system.h"
#include "plugins/root_host.h"
#include "plugins/tk_root.h"

#include <arpa/inet.h>

#include <algorithm>

namespace {

// Longer paths were never offered with a message.
constexpr size_t kMaxOfferedPathLength = 260;

// The record keeps its address in network order, so ntohl turns it round before it is formatted.
// FindUser compares this same text with what a plug-in passes in.
std::string DottedAddress(const BuddyRecord& buddy)
{
    return FormatIpAddress(ntohl(buddy.address));
}

// The BSTR is a temporary that is freed at the end of the statement, so it serves the setter only
// for the length of the call.
void SetText(ITKBuddy& snapshot, HRESULT (ITKBuddy::*setter)(BSTR), std::string_view text)
{
    (snapshot.*setter)(ScopedBstr(text));
}

// Fills a fresh COM object from the record and hands it out as IDispatch. CollectUsers and GetUser
// both build their results here, so a field added here reaches every list as well as the single
// lookup.
HRESULT MakeSnapshot(const BuddyRecord& buddy, int iconCount, IDispatch** made)
{
    ComPtr<ITKBuddy> snapshot;
    if (FAILED(CoCreateInstance(CLSID_TKBuddy, nullptr, CLSCTX_ALL, IID_ITKBuddy, snapshot.OutVoid())) || !snapshot)
        return E_FAIL;
    ITKBuddy& fill = *snapshot.Get();
    SetText(fill, &ITKBuddy::SetMemoName, FixedFieldText(buddy.displayName));
    SetText(fill, &ITKBuddy::SetUserName, FixedFieldText(buddy.announcedNickname));
    SetText(fill, &ITKBuddy::SetMemoGroup, FixedFieldText(buddy.localGroup));
    SetText(fill, &ITKBuddy::SetGroup, FixedFieldText(buddy.peerGroup));
    SetText(fill, &ITKBuddy::SetHostName, FixedFieldText(buddy.hostName));
    SetText(fill, &ITKBuddy::SetLoginName, FixedFieldText(buddy.userName));
    SetText(fill, &ITKBuddy::SetMAC, FixedFieldText(buddy.identity));
    fill.SetPort(static_cast<std::int32_t>(buddy.port));
    // The number goes out as the record stores it, in network order, while SetIP gets the readable
    // text. The cast keeps the 32 bits but not the sign: on a little-endian host an address whose
    // last byte is 200 comes out negative.
    fill.SetIPNumber(static_cast<std::int32_t>(buddy.address));
    SetText(fill, &ITKBuddy::SetVersion, FixedFieldText(buddy.version));
    SetText(fill, &ITKBuddy::SetIP, DottedAddress(buddy));
    SetText(fill, &ITKBuddy::SetPersonalText, FixedFieldText(buddy.personalText));
    fill.SetIcon(VARIANT_TRUE, BuddyNoticeIcon(buddy, iconCount));
    // QueryInterface gives the caller a reference of its own; the one held by the local pointer is
    // released on return.
    return snapshot->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(made));
}

// The files a plug-in asked to send that can be offered: existing, of a path short enough, each once.
std::vector<std::string> OfferableFiles(const std::string& list)
{
    std::vector<std::string> files;
    for (const std::string& path : SplitString(list, "|", true, false)) {
        FileFindData found;
        // The size is counted in GBK bytes: a path of 259 bytes passes, one of 260 is skipped.
        // Skipped paths are left out without an error.
        if (path.size() >= kMaxOfferedPathLength || !ReadFileInfo(path, found)) continue;
        // Keeps the first appearance and the given order, so "a|b|a" yields a, b. The comparison
        // is byte for byte: two spellings of one path count as two files.
        if (std::find(files.begin(), files.end(), path) == files.end()) files.push_back(path);
    }
    return files;
}

}  // namespace

// Gives the first record whose formatted address equals the text, so the text must be spelled
// exactly as FormatIpAddress spells it. The host is used without a test: callers check m_host
// first. The pointer refers to the host's own record and is not the caller's to free.
BuddyRecord* CTKRoot::FindUser(const std::string& dottedAddress) const
{
    for (BuddyRecord* buddy : m_host->KnownUsers()) {
        if (buddy != nullptr && DottedAddress(*buddy) == dottedAddress) return buddy;
    }
    return nullptr;
}

// The shared body of GetUsers and GetUsersOfGroup. When no user is wanted the caller still gets a
// collection, an empty one; the out pointer is written only at the very end, so a snapshot that
// fails halfway discards the whole list.
HRESULT CTKRoot::CollectUsers(const std::function<bool(const BuddyRecord&)>& wanted, IDispatch** users)
{
    if (users == nullptr) return E_INVALIDARG;
    if (m_host == nullptr) return S_FALSE;
    ComPtr<ITKBuddyCollection> collection;
    if (FAILED(CoCreateInstance(CLSID_TKBuddyCollection, nullptr, CLSCTX_ALL, IID_ITKBuddyCollection,
                                collection.OutVoid())) ||
        !collection)
        return E_FAIL;
    // Read once, so that all snapshots of one list choose their icons by the same count.
    const int iconCount = m_host->HeadIconCount();
    for (BuddyRecord* buddy : m_host->KnownUsers()) {
        if (buddy == nullptr || !wanted(*buddy)) continue;
        ComPtr<IDispatch> snapshot;
        if (FAILED(MakeSnapshot(*buddy, iconCount, snapshot.Out()))) return E_FAIL;
        // The local pointer gives up its reference at the end of each round; from then on the
        // snapshot lives by the collection's.
        collection->Add(snapshot.Get());
    }
    // The pointer stored is the ITKBuddyCollection one, though the parameter is typed as
    // IDispatch.
    return collection->QueryInterface(IID_ITKBuddyCollection, reinterpret_cast<void**>(users));
}

HRESULT CTKRoot::GetUsers(IDispatch** users)
{
    return CollectUsers([](const BuddyRecord&) { return true; }, users);
}

HRESULT CTKRoot::GetUsersOfGroup(BSTR group, VARIANT_BOOL ownGroup, IDispatch** users)
{
    // Copied into a string of its own, because the converted text is gone after this statement
    // while the filter below reads it for each user.
    const std::string wanted(TrimRightWhiteSpace(BstrToGbk(group)));
    return CollectUsers(
        [&wanted, ownGroup](const BuddyRecord& buddy) {
            // VARIANT_FALSE compares the group this host files the user under, any other value the
            // group the peer announced. Trailing white space is ignored on both sides, so "Team "
            // finds "Team", and a blank group finds the users whose field is blank.
            const std::string_view filed =
                ownGroup == VARIANT_FALSE ? FixedFieldText(buddy.localGroup) : FixedFieldText(buddy.peerGroup);
            return TrimRightWhiteSpace(filed) == wanted;
        },
        users);
}

// Clears the out pointer before looking, so an unknown address gives S_FALSE with null.
HRESULT CTKRoot::GetUser(BSTR ip, IDispatch** user)
{
    if (user == nullptr) return E_INVALIDARG;
    *user = nullptr;
    if (m_host == nullptr) return S_FALSE;
    const BuddyRecord* buddy = FindUser(BstrToGbk(ip));
    if (buddy == nullptr) return S_FALSE;
    ComPtr<IDispatch> snapshot;
    if (FAILED(MakeSnapshot(*buddy, m_host->HeadIconCount(), snapshot.Out()))) return E_FAIL;
    return snapshot->QueryInterface(IID_ITKBuddy, reinterpret_cast<void**>(user));
}

HRESULT CTKRoot::GetDataPath(BSTR* path)
{
    if (path == nullptr) return E_INVALIDARG;
    std::string folder;
    // On S_FALSE the caller's pointer is left as it was.
    if (m_host == nullptr || !m_host->DataFolder(&folder)) return S_FALSE;
    *path = GbkToBstr(JoinPathText(folder, "tovik"));
    return S_OK;
}

HRESULT CTKRoot::SendMsg(BSTR addresses, BSTR text, BSTR files)
{
    const std::vector<std::string> targets = SplitString(BstrToGbk(addresses), "|", true, false);
    const std::vector<std::string> offered = OfferableFiles(BstrToGbk(files));
    const std::string message = BstrToGbk(text);
    // Text alone or files alone are enough to send. The files are judged after filtering, so an
    // empty text with only unusable paths sends nothing.
    if ((message.empty() && offered.empty()) || targets.empty() || m_host == nullptr) return S_FALSE;
    std::vector<BuddyRecord*> recipients;
    const std::vector<BuddyRecord*> known = m_host->KnownUsers();
    for (const std::string& target : targets) {
        const DWORD address = ParseIpAddress(target.c_str());
        for (BuddyRecord* buddy : known) {
            // Both sides are in host order here. Zero is never matched, and unlike FindUser this
            // goes through the whole list, so several records sharing an address all receive the
            // message.
            if (buddy != nullptr && address != 0 && ntohl(buddy->address) == address) recipients.push_back(buddy);
        }
    }
    // Addresses that nobody listed has (or no longer has): nothing is sent, and the caller is told so.
    if (recipients.empty()) return S_FALSE;
    // The last argument counts the addresses asked for, not the users found: two addresses of
    // which one is known still pass true.
    return m_host->SendPluginMessage(recipients, message, offered, targets.size() > 1) ? S_OK : S_FALSE;
}

HRESULT CTKRoot::SelectUsers(BSTR title, BSTR preset, BSTR group, std::int32_t count, VARIANT_BOOL extendedOnly,
                             BSTR* result)
{
    if (result == nullptr) return E_INVALIDARG;
    std::string picked;
    // Only VARIANT_TRUE itself (-1) sets the extended flag; a plain 1 reads as false. Whatever the
    // host answers other than S_OK becomes S_FALSE with an empty text.
    const HRESULT hr = m_host == nullptr ? S_FALSE
                                         : m_host->SelectUsers(BstrToGbk(title), BstrToGbk(preset), BstrToGbk(group),
                                                               count, extendedOnly == VARIANT_TRUE, &picked);
    *result = GbkToBstr(hr == S_OK ? picked : std::string());
    return hr == S_OK ? S_OK : S_FALSE;
}

HRESULT CTKRoot::OpenChat(BSTR ip)
{
    if (m_host == nullptr) return S_FALSE;
    BuddyRecord* buddy = FindUser(BstrToGbk(ip));
    return buddy != nullptr && m_host->OpenChat(buddy) ? S_OK : S_FALSE;
}

// S_OK means that the refresh was asked for; it carries no outcome.
HRESULT CTKRoot::RefreshUsers()
{
    if (m_host == nullptr) return S_FALSE;
    m_host->RefreshUsers();
    return S_OK;
}

// Without a host the window is 0 and the result is still S_OK, so callers have to test the window.
HRESULT CTKRoot::GetMainWnd(std::uintptr_t* window)
{
    if (window == nullptr) return E_INVALIDARG;
    *window = m_host != nullptr ? m_host->MainWindow() : 0;
    return S_OK;
}

// All five pointers are required, and none is written unless the host gives its identity. As an
// example of the port's swapped bytes, 2425 (0x0979) is returned as 30985 (0x7909).
HRESULT CTKRoot::GetMyInfo(BSTR* name, BSTR* host, BSTR* ip, BSTR* mac, std::int32_t* port)
{
    if (name == nullptr || host == nullptr || ip == nullptr || mac == nullptr || port == nullptr) return E_INVALIDARG;
    OwnHostInfo own;
    if (m_host == nullptr || !m_host->Identity(&own)) return S_FALSE;
    // A nickname of nothing but white space counts as empty, and the login name takes its place.
    const std::string_view nickname = TrimRightWhiteSpace(own.nickname);
    *name = GbkToBstr(nickname.empty() ? std::string_view(own.loginName) : nickname);
    *host = GbkToBstr(own.hostName);
    *ip = GbkToBstr(own.dottedAddress);
    *mac = GbkToBstr(own.mac);
    // The port as the network manager stores it: its two bytes swapped, which is also how the data
    // channel names it.
    *port = static_cast<std::int32_t>(((own.port & 0xFF) << 8) | (own.port >> 8));
    return S_OK;
}
