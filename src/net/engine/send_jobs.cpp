// The engine window's list of running send jobs.
#include "net/engine/send_job_wnd.h"
#include "net/engine/msg_engine_class.h"
#include "net/send_job_order.h"

void CMsgEngine::OnSendJobDone(LPARAM lParam)
{
    DeleteFinishedJob(reinterpret_cast<CSendJobWnd*>(lParam));
}

void CMsgEngine::DeleteFinishedJob(CSendJobWnd* job)
{
    if (job == nullptr) return;
    // The list node is a base of the job itself, so the job must leave the list before the delete;
    // otherwise its neighbours would keep pointing into freed memory.
    CNodeList::Unlink(job);
    delete job;
}

// Both links are read at each call, so a job sees the transfer handler and the port of that
// moment. They capture the engine, which must still exist whenever a job calls them.
SendJobEngineLinks CMsgEngine::SendJobLinks()
{
    return {[this] { return m_handlers.transfers; }, [this] { return &Port(); }};
}

CSendJobWnd* CMsgEngine::StartSendJob(const std::vector<BuddyRecord*>& recipients)
{
    auto* job = new CSendJobWnd;
    job->CreateWindowHandle();
    job->Prepare(Manager(), &Hosts(), m_pSettings, Hook(), nullptr, Shares(), GetSafeHwnd(), SendJobLinks());
    m_sendJobs.AddHead(job);
    for (BuddyRecord* buddy : recipients)
        job->AddRecipient(buddy);
    job->CreateRecipientStates(static_cast<int>(recipients.size()));
    return job;
}

BOOL CMsgEngine::SendThroughJob(const std::vector<BuddyRecord*>& recipients, const SendJobOrder& order)
{
    CSendJobWnd* job = StartSendJob(recipients);
    const BOOL picturesFollow = order.pictures != nullptr ? TRUE : FALSE;
    // The job is finished at 2 halves, text and pictures. Without pictures that half is counted
    // here beforehand, so the end of the text alone brings 1 to 2.
    job->m_nFinishedHalves = picturesFollow ? 0 : 1;
    job->m_strSealedGist = order.sealedGist;
    if (!job->SendText(order.text, order.filePaths, order.several, picturesFollow, FALSE, order.fromPlugin)) {
        // A refused job never ends by itself: it goes at once.
        DeleteFinishedJob(job);
        return FALSE;
    }
    if (picturesFollow) job->SendPictures(order.pictureIds, order.pictures);
    return TRUE;
}
