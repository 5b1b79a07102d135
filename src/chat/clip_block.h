#pragma once
// The program's own clipboard block for copied message content (format "TOVIK CLIP FORMATE"):
// L (text length + 1), the text and its NUL, n, then n items of picture id, size s and s bytes of a
// packed 24-bit DIB (s 0: the picture is found by id). Numbers are unsigned 32-bit little-endian.
#include "platform/win_types.h"

#include <QImage>

#include <string>
#include <string_view>
#include <vector>

inline constexpr char kClipFormatName[] = "TOVIK CLIP FORMATE";

struct ClipItem {
    DWORD id = 0;
    std::string dib;  // empty when the item carries no picture
};

struct ClipBlock {
    std::string text;  // a message body without font trailer
    std::vector<ClipItem> items;
};

std::string EncodeClipBlock(const ClipBlock& block);

// Reads a block that any program may have put there. A text of 7000 bytes or more is skipped (the
// text is then empty). False, and nothing taken, when a count or size runs past the block's end or
// beyond what a message can hold.
bool DecodeClipBlock(std::string_view bytes, ClipBlock& out);

// The picture an item carries; a null image for an item without one or with a damaged one.
QImage ClipItemPicture(const ClipItem& item);
// The picture of the first item of the block on the clipboard; a null image when there is none.
QImage FirstClipboardPicture();
