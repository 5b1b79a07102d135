// The group window's member list: the online members in the tree 1193, one row per member key, and the
// members on other subnets (the other-subnet addresses of the settings), to whom every group packet
// also goes by unicast since the multicast group does not reach them.
#include "groups/group_chat_dlg.h"

#include "common/settings.h"
#include "common/string_helpers.h"
#include "controls/app_settings.h"
#include "groups/group_chat_links.h"
#include "groups/group_chat_texts.h"
#include "platform/text_encoding.h"

#include <QScreen>

#include <algorithm>

namespace {

constexpr int kBuddyRole = Qt::UserRole;
constexpr int kChatWindowMargin = 10;

BuddyRecord* BuddyOf(const QTreeWidgetItem* item)
{
    return item != nullptr ? static_cast<BuddyRecord*>(item->data(0, kBuddyRole).value<void*>()) : nullptr;
}

void ShowMemberRow(QTreeWidgetItem& item, BuddyRecord* buddy)
{
    item.setText(0, GbkToQString(GroupMemberLabel(*buddy)));
    item.setData(0, kBuddyRole, QVariant::fromValue(static_cast<void*>(buddy)));
    const ImageList* images = AppHeadImages(FALSE);
    if (images == nullptr) return;
    const int image = GroupMemberImage(*buddy, static_cast<int>(images->size()));
    if (image < images->size()) item.setIcon(0, QIcon(images->at(image)));
}

}  // namespace

QTreeWidgetItem* CGroupChatDlg::FindMemberItem(const BuddyRecord* buddy) const
{
    for (int i = 0; i < m_treeMembers.topLevelItemCount(); ++i)
        if (BuddyOf(m_treeMembers.topLevelItem(i)) == buddy) return m_treeMembers.topLevelItem(i);
    return nullptr;
}

void CGroupChatDlg::AddMember(BuddyRecord* buddy)
{
    if (buddy == nullptr) return;
    // The list is not searched: a member added twice gets every group packet twice.
    if (m_pSettings != nullptr && m_pSettings->broadcastAddresses.count(buddy->address) != 0)
        m_groupMembers.push_back(static_cast<const HostId&>(*buddy));
    const std::string_view key = FixedFieldText(buddy->identity);
    for (int i = 0; i < m_treeMembers.topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_treeMembers.topLevelItem(i);
        const BuddyRecord* shown = BuddyOf(item);
        if (shown != nullptr && FixedFieldText(shown->identity) == key) {
            ShowMemberRow(*item, buddy);
            return;
        }
    }
    auto* item = new QTreeWidgetItem(&m_treeMembers);
    ShowMemberRow(*item, buddy);
    // The count strip counts the rows: it follows every row that comes or goes.
    InvalidateCountArea();
}

void CGroupChatDlg::RemoveMember(BuddyRecord* buddy)
{
    if (buddy == nullptr) return;
    const auto entry = std::find_if(m_groupMembers.begin(), m_groupMembers.end(),
                                    [buddy](const GroupMember& member) { return member.address == buddy->address; });
    if (entry != m_groupMembers.end()) m_groupMembers.erase(entry);
    delete FindMemberItem(buddy);
    InvalidateCountArea();
    // The local user's own row goes when the room is left.
    UpdateAdminButtons();
}

void CGroupChatDlg::UpdateMemberItem(BuddyRecord* buddy)
{
    if (buddy == nullptr) return;
    if (QTreeWidgetItem* item = FindMemberItem(buddy)) ShowMemberRow(*item, buddy);
}

void CGroupChatDlg::OnMemberDblClk(QTreeWidgetItem* item)
{
    if (item == nullptr) return;
    m_treeMembers.setCurrentItem(item);
    BuddyRecord* buddy = BuddyOf(item);
    const GroupChatLinks& links = GetGroupChatLinks();
    if (buddy == nullptr || !links.openChatWith) return;
    QWidget* chat = links.openChatWith(buddy);
    if (chat == nullptr) return;
    // The chat window goes beside this one when the desktop has room on the right.
    const QRect frame = frameGeometry();
    const QScreen* screen = this->screen();
    if (screen != nullptr && frame.right() + kChatWindowMargin < screen->geometry().right()) {
        chat->move(frame.right() + 1, chat->frameGeometry().top());
        chat->show();
    }
}
