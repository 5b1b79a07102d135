/*
 * Decides whether a peer's offer is taken without asking, where it is stored and how much it may
 * bring. Mode gives the setting in force and MakeFolder the target. Fits weighs a whole offer
 * against the budget but holds nothing; Reserve does that for each item, and can still refuse
 * after Fits agreed. A folder's reservation starts empty and grows through the function that
 * EntryAdmission returns.
 */
#include "chat/auto_receive_rule.h"

#include "common/file_helpers.h"
#include "common/ip_address_text.h"
#include "common/path_helpers.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "net/buddy_record.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "transfer/offer_folder.h"
#include "transfer/received_name.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

constexpr std::uint64_t kMegabyte = 1 << 20;
constexpr const char* kUnsafeFileChars = "\\/:*?\"<>|";

// The sender's display name as one component of a folder name.
std::string SenderFolderName(const BuddyRecord& peer)
{
    std::string name(FixedFieldText(peer.displayName));
    for (char& c : name) {
        // strchr also finds the terminating zero of the list, so a zero byte has to be excluded
        // first.
        if (c != 0 && std::strchr(kUnsafeFileChars, c) != nullptr) c = '_';
    }
    return CheckReceivedName(name).name;
}

std::string TimeText(std::int64_t localSeconds, const char* format)
{
    const std::time_t time = static_cast<std::time_t>(localSeconds);
    std::tm parts{};
    // The seconds are already shifted to local time; localtime_r would apply the time zone a
    // second time.
    gmtime_r(&time, &parts);
    char text[32] = {};
    std::strftime(text, sizeof text, format, &parts);
    return text;
}

}  // namespace

// The pointers are kept, not owned, and must outlive their use here. Without settings or peer Mode
// gives 0, and without a budget nothing fits.
void AutoReceiveRule::Attach(const CSettings* settings, const BuddyRecord* peer, AutoReceiveBudget* budget)
{
    m_settings = settings;
    m_peer = peer;
    m_budget = budget;
}

int AutoReceiveRule::Mode() const
{
    if (m_manual || m_settings == nullptr || m_peer == nullptr) return 0;
    const auto group = m_settings->groupNameIndex.find(std::string(FixedFieldText(m_peer->localGroup)));
    if (group != m_settings->groupNameIndex.end()) {
        const long index = std::strtol(group->second.c_str(), nullptr, 10);
        if (index >= 0 && index < static_cast<long>(m_settings->MemberGroups.size())) {
            const int value = m_settings->MemberGroups[index].autoReceive;
            // The tens digit says whether the group overrides the general setting, the units digit
            // is its mode: 12 gives 2 and 10 gives 0, while 2 falls through to AutoRecvFile. An
            // unknown group or an index outside the list falls through as well.
            if (value / 10 != 0) return value % 10;
        }
    }
    return m_settings->AutoRecvFile;
}

std::string AutoReceiveRule::MakeFolder(std::int64_t offerTime, OfferFolder* made) const
{
    if (m_settings == nullptr || m_peer == nullptr) return {};
    std::string base;
    const std::string custom = m_settings->CustomRecvPath;
    // The custom folder counts only if it exists or can be created; otherwise the default below
    // the work folder is used.
    if (m_settings->IsCustomFilePath != 0 && !custom.empty() &&
        (EnsureFolderExists(custom, TRUE) || IsDirectory(custom)))
        base = custom;
    else
        base = JoinPathText(JoinPathText(m_settings->SYSWORKDIR_STR, "tovik"), "AutoRecv Files");
    if (!CreateFolderTree(base)) return {};
    std::vector<std::string> levels;
    // Without AutoRecvPath no levels are added and files land directly in base. The time is
    // written with underscores because Windows allows no colon in file names.
    if (m_settings->AutoRecvPath != 0)
        levels = {SenderFolderName(*m_peer) + "(" + FormatIpAddress(ntohl(m_peer->address)) + ")",
                  TimeText(LocalUnixSeconds(), "%Y-%m-%d") + " " + TimeText(offerTime, "%H_%M_%S")};
    // Stands in when the caller wants no record of the folders made. If they cannot be made, the
    // empty path reports the failure.
    OfferFolder unkept(nullptr);
    if (!(made != nullptr ? *made : unkept).Make(base, levels)) return {};
    std::string path = base;
    for (const std::string& name : levels)
        path = JoinPathText(path, name);
    return path;
}

ReceiveAmount AutoReceiveRule::Limits() const
{
    // Negative settings become 0 before the cast, which would turn -1 into a huge allowance. A
    // setting of 5 MB gives 5242880 bytes. m_settings must not be null here.
    return {static_cast<std::uint64_t>(std::max(m_settings->AutoRecvMaxFiles, 0)),
            static_cast<std::uint64_t>(std::max(m_settings->AutoRecvMaxMB, 0)) * kMegabyte};
}

bool AutoReceiveRule::Fits(DWORD sender, const FileShareRecord& offer) const
{
    if (m_budget == nullptr) return false;
    // What the peer says the offer holds; a folder counts as one file of its announced size.
    std::uint64_t bytes = 0;
    // The sizes are the peer's claims. The sum stops at UINT64_MAX, since a wrapped one would look
    // small and pass the test below.
    for (const auto& file : offer.files)
        bytes = file->size > UINT64_MAX - bytes ? UINT64_MAX : bytes + file->size;
    const ReceiveAmount left = m_budget->Left(sender, Limits());
    // With no byte left even an offer of empty items waits: a folder among them could bring any.
    return offer.files.size() <= left.files && bytes <= left.bytes && left.bytes > 0;
}

std::uint64_t AutoReceiveRule::Reserve(DWORD sender, const SharedFileRecord& file, ReceiveAmount& allowed) const
{
    if (m_budget == nullptr) return 0;
    const ReceiveAmount limits = Limits();
    // A file brings exactly its size. A folder's stream may bring anything: it starts with nothing
    // reserved and takes each file as it comes, bounded by what is left now, so that slow folders hold
    // only what they are writing.
    allowed = {1, file.size};
    // A result of 0 means that nothing was reserved. For a file, allowed is exactly what is being
    // reserved.
    if (ItemKind(file.attributes) != kItemFolder) return m_budget->Reserve(sender, allowed, limits);
    // For a folder, allowed is just what is left at this moment; the reservation made below holds
    // none of it.
    allowed = m_budget->Left(sender, limits);
    if (allowed.files == 0 || allowed.bytes == 0) return 0;
    return m_budget->Reserve(sender, {}, limits);
}

std::function<bool(std::uint64_t size)> AutoReceiveRule::EntryAdmission(std::uint64_t reservation) const
{
    // Budget and limits are captured by value instead of this, so the function works without the
    // rule object, but the budget must outlive it. Later changes to the limits do not reach it.
    AutoReceiveBudget* budget = m_budget;
    const ReceiveAmount limits = Limits();
    return [budget, reservation, limits](std::uint64_t size) { return budget->Grow(reservation, {1, size}, limits); };
}

std::string FreeReceiveName(const std::string& folder, const std::string& name)
{
    if (!PathExists(JoinPathText(folder, name))) return name;
    const std::string title = GetPathTitle(name);
    const std::string extension = GetPathExtension(name);
    // If "report.txt" is taken, "report(1).txt" is tried, then "report(2).txt". Nothing is created
    // here, so the name is free only as of the check.
    for (int n = 1;; ++n) {
        std::string candidate = title + "(" + std::to_string(n) + ")";
        if (!extension.empty()) candidate += "." + extension;
        if (!PathExists(JoinPathText(folder, candidate))) return candidate;
    }
}
