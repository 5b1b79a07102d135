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
    CNodeList::Unlink(job);
    delete job;
}

CSendJobWnd* StartSendJob(CMsgEngine& engine, const std::vector<BuddyRecord*>& recipients)
{
    auto* job = new CSendJobWnd;
    job->CreateWindowHandle();
    job->Prepare(engine.Manager(), &engine.Hosts(), engine.Settings(), engine.Hook(), nullptr,
                 engine.Shares(), engine.GetSafeHwnd());
    engine.SendJobs().AddHead(job);
    for (BuddyRecord* buddy : recipients)
        job->AddRecipient(buddy);
    job->CreateRecipientStates(static_cast<int>(recipients.size()));
    return job;
}
