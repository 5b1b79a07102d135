/*
 * Keeps the list of items the user shares, turns it into stored text and back, and changes the
 * share password. Load and Add both go through Append, which refuses missing or repeated paths and
 * works out each row's refusal from its pins. Ids come from a counter reached through m_nextId,
 * which must stay above the ids already given out. Joined and JoinedPins produce the two texts
 * that Load takes.
 */
#include "transfer/my_share_list.h"

#include "common/file_helpers.h"
#include "common/path_helpers.h"
#include "common/share_password.h"
#include "net/share_rules.h"
#include "platform/file_system.h"

#include <algorithm>
#include <limits>

namespace {

constexpr std::size_t kStoredRoom = 15984;

}  // namespace

void MyShareList::Load(const std::string& stored, const std::string& storedPins)
{
    m_rows.clear();
    // Stored numbers 3 and 7 move a lower counter to 8. The largest int is passed over, since
    // adding 1 to it would overflow.
    for (LocalShare& share : ParseLocalShares(stored, PinUnpinnedShares(stored, storedPins))) {
        // The id is taken even when its item went, so that it is never given to another.
        if (*m_nextId <= share.number && share.number < std::numeric_limits<int>::max()) *m_nextId = share.number + 1;
        Append(share.path, share.number, std::move(share.pins));
    }
}

bool MyShareList::Add(const std::string& path)
{
    // An item added through a link is kept as what the link led to then: serving never follows a link
    // to reach a shared item, so one put in its place later is refused.
    const std::string real = RealPath(path);
    FolderPins pins;
    if (real.empty()) return false;
    PinShare(real, pins);
    const auto listed = std::find_if(m_rows.begin(), m_rows.end(), [&](const MyShare& row) { return row.path == real; });
    if (listed != m_rows.end()) {
        // Adding a listed item again has an effect only when its row is refused: the row takes the
        // fresh pins, keeps its id and is judged anew.
        if (listed->refusal == ShareRefusal::kNone) return false;
        listed->pins = std::move(pins);
        listed->refusal = RefusalOf({listed->id, listed->path, listed->pins});
        listed->ownPlaces = OwnPlacesInShare({listed->id, listed->path, listed->pins});
        return true;
    }
    // The counter moves on only after the row is in, so a failed add uses up no id.
    if (!Append(real, *m_nextId, std::move(pins))) return false;
    ++*m_nextId;
    return true;
}

bool MyShareList::Append(const std::string& path, int id, FolderPins pins)
{
    FileFindData info;
    if (path.empty() || !GetFileInfo(path, &info)) return false;
    if (std::any_of(m_rows.begin(), m_rows.end(), [&](const MyShare& row) { return row.path == path; }))
        return false;
    MyShare row;
    row.isFile = (info.attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    row.name = GetPathFileName(path);
    row.path = path;
    row.size = row.isFile ? info.size : 0;
    row.id = id;
    // Both calls need the pins, so they must come before the move into the row.
    row.refusal = RefusalOf({id, path, pins});
    row.ownPlaces = OwnPlacesInShare({id, path, pins});
    row.pins = std::move(pins);
    m_rows.push_back(row);
    return true;
}

void MyShareList::RemoveTicked()
{
    // The id counter is left alone, so the ids of removed rows are not handed out again.
    std::erase_if(m_rows, [](const MyShare& row) { return row.ticked; });
}

void MyShareList::TickAll(bool ticked)
{
    for (MyShare& row : m_rows) row.ticked = ticked;
}

int MyShareList::TickedCount() const
{
    return static_cast<int>(std::count_if(m_rows.begin(), m_rows.end(), [](const MyShare& row) { return row.ticked; }));
}

// Writes rows as "3::/a||7::/b". The first row that does not fit ends the text, and it and all
// later rows go to leftOut, even ones short enough to fit.
std::string MyShareList::Joined(std::vector<std::string>* leftOut) const
{
    std::string joined;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const std::string item = std::to_string(m_rows[i].id) + "::" + m_rows[i].path;
        if (joined.size() + item.size() + 1 >= kStoredRoom) {
            if (leftOut != nullptr)
                for (; i < m_rows.size(); ++i) leftOut->push_back(m_rows[i].path);
            break;
        }
        joined += item + (i + 1 < m_rows.size() ? "||" : "");
    }
    return joined;
}

std::string MyShareList::JoinedPins() const
{
    // Pins are filed by path, not by id or row order, and rows without pins are left out.
    StoredSharePins pins;
    for (const MyShare& row : m_rows)
        if (!row.pins.empty()) pins[row.path] = row.pins;
    return JoinSharePins(pins);
}

SharePasswordChange ChangeSharePassword(const std::string& typedOld, const std::string& typedNew,
                                        const std::string& repeated, std::string* stored)
{
    if (typedNew != repeated) return SharePasswordChange::kRepeatDiffers;
    // With no password stored yet, typedOld is not looked at. Both refusals return before *stored
    // is touched, so the old password stays in force.
    if (!stored->empty() && !CheckSharePassword(typedOld, *stored)) return SharePasswordChange::kOldWrong;
    *stored = ScrambleSharePassword(typedNew);
    return SharePasswordChange::kChanged;
}
