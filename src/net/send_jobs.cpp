// The engine window's list of running send jobs.
#include "net/msg_engine.h"
#include "net/send_job_wnd.h"

void CMsgEngine::OnSendJobDone(LPARAM lParam)
{
    DeleteFinishedJob(reinterpret_cast<CSendJobWnd*>(lParam));
}

void CMsgEngine::DeleteFinishedJob(CSendJobWnd* job)
{
    if (job == nullptr) return;
    // The job must leave the list before it is deleted, or its neighbours would still point to
    // freed memory.
    CNodeList::Unlink(job);
    delete job;
}

// The returned job belongs to the engine's list, not to the caller: DeleteFinishedJob unlinks and
// frees it.
CSendJobWnd* StartSendJob(CMsgEngine& engine, const std::vector<BuddyRecord*>& recipients)
{
    auto* job = new CSendJobWnd;
    job->CreateWindowHandle();
    job->Prepare(engine.m_pMsgManager, &engine.m_buddyList, engine.m_pSettings, engine.m_pMessageHook, nullptr,
                 engine.m_pFileShareManager, engine.GetSafeHwnd());
    engine.m_sendJobs.AddHead(job);
    for (BuddyRecord* buddy : recipients)
        job->AddRecipient(buddy);
    job->CreateRecipientStates(static_cast<int>(recipients.size()));
    return job;
}
