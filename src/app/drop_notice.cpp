/*
 * Gathers what bounded stores had to drop and tells it in one notice on the buddy panel. Count
 * adds a batch to m_batch and feeds the delayed report; when that fires, Tell moves the batch into
 * m_untold and words the notice from the whole tally. TellDropped does the showing and also serves
 * callers with a text of their own.
 */
#include "app/drop_notice.h"

#include "common/settings.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "net/msg_engine.h"
#include "net/source_drops_text.h"

#include <algorithm>
#include <utility>

namespace {

constexpr int kMessageNoticeLifetimeIndex = 7;
constexpr int kDropNoticeMinSeconds = 60;
constexpr int kDropReportDelayMs = 2000;

}  // namespace

std::string UnseenDropWords(int senders, int items)
{
    return "未读消息过多: 来自 " + std::to_string(senders) + " 位未打开对话的发送人的共 " +
           std::to_string(items) + " 条消息未能保留: ";
}

std::string InvitationDropWords(int senders, int items)
{
    return "群邀请过多: 来自 " + std::to_string(senders) + " 位发送人的共 " + std::to_string(items) +
           " 个邀请未能保留: ";
}

std::string OfferDropWords(int senders, int items)
{
    return "共享下载请求过多: 来自 " + std::to_string(senders) + " 位发送人的共 " + std::to_string(items) +
           " 个下载请求未能答复: ";
}

std::string HiddenChatDropWords(int senders, int items)
{
    return "隐藏的对话窗口过多: 来自 " + std::to_string(senders) + " 位发送人的共 " + std::to_string(items) +
           " 个未打开的对话窗口未能保留: ";
}

std::string PictureDropWords(int senders, int items)
{
    return "接收的图片过多: 来自 " + std::to_string(senders) + " 位发送人的共 " + std::to_string(items) +
           " 张图片或头像未能保留: ";
}

void TellDropped(CBuddyPanelDlg* panel, const char* title, const std::string& text)
{
    if (panel == nullptr) return;
    const CSettings* settings = panel->Engine().Settings();
    // A setting of 10 is raised to 60, one of 300 stays, and missing settings give 60.
    const int lifetime =
        std::max(kDropNoticeMinSeconds,
                 settings != nullptr ? settings->InfoDelayTime[kMessageNoticeLifetimeIndex] : 0);
    panel->AddNotice({.title = title, .text = text, .lifetime = lifetime, .replacesEarlier = TRUE});
}

DropNotice::DropNotice(QObject& context, const char* title, Words words, Panel panel)
    : m_title(title),
      m_words(words),
      m_panel(std::move(panel)),
      m_report(context, kDropReportDelayMs, [this](int, int) { Tell(); })
{
}

void DropNotice::Count(const SourceDrops& batch)
{
    if (batch.Empty()) return;
    m_batch.Add(batch);
    m_report.Add(0, batch.items);
}

void DropNotice::Tell()
{
    if (m_batch.Empty()) return;
    CBuddyPanelDlg* panel = m_panel();
    // While the notice is still up, 2 new items after 3 told ones make it say 5; once it is gone
    // the tally restarts and it says 2.
    if (panel == nullptr || !panel->ShowsNotice(m_title)) m_untold = {};
    m_untold.Add(std::exchange(m_batch, {}));
    TellDropped(panel, m_title,
                m_words(m_untold.Senders(), m_untold.items) +
                    DroppedSendersText(m_untold, panel != nullptr ? &panel->Engine().Hosts() : nullptr));
}
