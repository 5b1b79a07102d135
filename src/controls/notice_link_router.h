#pragma once
// What the action word of a notice does. The popup knows no kind of link: each subsystem whose notices
// it shows registers its kinds (a prefix and what following such a link does) with the popup's router,
// and a link that no kind claims goes to the handler of other links, or nowhere when there is none.
#include <functional>
#include <string>
#include <vector>

// A link being followed: the text after the kind's prefix (the whole link for other links), and the
// notice's link and extra text as they were added.
struct FollowedNoticeLink {
    std::string rest;
    std::string link;
    std::string extra;
};

// Follows a link; true when the notice has been dealt with and leaves the popup.
using NoticeLinkHandler = std::function<bool(const FollowedNoticeLink&)>;

struct NoticeLinkKind {
    std::string prefix;
    // The prefix stands at the start of the extra text (and wins over every link prefix), or at the
    // start of the link, where it counts only while the notice has no extra text.
    bool inExtra = false;
    // A link prefix that counts with extra text too, which the kind reads.
    bool readsExtra = false;
    // The word over the action of a notice with such a link.
    std::string actionWord = "打开";
    NoticeLinkHandler follow;
    // The popup closed with no notice left: what the kind kept for its notices goes with them.
    std::function<void()> forget;
};

class NoticeLinkRouter {
public:
    // Kinds are tried in the order they were registered.
    void Register(NoticeLinkKind kind);
    // The kind of that prefix goes (its owner goes before the popup).
    void Unregister(const std::string& prefix);
    // Links of no kind; followed only when not empty.
    void SetOtherLinks(NoticeLinkHandler follow) { m_otherLinks = std::move(follow); }

    // Follows the link of a notice; true when the notice is to leave the popup.
    bool Follow(const std::string& link, const std::string& extra) const;
    // The word of the link's kind ("打开" for a link of no kind, nothing without a link).
    std::string ActionWord(const std::string& link) const;
    // The popup's notices are all gone.
    void NoticesEmptied() const;

private:
    std::vector<NoticeLinkKind> m_kinds;
    NoticeLinkHandler m_otherLinks;
};
