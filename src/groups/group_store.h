#pragma once
// The group rooms this machine holds, for the whole run: the records in the order of joining and
// loading, the records parked because another machine keeps them, the id map and the membership map.
// The application object owns one; the settings load fills it and the save reads it. Callers find a
// record and change it in place; what is saved when is the callers' affair.
#include "common/settings_links.h"
#include "groups/group_member_trust.h"
#include "groups/group_record.h"
#include "platform/win_types.h"

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

class GroupStore {
public:
    // The first record with the id, or null; every search stops at the first.
    GroupRecord* Find(DWORD id);
    const GroupRecord* Find(DWORD id) const;
    bool Holds(DWORD id) const { return Find(id) != nullptr; }
    bool HoldsAny() const { return !m_records.empty(); }

    // Membership of a member key in a group.
    bool IsMember(DWORD id, const std::string& memberKey) const;
    // Whether a held room has the member key as a member whose key is trusted at that address.
    bool HasMemberVouchedAt(const std::string& memberKey, DWORD address) const;
    // Enters the membership of a held group and raises its member count; false when it was there
    // already or the group is not held.
    bool AddMembership(DWORD id, const std::string& memberKey);
    // Takes the membership out and lowers the member count of the held group; false when there was
    // none.
    bool RemoveMembership(DWORD id, const std::string& memberKey);

    // An accepted invitation: the record appended with its local fields set (the member count is of
    // the memberships held here), its id entered.
    GroupRecord& AppendAccepted(const GroupRecord& invitation, int messageMode, const std::string& localKey);
    // Every record with the id, its id map entry and every membership of the group go.
    void RemoveGroup(DWORD id);
    // A newer copy replaces the record; the local fields (the member count among them) stay this
    // machine's.
    static void TakeNewerCopy(GroupRecord& local, const GroupRecord& received);
    // Moves the records that another machine keeps to the parked list, last to first, unless this
    // machine has no network adapter (its key is the loopback one). Memberships stay.
    void ParkForeignRecords(const std::string& localKey);

    // The settings' side: the load starts empty, offers each stored record (taken unless its id is
    // held, with the unread count reset) and each stored membership; the save takes the records of
    // both lists, held ones first.
    void BeginLoad();
    void LoadRecord(const GroupRecordBytes& bytes);
    void LoadMembership(const std::string& key, const std::string& value);
    std::vector<GroupRecordBytes> RecordsToSave() const;

    std::vector<GroupRecord> m_records;
    std::vector<GroupRecord> m_parked;
    std::unordered_map<DWORD, std::string> m_idMap;  // id -> "%08x"
    // "%08x" of the id + the member key -> "%08x" of the id.
    std::map<std::string, std::string> m_memberships;
    // For the run only: where member keys were trusted and whom this machine invited.
    GroupMemberTrust m_trust;
};

// The settings load and save reach the store through these links.
void ConnectGroupStore(SettingsLinks& links, GroupStore& store);
