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
