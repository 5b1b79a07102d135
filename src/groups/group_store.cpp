/*
 * Keeps the rooms this machine holds and answers who belongs to them. Records lie in a vector,
 * while memberships lie in a map beside it, tied to a room by id text alone, so a membership can
 * outlast its record. Adding, removing and accepting keep a record's member count in step with
 * that map. On a settings load BeginLoad comes first, then the stored records and memberships; a
 * save writes held and parked records together. ConnectGroupStore hands these steps to the
 * settings code as callbacks.
 */
#include "groups/group_store.h"

#include "common/string_helpers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

std::string GroupIdText(DWORD id)
{
    // Eight hex digits and the NUL fill the buffer exactly, even for ffffffff.
    char text[9];
    std::snprintf(text, sizeof text, "%08x", id);
    return text;
}

std::string MembershipKey(DWORD id, const std::string& memberKey)
{
    // The id part is always eight characters, so two different pairs cannot run together into one
    // key: id 26 with member 127000000001 gives 0000001a127000000001.
    return GroupIdText(id) + memberKey;
}

std::string GroupWindowTitle(const GroupRecord& record)
{
    char number[16];
    std::snprintf(number, sizeof number, "%u", record.id);
    return RecordText(record.name) + " - 群(" + number + ")";
}

GroupRecord* GroupStore::Find(DWORD id)
{
    const auto found = std::find_if(m_records.begin(), m_records.end(), [id](const GroupRecord& r) { return r.id == id; });
    // The pointer goes into the vector, so appending or erasing records can leave it dangling;
    // find the record again after such a change.
    return found != m_records.end() ? &*found : nullptr;
}

const GroupRecord* GroupStore::Find(DWORD id) const
{
    return const_cast<GroupStore*>(this)->Find(id);
}

bool GroupStore::IsMember(DWORD id, const std::string& memberKey) const
{
    return m_memberships.count(MembershipKey(id, memberKey)) != 0;
}

bool GroupStore::HasMemberVouchedAt(const std::string& memberKey, DWORD address) const
{
    if (m_records.empty() || !m_trust.VouchedAt(memberKey, address)) return false;
    for (const GroupRecord& room : m_records)
        if (IsMember(room.id, memberKey)) return true;
    return false;
}

bool GroupStore::AddMembership(DWORD id, const std::string& memberKey)
{
    GroupRecord* record = Find(id);
    if (record == nullptr) return false;
    // emplace leaves an existing entry alone and reports false, so a repeated join cannot raise
    // the count twice.
    if (!m_memberships.emplace(MembershipKey(id, memberKey), GroupIdText(id)).second) return false;
    ++record->memberCount;
    return true;
}

bool GroupStore::RemoveMembership(DWORD id, const std::string& memberKey)
{
    if (m_memberships.erase(MembershipKey(id, memberKey)) == 0) return false;
    // A parked room's memberships stay in the map without a held record; then just the map entry
    // goes and no count changes.
    if (GroupRecord* record = Find(id)) --record->memberCount;
    return true;
}

GroupRecord& GroupStore::AppendAccepted(const GroupRecord& invitation, int messageMode, const std::string& localKey)
{
    GroupRecord record = invitation;
    record.messageMode = messageMode;
    record.unreadCount = 0;
    // The count is of the memberships held here: the sender's count is of its own.
    const std::string idText = GroupIdText(record.id);
    // Memberships may be here before the record, so they are counted by their value, the id text.
    // With three entries for the room the count starts at 3, whatever the sender's record said.
    record.memberCount =
        static_cast<int>(std::count_if(m_memberships.begin(), m_memberships.end(),
                                       [&idText](const auto& entry) { return entry.second == idText; }));
    // Clears the sender's key first, so that none of its bytes remain behind a shorter local key.
    std::memset(record.keeperKey, 0, sizeof record.keeperKey);
    CopyStringN(record.keeperKey, localKey.c_str(), sizeof record.keeperKey);
    m_records.push_back(record);
    m_idMap[record.id] = GroupIdText(record.id);
    return m_records.back();
}

void GroupStore::RemoveGroup(DWORD id)
{
    // Runs from the end because erase shifts the later elements down, and those have already been
    // looked at.
    for (std::size_t i = m_records.size(); i-- > 0;) {
        if (m_records[i].id == id) m_records.erase(m_records.begin() + static_cast<std::ptrdiff_t>(i));
    }
    m_idMap.erase(id);
    const std::string idText = GroupIdText(id);
    std::erase_if(m_memberships, [&idText](const auto& entry) { return entry.second == idText; });
}

void GroupStore::TakeNewerCopy(GroupRecord& local, const GroupRecord& received)
{
    // The assignment below overwrites the whole struct, so the local fields are set aside and put
    // back: with 3 unread here and 0 in the received copy, the record still says 3.
    const int unread = local.unreadCount;
    const int mode = local.messageMode;
    const int members = local.memberCount;
    char keeper[sizeof local.keeperKey];
    std::memcpy(keeper, local.keeperKey, sizeof keeper);
    local = received;
    local.unreadCount = unread;
    local.messageMode = mode;
    local.memberCount = members;
    std::memcpy(local.keeperKey, keeper, sizeof keeper);
}

void GroupStore::ParkForeignRecords(const std::string& localKey)
{
    if (localKey == kLoopbackMemberKey) return;
    for (std::size_t i = m_records.size(); i-- > 0;) {
        // An empty keeper key differs from a real local key too, so such a record is parked as
        // well.
        if (RecordText(m_records[i].keeperKey) == localKey) continue;
        m_parked.push_back(m_records[i]);
        m_idMap.erase(m_records[i].id);
        m_records.erase(m_records.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void GroupStore::BeginLoad()
{
    // The map holds exactly the ids of the held records, also when the settings are loaded again.
    m_idMap.clear();
    for (const GroupRecord& record : m_records)
        m_idMap[record.id] = GroupIdText(record.id);
}

void GroupStore::LoadRecord(const GroupRecordBytes& bytes)
{
    GroupRecord record;
    std::memcpy(&record, bytes.data(), sizeof record);
    // A held record wins over the stored one, so loading the settings again does not undo changes
    // made during the run.
    if (Holds(record.id)) return;
    record.unreadCount = 0;
    m_records.push_back(record);
    m_idMap[record.id] = GroupIdText(record.id);
}

void GroupStore::LoadMembership(const std::string& key, const std::string& value)
{
    // Member counts are not touched here: a loaded record brings its own stored count.
    m_memberships[key] = value;
}

std::vector<GroupRecordBytes> GroupStore::RecordsToSave() const
{
    std::vector<GroupRecordBytes> saved;
    saved.reserve(m_records.size() + m_parked.size());
    // Parked records are written too, or the next save would lose them. Held ones go first because
    // LoadRecord keeps the first record it meets for an id.
    for (const std::vector<GroupRecord>* list : {&m_records, &m_parked}) {
        for (const GroupRecord& record : *list) {
            GroupRecordBytes bytes;
            std::memcpy(bytes.data(), &record, sizeof record);
            saved.push_back(bytes);
        }
    }
    return saved;
}

void ConnectGroupStore(SettingsLinks& links, GroupStore& store)
{
    // The callbacks hold the store by reference, so it must outlive the links.
    links.clearGroupIdMap = [&store] { store.BeginLoad(); };
    links.addGroupRoom = [&store](const GroupRecordBytes& bytes) { store.LoadRecord(bytes); };
    links.addGroupMember = [&store](const std::string& key, const std::string& value) {
        store.LoadMembership(key, value);
    };
    links.groupRooms = [&store] { return store.RecordsToSave(); };
    links.groupMembers = [&store] { return store.m_memberships; };
}
