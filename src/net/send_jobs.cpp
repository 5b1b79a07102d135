// The engine window's list of running send jobs.
#include "mainwnd/buddy_panel_dlg.h"
#include "net/send_job_wnd.h"

void CBuddyPanelDlg::OnSendJobDone(LPARAM lParam)
{
    DeleteFinishedJob(reinterpret_cast<CSendJobWnd*>(lParam));
}

void CBuddyPanelDlg::DeleteFinishedJob(CSendJobWnd* job)
{
    if (job == nullptr) return;
    CNodeList::Unlink(job);
    delete job;
}
