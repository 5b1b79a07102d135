// The peer's personal picture in the side panel: the animated picture control placed where painting
// put m_rcPicture, loaded from the copy the picture receiver keeps, and the click that folds it.
#include "chat/chat_dlg.h"

#include "common/picture_files.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "controls/skinned_caption.h"
#include "controls/win_rect.h"
#include "media/head_photos.h"

std::string CChatDlg::PeerPicturePath() const
{
    if (m_peers.empty() || m_peers.front() == nullptr || m_peers.front()->personalPictureLength == 0) return "";
    std::string path;
    const DWORD id = FindHeadPhotoFile(PictureWorkFolder(m_pSettings), kPersonalPictureDigit,
                                       std::string(FixedFieldText(m_peers.front()->identity)), &path);
    return id != 0 ? path : "";
}

void CChatDlg::HidePeerPicture()
{
    m_pictureCtrl.UnLoad();
    m_pictureCtrl.setGeometry(0, 0, 0, 0);
    m_pictureCtrl.hide();
    m_strPeerPictureShown.clear();
}

void CChatDlg::ShowPeerPicture(const std::string& path)
{
    if (path.empty()) {
        HidePeerPicture();
        return;
    }
    const QRect place = ClientToWindow(*this, ToQRect(m_rcPicture));
    // A picture already shown from that file at that place is left as it is (an animation plays on).
    if (m_strPeerPictureShown == path && m_rcPictureShown == place && !m_pictureCtrl.isHidden()) return;
    m_pictureCtrl.move(place.topLeft());
    m_pictureCtrl.SetMaxSize(place.width(), place.height());
    m_pictureCtrl.UnLoad();
    if (!m_pictureCtrl.LoadFile(path.c_str())) {
        HidePeerPicture();
        return;
    }
    if (m_pSettings != nullptr) m_pictureCtrl.SetBkColor(m_pSettings->ChatBkColor1);
    m_pictureCtrl.Draw();
    m_pictureCtrl.show();
    m_strPeerPictureShown = path;
    m_rcPictureShown = place;
}
