#pragma once
// Walks the blocks of GIF data and cuts an animated GIF into single-frame GIFs, each of which a plain
// picture decoder reads as a still GIF: the source's header, screen descriptor and global colour
// table, the frame's blocks (graphic control extension through image), and a trailer. Nothing is read
// beyond the data: a block that would run past the end ends the walk.
#include "platform/win_types.h"

#include <cstdint>
#include <vector>

enum GifBlockKind {
    kGifUnknownBlock = 0,
    kGifApplicationBlock = 1,
    kGifCommentBlock = 2,
    kGifGraphicControlBlock = 3,
    kGifPlainTextBlock = 4,
    kGifImageBlock = 5,
    kGifTrailerBlock = 6,
};

inline constexpr DWORD kGifNoDelay = 0xFFFFFFFF;  // a frame without graphic control extension

// One frame as ExtractFrame cuts it out.
struct GifFrameData {
    std::vector<BYTE> gif;  // a complete single-frame GIF
    DWORD delay = kGifNoDelay;  // hundredths of a second
    // The image's size and place in the logical screen; a plain-text frame keeps what the caller had.
    int width = 0, height = 0, left = 0, top = 0;
    DWORD disposal = 0;
};

class GifBlockParser {
public:
    // The data stay the caller's and must outlive the parse. FALSE (and nothing attached) unless they
    // start with "GIF87a" or "GIF89a" and hold the screen descriptor and the global colour table.
    BOOL Attach(const BYTE* data, DWORD size);
    void Detach();

    WORD ScreenWidth() const;
    WORD ScreenHeight() const;
    // The global colour table's size in bytes (0 without one) and its entry at the background index.
    DWORD GlobalTableSize() const { return m_globalTableSize; }
    BOOL BackgroundColour(COLORREF* colour) const;

    void RewindBlocks();
    int PeekBlockKind() const;
    int BlockLength() const;  // -1 for an unrecognised block or one that runs past the end
    int SubBlocksLength(DWORD offset) const;  // -1 when the chain runs past the end
    BOOL SkipBlock();
    BOOL SkipGraphicBlock();
    // The number of frames, from the first block on.
    int CountFrames();
    // The next frame; FALSE when there is none. Only an image block sets the frame's size and place.
    BOOL ExtractFrame(GifFrameData* frame);

    DWORD ParseOffset() const { return m_parseOffset; }

private:
    BYTE At(DWORD offset) const { return offset < m_dataSize ? m_data[offset] : 0; }
    WORD WordAt(DWORD offset) const { return static_cast<WORD>(At(offset) | (At(offset + 1) << 8)); }
    // Skips blocks until one of the frame kinds (control extension, image, plain text) or the trailer;
    // FALSE on an unrecognised block or a failed skip.
    BOOL SkipToFrameBlock();

    const BYTE* m_data = nullptr;
    DWORD m_dataSize = 0;
    DWORD m_parseOffset = 0;
    DWORD m_globalTableSize = 0;
};
