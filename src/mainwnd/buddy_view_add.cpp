// Putting one buddy into the active view: its row at its sorted place, its head image, the requests
// for what a newly seen peer can tell, the online count and the online notice.
#include "chat/multi_chat_dlg.h"
#include "chat/multi_chat_recipients.h"
#include "common/ip_address_text.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "controls/user_list_ctrl.h"
#include "groups/group_commands.h"
#include "mainwnd/buddy_online_notice.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "net/host_display_text.h"
#include "mainwnd/buddy_tree_ctrl.h"
#include "mainwnd/shell_services.h"
#include "net/buddy_notice.h"
#include "net/list_update_count.h"
#include "net/message_commands.h"
#include "net/msg_engine.h"
#include "net/msg_manager.h"

#include <QTimer>

#include <arpa/inet.h>
#include <string>
#include <vector>

namespace {
constexpr int kOnlineNoticeLifetimeIndex = 1;
constexpr int kLastStockHeadImage = 83;
constexpr int kLastRowField = 5;
// However many buddies enter meanwhile, the list's columns are sized once per frame.
constexpr int kFrameMs = 16;

bool IsStockHeadImage(LONG image)
{
    return image >= 1 && image <= kLastStockHeadImage;
}

// Shows the buddy's head photo when it announces one and its copy is here; otherwise keeps a head
// image that the built-in pictures can show. Returns the id of the photo found (0 for none).
int SettleHeadImage(ShellServices& shell, BuddyRecord& buddy)
{
    if (buddy.extensionLevel == 0) return 0;
    if (buddy.headPictureLength == 0) {
        if (!IsStockHeadImage(buddy.headIcon)) buddy.headIcon = 0;
        buddy.announcedHeadIcon = buddy.headIcon;
        return 0;
    }
    DWORD photoId = 0;
    const int image = shell.LoadHeadPhoto(std::string(FixedFieldText(buddy.identity)), &photoId);
    if (image == 0) {
        if (!IsStockHeadImage(buddy.headIcon)) buddy.headIcon = 0;
        return 0;
    }
    if (buddy.headIcon < kFirstCustomHeadIcon) buddy.announcedHeadIcon = buddy.headIcon;
    buddy.headIcon = image - 1;
    return static_cast<int>(photoId);
}

// A buddy shown online appears in the group rooms it is a member of (the shell's group rules).
void OfferToGroupRooms(CBuddyPanelDlg& panel, BuddyRecord* buddy)
{
    if (CGroupCommands* commands = panel.Shell().GroupCommands()) commands->ShowMemberOnline(buddy);
}

int RowImageOf(const BuddyRecord& buddy)
{
    return buddy.extensionLevel != 0 ? buddy.headIcon + 1 : 0;
}

}  // namespace

void CBuddyPanelDlg::AddBuddyToView(BuddyRecord* buddy, BOOL announce, BOOL isNew, BOOL adjustColumns)
{
    if (buddy == nullptr) return;
    DumpHostListSoon();
    const DWORD ownAddress = m_engine.Local().address;
    if (m_engine.IdentityPassDone() == 0 && isNew) {
        // Not shown before the first rebuild, which lists it; only what the peer must be asked goes out.
        RequestBuddyPictures(buddy, SettleHeadImage(Shell(), *buddy));
        // The user's own record is the one the search bar's status icon waits for.
        if ((m_bOwnIconPending != 0 && buddy->address == ownAddress) ||
            buddy->address == htonl(INADDR_LOOPBACK))
            m_bOwnIconPending = 0;
        OfferToGroupRooms(*this, buddy);
        return;
    }
    // The multi-person window lists newcomers while it is seen, whatever the panel's view shows.
    if (CMultiChatDlg* multi = Shell().VisibleMultiChat(); multi != nullptr && isNew) multi->AddUser(buddy, TRUE);
    const bool treeStyle = AddsToTree();
    if (treeStyle ? m_tree == nullptr : m_list == nullptr) return;
    ++ListUpdateCount;

    std::vector<std::string> texts = RecipientRowTexts(*buddy);
    texts[0] = NameWithClaimSign(*buddy, m_engine.Settings());  // the tree draws the sign itself
    const int listRow = treeStyle ? 0 : GetListInsertIndex(buddy);
    const HTREEITEM treeAfter = treeStyle ? GetTreeInsertAfter(buddy) : nullptr;
    const int headPhotoFound = SettleHeadImage(Shell(), *buddy);
    const int image = RowImageOf(*buddy);
    if (treeStyle) {
        m_tree->AddBuddy(buddy, image, treeAfter, TRUE, TRUE, FALSE);
    } else {
        m_list->SetRow(listRow, kLastRowField, &texts, image);
    }
    if (isNew) RequestBuddyPictures(buddy, headPhotoFound);

    if (!treeStyle) {
        m_list->SetItemData(listRow, reinterpret_cast<quintptr>(buddy));
        if (adjustColumns) SizeListColumnsSoon();
    }
    if (isNew) m_engine.ShowOnlineCount();
    --ListUpdateCount;

    if (isNew) {
        OfferOnlineNotice(buddy, announce);
        OfferToGroupRooms(*this, buddy);
    }
    if (m_engine.Port().HasMainWindow()) {
        m_engine.Port().BuddyViews().FirePluginUserEvent(
            PluginUserEvent::kBuddyOnline,
            {texts[0], std::string(FixedFieldText(buddy->announcedNickname)), texts[1], texts[2], texts[4],
             texts[3], texts[5], std::string(FixedFieldText(buddy->identity))});
    }
}

void CBuddyPanelDlg::SizeListColumnsSoon()
{
    if (m_bListColumnsDue) return;
    m_bListColumnsDue = true;
    QTimer::singleShot(kFrameMs, this, [this] {
        m_bListColumnsDue = false;
        SizeListColumns();
    });
}

void CBuddyPanelDlg::RequestBuddyPictures(BuddyRecord* buddy, int headPhotoFound)
{
    if (buddy->extensionLevel == 0 || m_engine.Manager() == nullptr) return;
    const LONG pictureFound = static_cast<LONG>(Shell().FindHeadPicture(std::string(FixedFieldText(buddy->identity))));
    m_engine.Manager()->SendNumber(buddy, kCommandGetPersonalText, 0, 0, 0);
    if (headPhotoFound != buddy->headPictureLength)
        m_engine.Manager()->SendNumber(buddy, kCommandGetHeadPicture, 0, 0, 0);
    if (pictureFound != buddy->personalPictureLength)
        m_engine.Manager()->SendNumber(buddy, kCommandGetPersonalPicture, 0, 0, 0);
}

void CBuddyPanelDlg::OfferOnlineNotice(BuddyRecord* buddy, BOOL announce)
{
    if (m_engine.Settings() == nullptr) return;
    const OnlineNoticeContext context{announce, m_engine.Local().address, m_bViewFilled,
                                      m_engine.PresenceNoticesOn()};
    if (!OnlineNoticeWanted(*m_engine.Settings(), *buddy, context)) return;
    AddNotice({.title = kOnlineNoticeTitle,
               .text = FormatOnlineNoticeText(*buddy),
               .link = BuddyNoticeLink(*buddy),
               .icon = RowImageOf(*buddy),
               .lifetime = m_engine.Settings()->InfoDelayTime[kOnlineNoticeLifetimeIndex],
               .source = *buddy});
}
