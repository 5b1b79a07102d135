/*
 * Decides who may administer a room and works out what an edit or a set of ticks changes, from the
 * arguments alone; even the current time is passed in. Edited texts reach the record's fixed
 * fields through ChangeText, which cuts them with StoreText before comparing. Member rows are
 * matched by their trimmed keys. The result of DiffMembers feeds both the owner-removal check and
 * the confirmation question.
 */
#include "groups/group_admin_rules.h"

#include "common/ip_address_text.h"
#include "common/string_helpers.h"
#include "groups/group_member_trust.h"
#include "platform/text_encoding.h"

#include <arpa/inet.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// The text into a fixed field, cut to fit with its NUL and never inside a double-byte character.
template <std::size_t N>
void StoreText(char (&field)[N], const std::string& text)
{
    // Counts the bytes to keep, one whole character at a time. With N = 8, four double-byte
    // characters stop at length 6, because 6 + 2 exceeds the 7 bytes left beside the NUL.
    std::size_t length = 0;
    while (length < text.size() && text[length] != '\0') {
        const std::size_t step = IsGbkLeadByte(static_cast<unsigned char>(text[length])) ? 2 : 1;
        // The second test drops a lead byte that ends the text without its trail byte.
        if (length + step > N - 1 || length + step > text.size()) break;
        length += step;
    }
    // Clearing the whole field supplies the NUL and leaves no tail of a longer earlier text in the
    // record.
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), length);
}

// Compares after cutting, so a text that differs only beyond the field's end counts as unchanged.
template <std::size_t N>
bool ChangeText(char (&field)[N], const std::string& text)
{
    char edited[N];
    StoreText(edited, text);
    if (RecordText(edited) == RecordText(field)) return false;
    std::memcpy(field, edited, N);
    return true;
}

std::string KeyOf(const MemberCandidateRow& row)
{
    return std::string(TrimRightWhiteSpace(FixedFieldText(row.memberKey)));
}

}  // namespace

AdminGrant GrantAdministration(const GroupRecord& record, GroupRole role, const std::string& typedPassword,
                               const std::string& localKey, AdminTask task)
{
    // The password is tested before the machine, so the right owner password on another machine
    // gives kNoRight, and RefusalText can explain that case separately.
    switch (role) {
    case GroupRole::kOwner:
        if (typedPassword != RecordText(record.ownerPassword)) return AdminGrant::kWrongPassword;
        return localKey == OwnerMemberKey(record) ? AdminGrant::kEdit : AdminGrant::kNoRight;
    case GroupRole::kAdministrator:
        if (typedPassword != RecordText(record.adminPassword)) return AdminGrant::kWrongPassword;
        return task == AdminTask::kMembers ? AdminGrant::kEdit : AdminGrant::kView;
    case GroupRole::kMember:
        // The typed password is ignored for a member; the task alone decides below.
        break;
    }
    return task == AdminTask::kMembers ? AdminGrant::kNoRight : AdminGrant::kView;
}

GroupRole StartingRole(const GroupRecord& record, const std::string& localKey, AdminTask task)
{
    if (localKey == OwnerMemberKey(record)) return GroupRole::kOwner;
    return task == AdminTask::kMembers ? GroupRole::kAdministrator : GroupRole::kMember;
}

std::string RefusalText(AdminGrant grant, GroupRole role, AdminTask task)
{
    if (grant == AdminGrant::kWrongPassword)
        return std::string(kWrongPasswordText) + "\n" +
               (role == GroupRole::kOwner ? "请输入创建此群时设置的群主密码。" : "请输入群主设置的管理员密码。");
    if (role == GroupRole::kOwner)
        return std::string(kNoRightText) + "\n群主密码只在创建此群的电脑上有效；在这台电脑上请选择管理员并输入管理员密码。";
    if (task == AdminTask::kMembers) return std::string(kNoRightText) + "\n成员不能管理群成员，请选择群主或管理员并输入密码。";
    return kNoRightText;
}

GroupInfoTexts InfoTextsFor(const GroupRecord& record, bool ownerEdits)
{
    // The order must follow the struct's declaration: all five are strings, so a swap would still
    // compile.
    GroupInfoTexts texts{RecordText(record.notice), RecordText(record.introduction), RecordText(record.name), {}, {}};
    if (ownerEdits) {
        texts.adminPassword = RecordText(record.adminPassword);
        texts.ownerPassword = RecordText(record.ownerPassword);
    }
    return texts;
}

bool ApplyInfoTexts(GroupRecord& record, const GroupInfoTexts& texts, double now, bool* nameChanged)
{
    bool changed = ChangeText(record.notice, texts.notice);
    // ChangeText stays on the left of ||. On the right it would be skipped once an earlier field
    // had changed, and its text would be lost.
    changed = ChangeText(record.introduction, texts.introduction) || changed;
    const bool renamed = ChangeText(record.name, texts.name);
    changed = ChangeText(record.adminPassword, texts.adminPassword) || renamed || changed;
    changed = ChangeText(record.ownerPassword, texts.ownerPassword) || changed;
    if (nameChanged != nullptr) *nameChanged = renamed;
    if (changed) record.modified = now;
    return changed;
}

std::string RecordDateText(double oleDate)
{
    // Days since 1899-12-30, local time; a peer's record may hold anything.
    if (!std::isfinite(oleDate) || oleDate < 0.0 || oleDate > 2958465.0) return {};
    // 25569 is the day number of 1970-01-01, so 25570.5 becomes 129600 seconds, 1970-01-02
    // 12:00:00. Rounding keeps a fraction just below a whole second from showing one second less.
    const auto seconds = static_cast<std::time_t>(std::llround((oleDate - 25569.0) * 86400.0));
    std::tm fields{};
    // The value already counts local time, so it is split as UTC; localtime_r would shift it a
    // second time.
    if (gmtime_r(&seconds, &fields) == nullptr) return {};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", fields.tm_year + 1900, fields.tm_mon + 1,
                  fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec);
    return text;
}

MemberChanges DiffMembers(const std::vector<MemberCandidateRow>& candidates,
                          const std::vector<MemberCandidateRow>& initialMembers)
{
    const auto wasMember = [&initialMembers](const std::string& key) {
        for (const MemberCandidateRow& member : initialMembers)
            if (KeyOf(member) == key) return true;
        return false;
    };
    MemberChanges changes;
    // With initial members A and B, and rows A ticked, B unticked and C ticked, C is added and B
    // removed. An initial member that has no candidate row is not reported as removed.
    for (const MemberCandidateRow& row : candidates) {
        const bool member = wasMember(KeyOf(row));
        if (row.selected && !member) changes.added.push_back(row);
        if (!row.selected && member) changes.removed.push_back(row);
    }
    return changes;
}

std::string OwnerRemovalRefusal(const MemberChanges& changes, const std::string& ownerKey, bool userIsOwner)
{
    if (userIsOwner) return {};
    for (const MemberCandidateRow& row : changes.removed) {
        if (KeyOf(row) != ownerKey) continue;
        // The address is turned to host byte order before formatting.
        return "您无权力删除用户 " + std::string(FixedFieldText(row.displayName)) + "(" +
               std::string(FixedFieldText(row.hostName)) + ") " + FormatIpAddress(ntohl(row.address)) +
               ", 因为此用户为群主.";
    }
    return {};
}

std::string MemberChangeQuestion(const MemberChanges& changes)
{
    return "您是否要新增 " + std::to_string(changes.added.size()) + " 个成员，删除 " +
           std::to_string(changes.removed.size()) + " 个成员?";
}
