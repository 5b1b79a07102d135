/*
 * Steps through GIF blocks with a single offset into data that the caller owns. Attach checks the
 * head and sets the offset behind the global colour table; PeekBlockKind classifies the block
 * there, BlockLength measures it and SkipBlock moves on. CountFrames and ExtractFrame both advance
 * that same offset, so a caller that counts first must call RewindBlocks before it extracts.
 */
#include "media/gif_frames.h"

#include <cstring>

namespace {

constexpr DWORD kScreenEnd = 13;  // header and logical screen descriptor

// The top bit says whether there is a table, the low three bits give its size as 3 * 2^(n+1)
// bytes: 0x80 means 6 bytes, 0x87 means 768.
DWORD ColourTableSize(BYTE packed)
{
    return (packed & 0x80) != 0 ? 3u * (1u << ((packed & 7) + 1)) : 0u;
}

}  // namespace

BOOL GifBlockParser::Attach(const BYTE* data, DWORD size)
{
    // Detaching first means that a refused buffer leaves no earlier data attached.
    Detach();
    if (data == nullptr || size < kScreenEnd) return FALSE;
    if (std::memcmp(data, "GIF87a", 6) != 0 && std::memcmp(data, "GIF89a", 6) != 0) return FALSE;
    const DWORD table = ColourTableSize(data[10]);
    if (size < kScreenEnd + table) return FALSE;
    m_data = data;
    m_dataSize = size;
    m_globalTableSize = table;
    RewindBlocks();
    return TRUE;
}

void GifBlockParser::Detach()
{
    m_data = nullptr;
    m_dataSize = m_parseOffset = m_globalTableSize = 0;
}

WORD GifBlockParser::ScreenWidth() const
{
    return WordAt(6);
}

WORD GifBlockParser::ScreenHeight() const
{
    return WordAt(8);
}

BOOL GifBlockParser::BackgroundColour(COLORREF* colour) const
{
    if (m_data == nullptr || m_globalTableSize == 0) return FALSE;
    // The index may point beyond a short table: index 255 with 4 entries gives 13 + 765 = 778,
    // past the table's end at 25, and the result is FALSE with colour untouched.
    const DWORD entry = kScreenEnd + 3u * At(11);
    if (entry + 3 > kScreenEnd + m_globalTableSize) return FALSE;
    *colour = RGB(At(entry), At(entry + 1), At(entry + 2));
    return TRUE;
}

void GifBlockParser::RewindBlocks()
{
    m_parseOffset = kScreenEnd + m_globalTableSize;
}

int GifBlockParser::PeekBlockKind() const
{
    if (m_data == nullptr || m_parseOffset >= m_dataSize) return kGifUnknownBlock;
    switch (At(m_parseOffset)) {
    case 0x2C: return kGifImageBlock;
    case 0x3B: return kGifTrailerBlock;
    case 0x21:
        // An introducer that is the last byte reads its label as 0 through At and so counts as
        // unknown.
        switch (At(m_parseOffset + 1)) {
        case 0xFF: return kGifApplicationBlock;
        case 0xFE: return kGifCommentBlock;
        case 0xF9: return kGifGraphicControlBlock;
        case 0x01: return kGifPlainTextBlock;
        default: return kGifUnknownBlock;
        }
    default: return kGifUnknownBlock;
    }
}

// Counts the size bytes and the closing zero as well: 03 a b c 00 gives 5. A size that leads past
// the data ends the loop without a terminator and gives -1.
int GifBlockParser::SubBlocksLength(DWORD offset) const
{
    if (m_data == nullptr) return -1;
    DWORD at = offset;
    while (at < m_dataSize) {
        const BYTE size = m_data[at];
        at += 1u + size;
        if (size == 0) return static_cast<int>(at - offset);
    }
    return -1;
}

int GifBlockParser::BlockLength() const
{
    // The bytes before the first sub-block. An image has a 10-byte descriptor, its local colour
    // table and one code-size byte; the control extension's 8 already include its terminator, so
    // no chain is followed.
    DWORD fixed = 0;
    bool chained = true;
    switch (PeekBlockKind()) {
    case kGifApplicationBlock: fixed = 14; break;
    case kGifCommentBlock: fixed = 2; break;
    case kGifGraphicControlBlock: fixed = 8, chained = false; break;
    case kGifPlainTextBlock: fixed = 15; break;
    case kGifImageBlock: fixed = 11 + ColourTableSize(At(m_parseOffset + 9)); break;
    case kGifTrailerBlock: fixed = 1, chained = false; break;
    default: return -1;
    }
    if (!chained) return static_cast<int>(fixed);
    if (m_parseOffset + fixed >= m_dataSize) return -1;
    const int chain = SubBlocksLength(m_parseOffset + fixed);
    return chain < 0 ? -1 : static_cast<int>(fixed) + chain;
}

BOOL GifBlockParser::SkipBlock()
{
    const int length = BlockLength();
    // BlockLength does not compare the unchained kinds with the end of the data, so the check here
    // is what stops a cut-off control extension.
    if (length < 1 || m_parseOffset + static_cast<DWORD>(length) > m_dataSize) return FALSE;
    m_parseOffset += static_cast<DWORD>(length);
    return TRUE;
}

BOOL GifBlockParser::SkipToFrameBlock()
{
    // Ends on all input, because a successful SkipBlock moves forward by at least one byte.
    for (;;) {
        const int kind = PeekBlockKind();
        if (kind == kGifGraphicControlBlock || kind == kGifImageBlock || kind == kGifPlainTextBlock ||
            kind == kGifTrailerBlock)
            return TRUE;
        if (kind == kGifUnknownBlock || !SkipBlock()) return FALSE;
    }
}

// Must group blocks exactly as ExtractFrame does, or CountFrames would disagree with the frames
// that can be cut out.
BOOL GifBlockParser::SkipGraphicBlock()
{
    if (!SkipToFrameBlock() || PeekBlockKind() == kGifTrailerBlock) return FALSE;
    if (PeekBlockKind() == kGifGraphicControlBlock) {
        if (!SkipBlock()) return FALSE;
        // What follows the control extension up to its image (or text) belongs to the same frame.
        for (int kind; (kind = PeekBlockKind()) != kGifImageBlock && kind != kGifPlainTextBlock;)
            if (kind == kGifTrailerBlock || kind == kGifUnknownBlock || !SkipBlock()) return FALSE;
    }
    return SkipBlock();
}

int GifBlockParser::CountFrames()
{
    RewindBlocks();
    int count = 0;
    while (SkipGraphicBlock()) ++count;
    return count;
}

BOOL GifBlockParser::ExtractFrame(GifFrameData* frame)
{
    if (m_data == nullptr || frame == nullptr) return FALSE;
    // The struct may be reused from the frame before, so a frame without control extension must
    // not inherit its disposal.
    frame->disposal = 0;
    if (!SkipToFrameBlock() || PeekBlockKind() == kGifTrailerBlock) return FALSE;
    const DWORD start = m_parseOffset;
    if (PeekBlockKind() == kGifGraphicControlBlock) {
        frame->delay = WordAt(m_parseOffset + 4);
        // Bits 2 to 4 of the packed byte: 0x09 gives 2.
        frame->disposal = (At(m_parseOffset + 3) >> 2) & 7;
        if (!SkipBlock()) return FALSE;
        for (int kind; (kind = PeekBlockKind()) != kGifImageBlock && kind != kGifPlainTextBlock;)
            if (kind == kGifTrailerBlock || kind == kGifUnknownBlock || !SkipBlock()) return FALSE;
    } else {
        frame->delay = kGifNoDelay;
    }
    // The fields are read before SkipBlock moves the offset off the descriptor.
    if (PeekBlockKind() == kGifImageBlock) {
        frame->left = WordAt(m_parseOffset + 1);
        frame->top = WordAt(m_parseOffset + 3);
        frame->width = WordAt(m_parseOffset + 5);
        frame->height = WordAt(m_parseOffset + 7);
    }
    if (!SkipBlock()) return FALSE;
    // Since the offset now stands behind the frame, start to offset is one unbroken run, including
    // comments between control extension and image. With a 12-byte colour table and 100 bytes of
    // blocks the result is 25 + 100 + 1 = 126 bytes.
    const DWORD head = kScreenEnd + m_globalTableSize;
    const DWORD body = m_parseOffset - start;
    frame->gif.resize(head + body + 1);
    std::memcpy(frame->gif.data(), m_data, head);
    std::memcpy(frame->gif.data() + head, m_data + start, body);
    frame->gif.back() = 0x3B;
    return TRUE;
}
