// The pictures of the group window: a picture file or a picked face put into the input box, and the pictures of a
// sent message sent once each to the room in chunks, first to the multicast group, then to every
// member on the unicast list. Group chunks are never acknowledged, so no pass follows the first.
#include "groups/group_chat_dlg.h"

#include "chat/face_picking.h"
#include "chat/picture_file_insert.h"
#include "media/picture_preparation.h"
#include "net/msg_manager.h"

#include <algorithm>

void CGroupChatDlg::OnSendPicture()
{
    InsertChosenPictureFile(GetSafeHwnd(), m_editInput, m_pSettings, m_bDoodleMode ? &m_doodle.Board() : nullptr);
}

void CGroupChatDlg::OnFace()
{
    OpenFacePicker(m_pFacePicker, m_btnFaces, m_editInput, m_pSettings, TRUE,
                   [this] { return m_bDoodleMode ? &m_doodle.Board() : nullptr; });
}

void CGroupChatDlg::SendPicture(DWORD picId, CMsgRichEdit* source)
{
    if (source == nullptr || m_pMsgManager == nullptr || m_group.id == 0) return;
    // Each picture goes once per window.
    if (std::any_of(m_pictureJobs.begin(), m_pictureJobs.end(),
                    [picId](const PictureSendJob& job) { return job.pictureId == picId; }))
        return;
    InputBoxPictures pictures([source](DWORD id, BOOL* animated) { return source->FindPicture(id, animated); },
                              m_pSettings);
    PictureSendJob job;
    job.pictureId = picId;
    job.purpose = kPictureForChat;
    job.groupId = m_group.id;
    if (!pictures.PreparePicture(picId, job)) return;
    m_pictureJobs.push_back(std::move(job));
    const LocalIdentity self = m_pMsgManager->Identity();
    HostId room;
    room.address = self.groupAddress;
    room.port = self.port;
    std::vector<const HostId*> recipients{&room};
    for (const GroupMember& member : m_groupMembers) recipients.push_back(&member);
    SendPicturePass(*m_pMsgManager, m_pictureJobs.back(), recipients);
    pictures.PictureSent(m_pictureJobs.back());
}
