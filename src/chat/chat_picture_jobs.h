#pragma once
// The pictures a one-to-one chat window is sending to its peer: each is kept from its first pass until
// every chunk is acknowledged, its resend passes are used up, or a pass cannot send any chunk. The
// window's picture timer drives the resend passes.
#include "net/picture_chunks.h"

#include <vector>

class ChatPictureJobs {
public:
    BOOL Has(DWORD pictureId) const;
    void Add(PictureSendJob job);
    // The peer acknowledged a chunk (1 to 8000); a picture whose chunks are all acknowledged is done.
    void Acknowledge(DWORD pictureId, int chunkNo);
    // One resend tick: a pass over the unacknowledged chunks of every picture. FALSE when no chunk was
    // sent at all, which ends the timer.
    BOOL ResendTick(CMsgManager& manager, const HostId& peer);
    std::size_t Count() const { return m_jobs.size(); }

private:
    std::vector<PictureSendJob> m_jobs;
};
