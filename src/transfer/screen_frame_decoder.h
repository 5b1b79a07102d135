#pragma once
// The remote viewer's pictures, decoded away from the window's thread and one at a time: a frame that
// arrives while the last one is still being decoded or shown is skipped, so a peer that sends huge
// frames slows only its own pictures, never the program. A picture larger than any real desktop is
// not decoded at all.
#include "platform/global_memory.h"
#include "platform/win_types.h"
#include "transfer/remote_viewer_link.h"

#include <QImage>

#include <atomic>
#include <cstdint>
#include <functional>

class ScreenFrameDecoder {
public:
    // Two 4K screens side by side.
    static constexpr std::uint64_t kMaxPixels = 7680ull * 2160;

    // From the decoding thread: the picture of a frame, null when it could not be decoded or was
    // too large. The next frame is taken only once Shown is called.
    std::function<void(QImage picture)> onDecoded;

    // Takes the block (frees it): FALSE when it is skipped because an earlier frame is not shown yet.
    bool Submit(HGLOBAL block, UINT compression);
    // The window is done with the last picture.
    void Shown() { m_busy = false; }
    bool Busy() const { return m_busy; }

private:
    void Decode(HGLOBAL block, UINT compression);

    std::atomic<bool> m_busy{false};
    LinkJobThread m_thread;  // the last member: it ends, waiting for a decode, before the rest go
};

// A coded screen picture as an image; null when it cannot be decoded or has more than maxPixels pixels.
QImage DecodeScreenPicture(HGLOBAL block, UINT compression, std::uint64_t maxPixels);
