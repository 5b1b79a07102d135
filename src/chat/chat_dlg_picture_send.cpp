// The pictures of a message sent through the one-to-one window: each goes to the peer in chunks, and
// the chunks the peer does not acknowledge are sent again on the window's picture timer.
#include "chat/chat_dlg.h"

#include "media/picture_preparation.h"
#include "platform/clock.h"

void CChatDlg::SendPicture(DWORD pictureId, CMsgRichEdit* source)
{
    if (source == nullptr || m_pMsgManager == nullptr || GetSafeHwnd() == nullptr || m_peers.empty()) return;
    const BuddyRecord* peer = m_peers.front();
    if (peer == nullptr || peer->extensionLevel == 0 || m_pictureJobs.Has(pictureId)) return;
    InputBoxPictures pictures([source](DWORD id, BOOL* animated) { return source->FindPicture(id, animated); },
                              m_pSettings);
    PictureSendJob job;
    job.pictureId = pictureId;
    if (!pictures.PreparePicture(pictureId, job)) return;
    job.startTick = GetTickCount();
    SendPicturePass(*m_pMsgManager, job, {peer});
    pictures.PictureSent(job);
    const int period = job.resendPeriod;
    const bool resends = job.maxTries > 0;
    m_pictureJobs.Add(std::move(job));
    if (resends) SetTimer(kPictureResendTimer, period);
}

void CChatDlg::OnPictureChunkAck(DWORD pictureId, int chunkNo)
{
    m_pictureJobs.Acknowledge(pictureId, chunkNo);
}

void CChatDlg::OnPictureResendTick()
{
    if (m_pMsgManager == nullptr || m_peers.empty() || !m_pictureJobs.ResendTick(*m_pMsgManager, *m_peers.front()))
        KillTimer(kPictureResendTimer);
}
