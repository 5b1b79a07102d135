#include "net/user_marks.h"

#include "common/string_helpers.h"
#include "net/buddy_list.h"

bool UserMarks::Hold(const HostId& source, const CBuddyList* hosts, const RoomMemberTest& roomMember) const
{
    if (m_wroteTo.count(HostKey(source)) != 0) return true;
    if (hosts == nullptr || !roomMember) return false;
    // The identity a member is known by is the one it announces at that address and port.
    const BuddyRecord* listed = hosts->FindByAddress(&source);
    if (listed == nullptr) return false;
    const std::string memberKey(FixedFieldText(listed->identity));
    return !memberKey.empty() && roomMember(memberKey, source.address);
}
