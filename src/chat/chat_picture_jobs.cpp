/*
 * Keeps the list of pictures in transit. A job enters through Add, Acknowledge marks its chunks
 * off, and ResendTick passes over whatever is left. A job leaves the list on its last
 * acknowledgement or during a tick.
 */
#include "chat/chat_picture_jobs.h"

#include <algorithm>

BOOL ChatPictureJobs::Has(DWORD pictureId) const
{
    return std::any_of(m_jobs.begin(), m_jobs.end(), [&](const PictureSendJob& job) { return job.pictureId == pictureId; });
}

void ChatPictureJobs::Add(PictureSendJob job)
{
    m_jobs.push_back(std::move(job));
}

void ChatPictureJobs::Acknowledge(DWORD pictureId, int chunkNo)
{
    if (chunkNo < 1 || chunkNo > kMaxPictureChunks) return;
    const auto job = std::find_if(m_jobs.begin(), m_jobs.end(),
                                  [&](const PictureSendJob& candidate) { return candidate.pictureId == pictureId; });
    // A repeated acknowledgement is ignored, since counting a chunk twice would end the job while
    // another is still missing.
    if (job == m_jobs.end() || job->acked[chunkNo - 1] != 0) return;
    job->acked[chunkNo - 1] = 1;
    if (++job->ackedCount >= job->chunkCount) m_jobs.erase(job);
}

BOOL ChatPictureJobs::ResendTick(CMsgManager& manager, const HostId& peer)
{
    const std::vector<const HostId*> recipients = {&peer};
    int sentThisTick = 0;
    for (auto job = m_jobs.begin(); job != m_jobs.end();) {
        if (job->ackedCount >= job->chunkCount || job->maxTries == 0) {
            job = m_jobs.erase(job);
            continue;
        }
        const int sent = SendPicturePass(manager, *job, recipients);
        sentThisTick += sent;
        // With maxTries 3, the pass that brings passes to 4 is the job's last.
        if (sent == 0 || ++job->passes > job->maxTries) {
            job = m_jobs.erase(job);
            continue;
        }
        ++job;
    }
    return sentThisTick > 0 ? TRUE : FALSE;
}
