/*
 * Builds the popup menu of quick replies and carries out its commands. Show fills the menu from
 * the settings, adds the plug-ins' items and passes each chosen command to runCommand; Run either
 * puts the reply into the input box or opens the editor. Run is static and reads the settings
 * anew, so it does not depend on the menu still existing.
 */
#include "chat/quick_reply_menu.h"

#include "chat/msg_rich_edit.h"
#include "chat/quick_reply_dlg.h"
#include "common/settings.h"
#include "controls/menu_table.h"
#include "controls/plugin_menus.h"
#include "platform/message_box.h"

#include <QAction>
#include <QMenu>
#include <QTextCursor>

QuickReplyMenu::QuickReplyMenu() = default;
// Defined here, where QMenu is a complete type: the header only declares it, and the unique_ptr
// needs the full type to delete it.
QuickReplyMenu::~QuickReplyMenu() = default;

void QuickReplyMenu::Show(CSettings* settings, QWidget* sendButton, std::int32_t pluginKind,
                          const std::function<void(UINT)>& runCommand)
{
    if (settings == nullptr || sendButton == nullptr) return;
    const QuickReplyTexts replies = LoadQuickReplies(*settings);
    std::vector<MenuEntry> entries;
    for (int i = 0; i < kQuickReplyCount; ++i)
        entries.push_back(MenuCommand(kFirstQuickReply + i, replies[i].c_str()));
    entries.push_back(MenuSeparator());
    entries.push_back(MenuCommand(kEditQuickReplies, "——自定义快捷回复内容——"));
    // popup returns at once, so the menu has to outlive this call as a member; assigning a new one
    // deletes the one before.
    m_menu = BuildMenu(entries);
    InsertPluginMenuItems(pluginKind, m_menu.get());
    // The lambda holds its own copy of runCommand, because the caller's reference may be gone when
    // an item is chosen.
    QObject::connect(m_menu.get(), &QMenu::triggered, m_menu.get(),
                     [runCommand](QAction* action) { runCommand(action->data().toUInt()); });
    m_menu->popup(sendButton->mapToGlobal(QPoint(0, sendButton->height())));
}

BOOL QuickReplyMenu::Run(UINT command, CSettings* settings, CMsgRichEdit& input, QWidget* dialogParent)
{
    const int slot = QuickReplySlotOf(command);
    if (slot < 0 && command != kEditQuickReplies) return FALSE;
    // The command is still this menu's, so it counts as handled although nothing can be done.
    if (settings == nullptr) return TRUE;
    if (slot >= 0) {
        // Moving the cursor to the end also drops a selection, so the reply does not replace
        // selected text.
        QTextCursor end = input.textCursor();
        end.movePosition(QTextCursor::End);
        input.setTextCursor(end);
        input.InsertTaggedText(LoadQuickReplies(*settings)[slot], 0);
        input.setFocus();
        return TRUE;
    }
    CQuickReplyDlg dialog(dialogParent);
    dialog.m_texts = LoadQuickReplies(*settings);
    if (dialog.DoModal() != IDOK) return TRUE;
    StoreQuickReplies(*settings, dialog.m_texts);
    settings->Save(1, TRUE, FALSE);
    return TRUE;
}
