#include "controls/notice_list.h"

#include <vector>

void NoticeList::Clear()
{
    for (const NoticeItem& item : m_items)
        Gone(item);
    m_items.clear();
    m_nPage = 0;
}

void NoticeList::Append(NoticeItem item)
{
    m_items.push_back(std::move(item));
    // What just happened is what the user reads first, whatever page was being looked at.
    m_nPage = 1;
}

void NoticeList::KeepPageInRange()
{
    if (m_items.empty())
        m_nPage = 0;
    else if (m_nPage < 1 || m_nPage > Count())
        m_nPage = 1;
}

int NoticeList::ShownIndex() const
{
    if (m_items.empty()) return -1;
    const int page = m_nPage < 1 || m_nPage > Count() ? 1 : m_nPage;
    return Count() - page;
}

const NoticeItem* NoticeList::Shown() const
{
    const int index = ShownIndex();
    return index >= 0 ? &m_items[index] : nullptr;
}

BOOL NoticeList::Prev()
{
    if (m_nPage <= 1) return FALSE;
    --m_nPage;
    return TRUE;
}

BOOL NoticeList::Next()
{
    if (m_nPage >= Count()) return FALSE;
    ++m_nPage;
    return TRUE;
}

BOOL NoticeList::Remove(int index)
{
    if (index < 0 || index >= Count()) return FALSE;
    Gone(m_items[index]);
    const int shown = ShownIndex();
    m_items.erase(m_items.begin() + index);
    // The notice shown stays shown: a newer one's going brings it a page nearer the newest.
    if (index > shown) --m_nPage;
    KeepPageInRange();
    return TRUE;
}

BOOL NoticeList::Expire(std::int64_t now)
{
    // One pass that keeps the live notices in order: erasing one at a time made a burst's expiry quadratic.
    const auto expired = std::erase_if(m_items, [this, now](const NoticeItem& item) {
        const bool gone = !item.pluginTip && now - item.added > item.lifetime;
        if (gone) Gone(item);
        return gone;
    });
    KeepPageInRange();
    return expired > 0 ? TRUE : FALSE;
}
