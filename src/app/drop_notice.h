#pragma once
// What a bounded store dropped, told the user in one notice of its own: the batches gather from the
// first drop on and are told a moment later, and the notice keeps counting, with every sender, until
// the user has seen it (the notice is gone); the next drop starts a new tally.
#include "app/burst_report.h"
#include "net/source_ledger.h"

#include <QObject>

#include <functional>
#include <string>

class CBuddyPanelDlg;

// The stores that tell what they dropped: their notices' titles, and the words before the senders.
inline constexpr char kUnseenDropTitle[] = "未读消息过多";
inline constexpr char kInvitationDropTitle[] = "群邀请过多";
inline constexpr char kOfferDropTitle[] = "共享下载请求过多";
inline constexpr char kHiddenChatDropTitle[] = "隐藏的对话窗口过多";
inline constexpr char kPictureDropTitle[] = "接收的图片过多";
std::string UnseenDropWords(int senders, int items);
std::string InvitationDropWords(int senders, int items);
std::string OfferDropWords(int senders, int items);
std::string HiddenChatDropWords(int senders, int items);
std::string PictureDropWords(int senders, int items);

// A notice about what a flood cost, living at least a minute, in place of its earlier one.
void TellDropped(CBuddyPanelDlg* panel, const char* title, const std::string& text);

class DropNotice {
public:
    // The words before the senders, from the tally told.
    using Words = std::string (*)(int senders, int items);
    using Panel = std::function<CBuddyPanelDlg*()>;  // the live buddy panel, or null
    DropNotice(QObject& context, const char* title, Words words, Panel panel);

    void Count(const SourceDrops& batch);

private:
    void Tell();

    const char* m_title;
    Words m_words;
    Panel m_panel;
    SourceDrops m_batch;   // dropped and not told yet
    SourceDrops m_untold;  // told, and not yet seen by the user
    BurstReport m_report;
};
