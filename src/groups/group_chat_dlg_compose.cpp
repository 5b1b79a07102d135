// The composing aids of the group window: the quick-reply menu that an empty Send opens (a reply is
// appended to the input box, not sent) and the emoticon commands.
#include "groups/group_chat_dlg.h"

#include "common/settings.h"
#include "common/string_helpers.h"
#include "controls/menu_table.h"
#include "platform/text_encoding.h"

#include <QAction>
#include <QMenu>
#include <QTextCursor>

namespace {

constexpr UINT kFirstQuickReply = 32772;
constexpr int kQuickReplyCount = 4;
constexpr UINT kEditQuickReplies = 32836;
constexpr UINT kFirstEmoticon = 10000;
constexpr UINT kLastEmoticon = 10099;

}  // namespace

void CGroupChatDlg::ShowQuickReplyMenu()
{
    if (m_pSettings == nullptr) return;
    std::vector<std::string> replies;
    std::vector<MenuEntry> entries;
    for (int i = 0; i < kQuickReplyCount; ++i) replies.emplace_back(FixedFieldText(m_pSettings->ReplyContent[i]));
    for (int i = 0; i < kQuickReplyCount; ++i) entries.push_back(MenuCommand(kFirstQuickReply + i, replies[i].c_str()));
    entries.push_back(MenuSeparator());
    entries.push_back(MenuCommand(kEditQuickReplies, "——自定义快捷回复内容——"));
    m_quickReplyMenu = BuildMenu(entries);
    // The editor of the replies is not part of this program yet.
    if (QAction* edit = FindMenuCommand(m_quickReplyMenu.get(), kEditQuickReplies)) edit->setEnabled(false);
    QObject::connect(m_quickReplyMenu.get(), &QMenu::triggered, this, [this](QAction* action) {
        SendMessage(WM_COMMAND, action->data().toUInt(), 0);
    });
    m_quickReplyMenu->popup(m_btnSend.mapToGlobal(QPoint(0, m_btnSend.height())));
}

BOOL CGroupChatDlg::OnComposeCommand(UINT id)
{
    if (id >= kFirstQuickReply && id < kFirstQuickReply + kQuickReplyCount) {
        if (m_pSettings == nullptr) return TRUE;
        QTextCursor end = m_editInput.textCursor();
        end.movePosition(QTextCursor::End);
        m_editInput.setTextCursor(end);
        m_editInput.InsertTaggedText(std::string(FixedFieldText(m_pSettings->ReplyContent[id - kFirstQuickReply])), 0);
        return TRUE;
    }
    if (id >= kFirstEmoticon && id <= kLastEmoticon) {
        m_editInput.InsertEmoticon(static_cast<int>(id - kFirstEmoticon), 0, FALSE, FALSE);
        return TRUE;
    }
    return FALSE;
}
