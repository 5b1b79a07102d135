#include "app/received_log_budget.h"

bool ReceivedLogBudget::Allow(SourceClass sourceClass, std::uint64_t sender, DWORD now)
{
    switch (sourceClass) {
        case SourceClass::kMarked:
            return m_marked.Allow(sender, now);
        case SourceClass::kListed:
            return m_listed.Allow(sender, now);
        case SourceClass::kStranger:
            break;
    }
    return m_strangers.Allow(sender, now);
}

bool ReceivedLogBudget::Pool::Allow(std::uint64_t sender, DWORD now)
{
    if (now - start >= kPeriodMs || senders.empty()) {
        start = now;
        used = 0;
        senders.clear();
    }
    if (used >= bounds.inAll) return false;
    const auto found = senders.find(sender);
    if (found == senders.end() && senders.size() >= kSendersTracked) return false;
    const int logged = found != senders.end() ? found->second : 0;
    if (logged >= bounds.perSender) return false;
    // The first half of the pool is first come; the second is shared out fairly among the senders of
    // the period, so that a few heavy senders leave every newcomer its part.
    const std::size_t sharing = senders.size() + (found == senders.end() ? 1 : 0);
    if (2 * used >= bounds.inAll &&
        static_cast<std::size_t>(logged) * 2 * sharing >= static_cast<std::size_t>(bounds.inAll))
        return false;
    ++senders[sender];
    ++used;
    return true;
}

std::string UnloggedNoticeText(const UnloggedMessages& missed)
{
    std::string text =
        "收到的消息过多: 其中 " + std::to_string(missed.Total()) + " 条只显示，未写入聊天记录。";
    const auto part = [&text](int count, const char* kind, const std::string& bound) {
        if (count != 0) text += kind + (" " + std::to_string(count) + " 条 (" + bound + ")。");
    };
    const auto pool = [](ReceivedLogBudget::PoolBounds bounds) {
        return "每人每分钟至多 " + std::to_string(bounds.perSender) + " 条，合计至多 " +
               std::to_string(bounds.inAll) + " 条";
    };
    part(missed.strangers, "不在好友列表中的发送人", pool(ReceivedLogBudget::kStrangers));
    part(missed.listed, "好友列表中的发送人", pool(ReceivedLogBudget::kListed));
    part(missed.claimants, "在别的地址自称已备注好友的发送人", "他们共用一人的份额");
    part(missed.marked, "已备注的好友或冒用其地址的发送人", pool(ReceivedLogBudget::kMarked));
    return text;
}
