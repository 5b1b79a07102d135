/*
 * Each message class is metered against its own pool of counters. A call picks the pool by class;
 * the pool starts a new period when the old one has run out, tests the message against the limits
 * for the whole pool, the single sender and the fair share, and counts it only once it has passed
 * them all. The notice text is built from the same bounds, so the figures the user reads follow
 * the constants.
 */
#include "app/received_log_budget.h"

bool ReceivedLogBudget::Allow(SourceClass sourceClass, std::uint64_t sender, std::size_t bytes, DWORD now)
{
    // There is no default case: a stranger, or a value outside the three, falls through to the
    // strangers' pool, the tightest.
    switch (sourceClass) {
        case SourceClass::kMarked:
            return m_marked.Allow(sender, bytes, now);
        case SourceClass::kListed:
            return m_listed.Allow(sender, bytes, now);
        case SourceClass::kStranger:
            break;
    }
    return m_strangers.Allow(sender, bytes, now);
}

namespace {

// The first half of a pool is first come; the second is shared out fairly among the senders of the
// period, so that a few heavy senders leave every newcomer its part.
bool PastFairShare(std::size_t used, std::size_t logged, std::size_t sharing, std::size_t inAll)
{
    // With 300 messages in all and 10 senders, the rule bites from 150 used on and stops a sender
    // at 15, since 15 * 2 * 10 = 300. A sender with nothing logged passes.
    return 2 * used >= inAll && logged * 2 * sharing >= inAll;
}

}  // namespace

bool ReceivedLogBudget::Pool::Allow(std::uint64_t sender, std::size_t bytes, DWORD now)
{
    // The subtraction is unsigned, so a period that spans the wrap of the tick count still
    // measures right.
    if (now - start >= kPeriodMs || senders.empty()) {
        start = now;
        used = {};
        senders.clear();
    }
    const std::size_t inAll = static_cast<std::size_t>(bounds.inAll);
    if (static_cast<std::size_t>(used.messages) >= inAll || used.bytes + bytes > bounds.bytesInAll) return false;
    const auto found = senders.find(sender);
    // Known senders go on when the table is full. Every entry has cost a logged message, so only
    // the marked pool, with 12000 in all, can reach 4096.
    if (found == senders.end() && senders.size() >= kSendersTracked) return false;
    const Used logged = found != senders.end() ? found->second : Used{};
    if (logged.messages >= bounds.perSender || logged.bytes + bytes > bounds.bytesPerSender) return false;
    // A newcomer counts itself, so the share is worked out as if it were already in.
    const std::size_t sharing = senders.size() + (found == senders.end() ? 1 : 0);
    if (PastFairShare(static_cast<std::size_t>(used.messages), static_cast<std::size_t>(logged.messages), sharing,
                      inAll) ||
        PastFairShare(used.bytes, logged.bytes, sharing, bounds.bytesInAll))
        return false;
    // The entry is made only here, so a refused message neither uses up room nor raises the number
    // of senders sharing.
    Used& byThisSender = senders[sender];
    ++byThisSender.messages;
    byThisSender.bytes += bytes;
    ++used.messages;
    used.bytes += bytes;
    return true;
}

std::string UnloggedNoticeText(const UnloggedMessages& missed)
{
    std::string text =
        "收到的消息过多: 其中 " + std::to_string(missed.Total()) + " 条只显示，未写入聊天记录。";
    const auto part = [&text](int count, const char* kind, const std::string& bound) {
        // Kinds that missed nothing are left out of the text.
        if (count != 0) text += kind + (" " + std::to_string(count) + " 条 (" + bound + ")。");
    };
    const auto pool = [](ReceivedLogBudget::PoolBounds bounds) {
        const auto kib = [](std::size_t bytes) { return std::to_string(bytes / ReceivedLogBudget::kKiB) + " KB"; };
        return "每人每分钟至多 " + std::to_string(bounds.perSender) + " 条、" + kib(bounds.bytesPerSender) +
               "，合计至多 " + std::to_string(bounds.inAll) + " 条、" + kib(bounds.bytesInAll);
    };
    part(missed.strangers, "不在好友列表中的发送人", pool(ReceivedLogBudget::kStrangers));
    part(missed.listed, "好友列表中的发送人", pool(ReceivedLogBudget::kListed));
    part(missed.claimants, "在别的地址自称已备注好友的发送人", "他们共用一人的份额");
    part(missed.marked, "已备注的好友或冒用其地址的发送人", pool(ReceivedLogBudget::kMarked));
    return text;
}
