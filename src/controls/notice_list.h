#pragma once
// The notices of a notice popup, newest last, with the page shown (page 1 is the newest notice) and
// their expiry. Window-free: the popup draws it and forwards clicks and ticks.
#include "platform/win_types.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct NoticeItem {
    std::string title;
    std::string text;
    std::string link;
    std::string extra;
    int icon = 0;             // an image of the small head-icon list; 0 or less: the application icon
    std::int64_t added = 0;  // local seconds since 1970
    int lifetime = 0;         // seconds
    BOOL pluginTip = FALSE;   // a plug-in's tip: two buttons, never expires
    std::string tipClsid, tipKey, tipButton1, tipButton2;
    std::string tipSender;       // the dotted address the tip's set came from
    std::uint64_t tipSet = 0;    // the set's number in its plug-in's queue
    std::uint64_t charge = 0;    // what its owner charged it under to bound it (0: not charged)
    BOOL alarming = FALSE;       // its text is drawn in red
};

class NoticeList {
public:
    const std::vector<NoticeItem>& Items() const { return m_items; }
    int Count() const { return static_cast<int>(m_items.size()); }
    int Page() const { return m_nPage; }
    void SetPage(int page) { m_nPage = page; }

    // Appends as the oldest-first list's last entry and shows it (page 1).
    void Append(NoticeItem item);
    void Clear();
    // The index of the notice on the page shown (a page outside 1..count counts as 1); -1 when empty.
    int ShownIndex() const;
    const NoticeItem* Shown() const;
    // Towards newer (Prev) or older (Next) notices; FALSE when already at the end.
    BOOL Prev();
    BOOL Next();
    // Takes the notice at index out; the page follows it. FALSE for an index outside the list.
    BOOL Remove(int index);
    // Takes out every notice but the plug-in tips whose age at now exceeds its lifetime; TRUE when
    // any went.
    BOOL Expire(std::int64_t now);
    // Hears of every notice that leaves the list, whatever took it out.
    void SetGoneHandler(std::function<void(const NoticeItem&)> gone) { m_gone = std::move(gone); }

private:
    void KeepPageInRange();
    void Gone(const NoticeItem& item) const
    {
        if (m_gone) m_gone(item);
    }

    std::function<void(const NoticeItem&)> m_gone;
    std::vector<NoticeItem> m_items;
    int m_nPage = 0;
};
