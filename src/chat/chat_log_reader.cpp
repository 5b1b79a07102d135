/*
 * Walks the mapped log once from front to back and keeps just an offset, a user number and the
 * dated separators; names, fonts and texts are parsed again from the mapped bytes when asked for.
 * ParseRecord is the one decoder, shared by the indexing pass, the search for a restart after
 * damage, and the accessors. Open has to succeed before a record is asked for, and record indexes
 * must be below Count(), as the accessors don't check them. The views handed out point into the
 * mapping, so they end with Close or the next Open.
 */
#include "chat/chat_log_reader.h"

#include "common/string_helpers.h"
#include "platform/file_system.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace {

// The font lies in the file as the raw bytes of ChatFont, so a change to that struct's layout
// changes which records can be read.
constexpr std::size_t kFontBytes = sizeof(ChatFont);

// One record's fields as they lie in the file; the names untrimmed.
struct RecordFields {
    std::string_view names[5];  // display, group, login, host, identity
    std::uint64_t userEnd = 0;  // the end of the names and the address: what tells two users apart
    DWORD address = 0;
    DWORD port = 0;
    bool colourOnly = false;
    std::string_view font;
    std::string_view text;
    std::uint64_t end = 0;    // where the next record begins
    bool consistent = false;  // its kind is the format number and its rest length fits its fields
};

// A cursor over the file's bytes. It must start at or before the end of the file: the check in
// Take subtracts the position from the size, and would wrap otherwise.
class FieldReader {
public:
    FieldReader(std::string_view file, std::uint64_t at) : m_file(file), m_at(at) {}
    bool U32(DWORD& value)
    {
        std::string_view bytes;
        if (!Take(4, bytes)) return false;
        // Copied instead of cast, since fields follow strings of any length and so may lie at any
        // alignment.
        std::memcpy(&value, bytes.data(), 4);
        return true;
    }
    bool Take(std::uint64_t count, std::string_view& bytes)
    {
        if (count > m_file.size() - m_at) return false;
        bytes = m_file.substr(m_at, count);
        m_at += count;
        return true;
    }
    // A 4-byte length, then that many bytes. A length of 0 succeeds with an empty view.
    bool Counted(std::string_view& bytes)
    {
        DWORD count = 0;
        return U32(count) && Take(count, bytes);
    }
    std::uint64_t At() const { return m_at; }

private:
    std::string_view m_file;
    std::uint64_t m_at;
};

// The record at offset, when every field lies within the file.
std::optional<RecordFields> ParseRecord(std::string_view file, std::uint64_t offset)
{
    FieldReader in(file, offset);
    RecordFields record;
    DWORD kind = 0, rest = 0;
    std::string_view flag;
    if (!in.U32(kind) || !in.U32(rest)) return std::nullopt;
    for (std::string_view& name : record.names)
        if (!in.Counted(name)) return std::nullopt;
    if (!in.U32(record.address)) return std::nullopt;
    record.userEnd = in.At();
    if (!in.U32(record.port) || !in.Take(1, flag)) return std::nullopt;
    record.colourOnly = flag[0] != 0;
    if (!in.Take(record.colourOnly ? 4 : kFontBytes, record.font) || !in.Counted(record.text)) return std::nullopt;
    record.end = in.At();
    // The rest length leaves out the kind and itself, 8 bytes together: a record from offset 4 to
    // 104 must store 92. A mismatch still returns the record, so callers that read unindexed bytes
    // have to ask IsWholeRecord.
    record.consistent = kind == kChatLogFormat && rest == record.end - offset - 8;
    return record;
}

bool IsWholeRecord(const std::optional<RecordFields>& record)
{
    return record && record->consistent;
}

// The next offset after from where a whole record begins that is followed by another whole record
// or by the end of the file: where reading takes up again after damage.
std::optional<std::uint64_t> FindNextRecord(std::string_view file, std::uint64_t from)
{
    // Must be the bytes of kChatLogFormat as U32 reads them, because IsWholeRecord turns down any
    // other kind.
    const char marker[4] = {1, 0, 0, 0};
    for (std::uint64_t at = from; at + 8 <= file.size();) {
        const void* hit = memmem(file.data() + at, file.size() - at, marker, sizeof marker);
        if (hit == nullptr) break;
        at = static_cast<std::uint64_t>(static_cast<const char*>(hit) - file.data());
        const auto record = ParseRecord(file, at);
        // These four bytes can also turn up inside lengths or texts, so the record after the hit
        // has to be whole too. Fewer than 4 bytes left count as the end of the file, as in
        // BuildIndex's loop.
        if (IsWholeRecord(record) && (file.size() - record->end < 4 || IsWholeRecord(ParseRecord(file, record->end))))
            return at;
        ++at;
    }
    return std::nullopt;
}

ChatFont FontOf(const RecordFields& record)
{
    ChatFont font = DefaultChatFont();
    if (record.colourOnly)
        std::memcpy(&font.color, record.font.data(), 4);
    else
        std::memcpy(&font, record.font.data(), kFontBytes);
    return font;
}

// A name as the user list shows it: trimmed, and empty when it would not fit its field.
std::string FieldName(std::string_view name, std::size_t field)
{
    // The comparison leaves room for the terminating zero: a field of 50 takes a name of 49 bytes,
    // while one of 50 becomes empty, not shortened.
    name = TrimRightWhiteSpace(name);
    return name.size() >= field ? std::string() : std::string(name);
}

// Writes no terminator, so the field must already be zeroed beyond the name.
template <std::size_t N>
void CopyField(char (&field)[N], std::string_view name)
{
    const std::string text = FieldName(name, N);
    std::memcpy(field, text.data(), text.size());
}

// True when the word starts at a character of text (never on the second byte of a double-byte one).
bool StartsAtCharacter(std::string_view text, std::size_t at)
{
    // A byte's role depends on those before it, so the walk has to begin at the start of the text.
    // In the bytes B0 A1 B0 A1 it steps 0, 2, 4: a hit at 2 counts, one at 1 doesn't. A lead byte
    // at the very end counts as one character.
    std::size_t i = 0;
    while (i < at) {
        const auto byte = static_cast<unsigned char>(text[i]);
        i += byte >= 0x81 && byte <= 0xFE && i + 1 < text.size() ? 2 : 1;
    }
    return i == at;
}

// Covers the same six fields that ChatLogUser's equality compares; a field hashed but not compared
// would split equal users. The shifts keep one name standing in two fields from cancelling itself
// out.
struct UserKeyHash {
    std::size_t operator()(const ChatLogUser& user) const
    {
        std::hash<std::string> hash;
        return hash(user.displayName) ^ (hash(user.hostName) << 1) ^ (hash(user.loginName) << 2) ^
               (hash(user.groupName) << 3) ^ (hash(user.identity) << 4) ^ user.address;
    }
};

}  // namespace

bool ChatLogReader::Open(const std::string& path, DamagedTail tail)
{
    Close();
    if (!m_file.Open(path)) return false;
    BuildIndex(m_file.Bytes(), tail, path);
    return true;
}

void ChatLogReader::Close()
{
    m_file.Close();
    m_loadedLength = 0;
    m_indexedEnd = 0;
    m_offsets.clear();
    m_userOf.clear();
    m_days.clear();
    m_users.clear();
    m_damages.clear();
}

// Fills m_offsets and m_userOf in step, one entry per whole record, and numbers users in the order
// they first appear.
void ChatLogReader::BuildIndex(std::string_view file, DamagedTail tail, const std::string& path)
{
    // Users are told apart by the stored bytes of their names and address first, which is cheap; the
    // few distinct byte runs are then merged by their trimmed names.
    std::unordered_map<std::string_view, std::uint32_t> userOfBytes;
    std::unordered_map<ChatLogUser, std::uint32_t, UserKeyHash> userIndex;
    std::string_view lastUserBytes;
    std::uint32_t lastUser = 0;

    // Steps over the 4-byte file header without examining it. A shorter file starts at its end, so
    // the loop doesn't run.
    std::uint64_t at = file.size() >= 4 ? 4 : file.size();
    m_loadedLength = file.size();
    while (file.size() - at >= 4) {
        const auto record = ParseRecord(file, at);
        if (!IsWholeRecord(record)) {
            const auto next = FindNextRecord(file, at + 1);
            if (next) {
                m_damages.push_back({at, *next - at, false});
                at = *next;
                continue;
            }
            // No whole record follows, so the damage is the tail. The loaded length shrinks only
            // when the cut succeeded, and the loop ends here because mapped pages beyond the new
            // end must not be touched.
            ChatLogDamage damage{at, file.size() - at, false};
            if (tail == DamagedTail::kCut) {
                ReadWriteFile out;
                damage.cut = out.Open(path) && out.Truncate(at);
                if (damage.cut) m_loadedLength = at;
            }
            m_damages.push_back(damage);
            break;
        }
        // The span holds the length prefixes as well, so "ab" then "c" differs from "a" then "bc".
        // It is at least 24 bytes long, five lengths and the address, so the first record never
        // matches the empty lastUserBytes.
        const std::string_view userBytes = file.substr(at + 8, record->userEnd - at - 8);
        if (userBytes != lastUserBytes) {
            auto [slot, added] = userOfBytes.try_emplace(userBytes, 0);
            if (added) {
                // The file stores display, group, login, host, identity, but ChatLogUser declares
                // host second and group fourth, hence the order 0, 3, 2, 1, 4.
                ChatLogUser user{FieldName(record->names[0], 50), FieldName(record->names[3], 50),
                                 FieldName(record->names[2], 50), FieldName(record->names[1], 50),
                                 FieldName(record->names[4], 16), record->address};
                // The map takes a copy of the user as its key, which is why the original can still
                // be moved into m_users. The size before that push is the new user's number.
                auto [known, fresh] = userIndex.try_emplace(user, static_cast<std::uint32_t>(m_users.size()));
                if (fresh) m_users.push_back(std::move(user));
                slot->second = known->second;
            }
            lastUserBytes = userBytes;
            lastUser = slot->second;
        }
        const std::uint32_t index = static_cast<std::uint32_t>(m_offsets.size());
        // Entries are added with rising record indexes, which the binary search in DayOf relies
        // on.
        if (const auto day = SeparatorDay(FontOf(*record), record->text)) m_days.emplace_back(index, *day);
        m_offsets.push_back(at);
        m_userOf.push_back(lastUser);
        at = record->end;
        m_indexedEnd = at;
    }
}

ChatLogRecordView ChatLogReader::View(std::size_t index) const
{
    // Dereferenced unchecked: each offset in the index came from a whole record, and Data()
    // reaches at least to that record's end.
    const auto record = ParseRecord(Data(), m_offsets[index]);
    ChatLogRecordView view;
    view.displayName = TrimRightWhiteSpace(record->names[0]);
    view.groupName = TrimRightWhiteSpace(record->names[1]);
    view.loginName = TrimRightWhiteSpace(record->names[2]);
    view.hostName = TrimRightWhiteSpace(record->names[3]);
    view.identity = TrimRightWhiteSpace(record->names[4]);
    view.address = record->address;
    view.port = record->port;
    view.font = FontOf(*record);
    view.text = record->text;
    return view;
}

ChatLogEntry ChatLogReader::Entry(std::size_t index) const
{
    const ChatLogRecordView view = View(index);
    ChatLogEntry entry;
    CopyField(entry.header.displayName, view.displayName);
    CopyField(entry.header.groupName, view.groupName);
    CopyField(entry.header.loginName, view.loginName);
    CopyField(entry.header.hostName, view.hostName);
    CopyField(entry.header.identity, view.identity);
    entry.header.address = view.address;
    entry.header.port = view.port;
    entry.header.font = view.font;
    entry.text = std::string(view.text);
    return entry;
}

// Runs from the kind to the end of the text, without damaged bytes that may follow, so such pieces
// can be joined into a log again.
std::string_view ChatLogReader::StoredBytes(std::size_t index) const
{
    const std::uint64_t at = m_offsets[index];
    return Data().substr(at, ParseRecord(Data(), at)->end - at);
}

std::optional<int> ChatLogReader::DayOf(std::size_t index) const
{
    // Finds the first separator after the record and steps back one. With separators at 3 and 7,
    // record 5 gets the day of 3, record 7 its own, and record 2 none.
    const auto after = std::upper_bound(m_days.begin(), m_days.end(), index,
                                        [](std::size_t i, const auto& day) { return i < day.first; });
    if (after == m_days.begin()) return std::nullopt;
    return std::prev(after)->second;
}

std::size_t ChatLogReader::FirstOfRange(ChatLogRange range, int today) const
{
    if (range == ChatLogRange::kAllTime) return 0;
    for (const auto& [index, day] : m_days)
        if (OpensChatLogRange(day, today, range)) return index;
    return Count();
}

bool ChatLogReader::Keeps(const ChatLogFilter& filter, std::size_t index) const
{
    if (!filter.users.empty()) {
        const std::uint32_t user = m_userOf[index];
        // A user number beyond the end of the filter's list counts as not chosen.
        if (user >= filter.users.size() || !filter.users[user]) return false;
    }
    // Both bounds are inclusive, and a record without a day fails as soon as either is set.
    if (filter.fromDay || filter.toDay) {
        const auto day = DayOf(index);
        if (!day || (filter.fromDay && *day < *filter.fromDay) || (filter.toDay && *day > *filter.toDay))
            return false;
    }
    return true;
}

// The word must not be empty, which Select sees to. Each record is listed once, in file order,
// because the search jumps to the record's end after a match.
std::vector<std::uint32_t> ChatLogReader::RecordsWithWord(std::string_view word) const
{
    // One search over the whole mapped file finds the candidates much faster than one per record;
    // each hit is then placed in its record and kept only when it lies inside the text.
    std::vector<std::uint32_t> found;
    const std::string_view file = Data();
    std::uint64_t at = m_offsets.empty() ? file.size() : m_offsets.front();
    while (at < file.size()) {
        const void* hit = memmem(file.data() + at, file.size() - at, word.data(), word.size());
        if (hit == nullptr) break;
        const std::uint64_t offset = static_cast<std::uint64_t>(static_cast<const char*>(hit) - file.data());
        const auto next = std::upper_bound(m_offsets.begin(), m_offsets.end(), offset);
        if (next == m_offsets.begin()) break;
        const std::size_t index = static_cast<std::size_t>(next - m_offsets.begin()) - 1;
        const auto record = ParseRecord(file, m_offsets[index]);
        const std::uint64_t textAt = static_cast<std::uint64_t>(record->text.data() - file.data());
        // The hit began in the names, numbers or font; the search resumes at the text, which may
        // still hold the word.
        if (offset < textAt) {
            at = textAt;
            continue;
        }
        if (offset + word.size() > textAt + record->text.size()) {
            // The hit runs past the text or lies in a damaged stretch after the record. With a
            // text ending at 200, a hit at 198 for a 4-byte word resumes at 200, but one at 230
            // resumes at 231; going back to 200 would find it again forever.
            at = std::max<std::uint64_t>(record->end, offset + 1);
            continue;
        }
        // A hit inside a double-byte character does not count; a later one of the same text may.
        if (!StartsAtCharacter(record->text, offset - textAt)) {
            at = offset + 1;
            continue;
        }
        found.push_back(static_cast<std::uint32_t>(index));
        at = record->end;
    }
    return found;
}

std::vector<std::uint32_t> ChatLogReader::Select(const ChatLogFilter& filter) const
{
    std::vector<std::uint32_t> kept;
    if (!filter.word.empty()) {
        for (std::uint32_t index : RecordsWithWord(filter.word))
            if (Keeps(filter, index)) kept.push_back(index);
        return kept;
    }
    for (std::size_t index = 0; index < Count(); ++index)
        if (Keeps(filter, index)) kept.push_back(static_cast<std::uint32_t>(index));
    return kept;
}

namespace {

// "<name> HH:MM:SS" and its line end, in the own-header colour: the name; else nothing.
std::optional<std::string> OwnHeaderName(const ChatLogRecordView& view)
{
    if (view.font.color != kOwnChatHeaderColour) return std::nullopt;
    std::string_view line = view.text;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    constexpr std::size_t kTimeLength = 9;  // " HH:MM:SS"
    if (line.size() < kTimeLength) return std::nullopt;
    const std::string_view time = line.substr(line.size() - kTimeLength);
    // Position 0 must be a space, 3 and 6 colons, the rest digits, with no check on the hour or
    // minute's range. "Ann 09:15:30" and its line end give "Ann".
    for (std::size_t i = 0; i < kTimeLength; ++i) {
        const bool colon = i == 3 || i == 6;
        if (i == 0 ? time[i] != ' ' : colon ? time[i] != ':' : (time[i] < '0' || time[i] > '9'))
            return std::nullopt;
    }
    return std::string(line.substr(0, line.size() - kTimeLength));
}

}  // namespace

std::optional<std::string> ChatLogOwnSender(const ChatLogReader& log, std::size_t record)
{
    if (record >= log.Count()) return std::nullopt;
    if (std::optional<std::string> name = OwnHeaderName(log.View(record))) return name;
    // Record 0 has no predecessor, and testing that first keeps record - 1 from wrapping. If
    // record 4 is an own header and 5 its text under the same user, both give the name; a plain
    // record 6 looks back at 5, finds no header and gives nothing.
    if (record == 0 || log.UserOf(record - 1) != log.UserOf(record)) return std::nullopt;
    return OwnHeaderName(log.View(record - 1));
}
