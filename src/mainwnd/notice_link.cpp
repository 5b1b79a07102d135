/*
 * Splits a notice's link into a kind and the text after its prefix, and answers small questions
 * about links by comparing their start.
 */
#include "mainwnd/notice_link.h"

#include <cstdlib>
#include <strings.h>

namespace {

struct Prefix {
    const char* text;
    NoticeLinkKind kind;
};
// None of these texts begins another, so their order does not matter: "#QUNID:1F" yields kGroup
// and "1F".
constexpr Prefix kPrefixes[] = {{"#IP:", NoticeLinkKind::kBuddyByIp},
                                {"#MAC:", NoticeLinkKind::kBuddyByMac},
                                {"#QUNID:", NoticeLinkKind::kGroup},
                                {"#ADDQUNID:", NoticeLinkKind::kGroupInvite}};

}  // namespace

NoticeLink ClassifyNoticeLink(const std::string& link, const std::string& extra)
{
    if (extra.starts_with("#DAYCLOCK:")) return {NoticeLinkKind::kReminder, link};
    // Any other extra text turns even a prefixed link into a plain open, with the prefix left on.
    if (!extra.empty()) return {NoticeLinkKind::kOpen, link};
    for (const Prefix& prefix : kPrefixes)
        if (link.starts_with(prefix.text)) return {prefix.kind, link.substr(std::char_traits<char>::length(prefix.text))};
    return {NoticeLinkKind::kOpen, link};
}

DWORD NoticeLinkAddress(const std::string& rest)
{
    // strtoll reads both forms; the low 32 bits are the address as stored.
    return static_cast<DWORD>(std::strtoll(rest.c_str(), nullptr, 10));
}

std::string NoticeActionWord(const std::string& link)
{
    if (link.empty()) return {};
    return link.starts_with("#ADDQUNID:") ? "同意" : "打开";
}

BOOL IsWebAddress(const std::string& link)
{
    return strncasecmp(link.c_str(), "http://", 7) == 0 || strncasecmp(link.c_str(), "https://", 8) == 0;
}
