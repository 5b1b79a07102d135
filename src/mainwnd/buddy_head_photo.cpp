// A buddy's head photo that has just arrived: it joins the head images and shows in the buddy views,
// the chat windows, the group views and, for the user's own photo, the search bar's status icon.
#include "common/string_helpers.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
#include "mainwnd/shell_services.h"
#include "mainwnd/search_bar_dlg.h"
#include "net/chat_endpoint.h"
#include "net/msg_engine.h"

#include <arpa/inet.h>

void CBuddyPanelDlg::ShowBuddyHeadPhoto(BuddyRecord* buddy)
{
    if (buddy == nullptr) return;
    // The photo just stored is loaded whatever count the record holds: a record whose count was
    // cleared would otherwise ask for the photo with every packet and never show it.
    DWORD photoId = 0;
    const int image = Shell().LoadHeadPhoto(std::string(FixedFieldText(buddy->identity)), &photoId);
    if (image != 0) {
        buddy->headPictureLength = static_cast<LONG>(photoId);
        if (buddy->headIcon < kFirstCustomHeadIcon) buddy->announcedHeadIcon = buddy->headIcon;
        buddy->headIcon = image - 1;
    } else if (buddy->headIcon < 1 || buddy->headIcon >= kFirstCustomHeadIcon) {
        buddy->headIcon = 0;
    }
    ShowBuddyHeadIcon(buddy);
    m_engine.Port().AnyChatWindow([buddy](ChatEndpoint& chat) {
        chat.RefreshPeerRecord(buddy);
        return FALSE;
    });
    m_engine.Port().UpdateBuddyInGroupViews(buddy);

    const DWORD ownAddress = m_engine.Local().address;
    const bool own = buddy->address == ownAddress || buddy->address == htonl(INADDR_LOOPBACK);
    if (own && m_pMainDlg != nullptr && m_pMainDlg->SearchBar() != nullptr)
        m_pMainDlg->SearchBar()->SetStatusIcon(buddy->headIcon + 1);
}
