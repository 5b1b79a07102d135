/*
 * Matches a notice's extra text or link against registered prefixes and hands what follows the
 * prefix to that kind's handler. The first match in registration order wins, so a longer prefix
 * must be registered before a shorter one that it begins with. Unclaimed links go to a single
 * fallback handler.
 */
#include "controls/notice_link_router.h"

void NoticeLinkRouter::Register(NoticeLinkKind kind)
{
    m_kinds.push_back(std::move(kind));
}

void NoticeLinkRouter::Unregister(const std::string& prefix)
{
    std::erase_if(m_kinds, [&prefix](const NoticeLinkKind& kind) { return kind.prefix == prefix; });
}

bool NoticeLinkRouter::Follow(const std::string& link, const std::string& extra) const
{
    // A kind that matches but has no handler gives false: the notice stays, and m_otherLinks is
    // not tried.
    const auto follow = [&](const NoticeLinkHandler& handler, std::string rest) {
        return handler ? handler({std::move(rest), link, extra}) : false;
    };
    for (const NoticeLinkKind& kind : m_kinds)
        if (kind.inExtra && extra.starts_with(kind.prefix))
            return follow(kind.follow, extra.substr(kind.prefix.size()));
    for (const NoticeLinkKind& kind : m_kinds)
        if (!kind.inExtra && (extra.empty() || kind.readsExtra) && link.starts_with(kind.prefix))
            return follow(kind.follow, link.substr(kind.prefix.size()));
    if (link.empty()) return false;
    return follow(m_otherLinks, link);
}

std::string NoticeLinkRouter::ActionWord(const std::string& link) const
{
    if (link.empty()) return {};
    for (const NoticeLinkKind& kind : m_kinds)
        if (!kind.inExtra && link.starts_with(kind.prefix)) return kind.actionWord;
    return "打开";
}

void NoticeLinkRouter::NoticesEmptied() const
{
    for (const NoticeLinkKind& kind : m_kinds)
        if (kind.forget) kind.forget();
}
