#pragma once
// The automatic receive of one peer's offers: whether it is on (the peer's group may say otherwise than
// the settings, and a receive the user started by hand turns it off until it ends), the folder it
// fills, and what the run's budget still lets the peer's offers write. Naming too: an automatic
// receive never overwrites, an existing name gets a free one.
#include "platform/win_types.h"
#include "transfer/attached_file_list.h"
#include "transfer/auto_receive_budget.h"

#include <cstdint>
#include <functional>
#include <string>

class CSettings;
class OfferFolder;
struct BuddyRecord;

// Why an offer waits for the user: it is over what the automatic receive may still write.
inline constexpr const char* kOverAutoReceiveLimits = "对方发来的文件超出了自动接收的数量或大小限制，请手动接收。";

class AutoReceiveRule {
public:
    void Attach(const CSettings* settings, const BuddyRecord* peer, AutoReceiveBudget* budget);
    // The user is receiving by hand: nothing is automatic until that receive is over.
    void SetManual(bool manual) { m_manual = manual; }
    bool Manual() const { return m_manual; }

    // The automatic mode for the peer (0: off).
    int Mode() const;
    // The folder the automatic receive fills for an offer that arrived at offerTime, created when
    // missing; empty when it cannot be formed (errno ENOSPC: a folder would eat into the disk's reserve).
    // No offered name takes part in it. Below the base folder no link is followed; made, when given,
    // makes the folders and keeps them for the offer's receive.
    std::string MakeFolder(std::int64_t offerTime, OfferFolder* made = nullptr) const;

    // Whether the files the sender offers fit what it may still write.
    bool Fits(DWORD sender, const FileShareRecord& offer) const;
    // Reserves what the item may write from the budget; 0 when it does not fit.
    std::uint64_t Reserve(DWORD sender, const SharedFileRecord& file, ReceiveAmount& allowed) const;
    // What admits each entry of a folder's stream: it takes the entry from the reservation as it comes,
    // within the limits as they are now (it runs on the worker's thread, which reads no settings).
    std::function<bool(std::uint64_t size)> EntryAdmission(std::uint64_t reservation) const;
    AutoReceiveBudget* Budget() const { return m_budget; }

private:
    ReceiveAmount Limits() const;

    const CSettings* m_settings = nullptr;
    const BuddyRecord* m_peer = nullptr;
    AutoReceiveBudget* m_budget = nullptr;
    bool m_manual = false;
};

// name, or when something of that name exists in folder, the first free "title(n).extension".
std::string FreeReceiveName(const std::string& folder, const std::string& name);
