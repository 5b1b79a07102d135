/*
 * Turns copied message content into one flat run of bytes and back, and makes images of the
 * pictures in it. For a paste, FirstClipboardPicture fetches the bytes, DecodeClipBlock checks and
 * splits them, and ClipItemPicture converts the first item. BlockReader does the bounds checks, so
 * the decoder just stops at the first failed read.
 */
#include "chat/clip_block.h"

#include "common/packed_dib.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>

#include <cstring>

namespace {

// Compared with a length that counts the NUL: 6998 bytes of text give 6999 and are kept, 6999 give
// 7000 and are dropped.
constexpr DWORD kLongestText = 7000;
// A message body holds at most 16383 bytes, so no more picture tags than this can name an item.
constexpr DWORD kMostItems = 16383 / 15;
constexpr DWORD kLargestPicture = 64u << 20;

// Lowest byte first, so 300 is written as 2C 01 00 00.
void PutNumber(std::string& out, DWORD value)
{
    for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Bounded reading from the front of the block.
class BlockReader {
public:
    explicit BlockReader(std::string_view bytes) : m_rest(bytes) {}

    bool Number(DWORD& value)
    {
        if (m_rest.size() < 4) return false;
        value = 0;
        // Starts at the highest byte. The unsigned cast keeps a byte of 0x80 or more from being
        // sign-extended over the others.
        for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(m_rest[i]);
        m_rest.remove_prefix(4);
        return true;
    }
    bool Bytes(DWORD count, std::string_view& out)
    {
        if (m_rest.size() < count) return false;
        // A view into the caller's bytes, not a copy, so it is valid only as long as they are.
        out = m_rest.substr(0, count);
        m_rest.remove_prefix(count);
        return true;
    }

private:
    std::string_view m_rest;
};

}  // namespace

std::string EncodeClipBlock(const ClipBlock& block)
{
    std::string out;
    PutNumber(out, static_cast<DWORD>(block.text.size() + 1));
    out += block.text;
    out += '\0';
    PutNumber(out, static_cast<DWORD>(block.items.size()));
    for (const ClipItem& item : block.items) {
        PutNumber(out, item.id);
        PutNumber(out, static_cast<DWORD>(item.dib.size()));
        out += item.dib;
    }
    return out;
}

bool DecodeClipBlock(std::string_view bytes, ClipBlock& out)
{
    BlockReader reader(bytes);
    DWORD length = 0;
    std::string_view text;
    DWORD count = 0;
    if (!reader.Number(length) || !reader.Bytes(length, text) || !reader.Number(count) || count > kMostItems)
        return false;
    ClipBlock block;
    // Stops at the first NUL, or at the end of the text when there is none. A text that is too
    // long is still read past, so the items after it are found.
    if (length < kLongestText) block.text.assign(text.data(), strnlen(text.data(), text.size()));
    for (DWORD i = 0; i < count; ++i) {
        ClipItem item;
        DWORD size = 0;
        std::string_view dib;
        if (!reader.Number(item.id) || !reader.Number(size) || size > kLargestPicture || !reader.Bytes(size, dib))
            return false;
        item.dib = dib;
        block.items.push_back(std::move(item));
    }
    // The result is handed over only once every item has been read, so a failure leaves out
    // untouched.
    out = std::move(block);
    return true;
}

QImage ClipItemPicture(const ClipItem& item)
{
    if (item.dib.empty()) return {};
    // DibToBitmap takes a global handle, so the bytes are copied into one just for the call.
    HGLOBAL dib = GlobalAllocZeroed(item.dib.size());
    if (!dib) return {};
    std::copy(item.dib.begin(), item.dib.end(), GlobalLock(dib));
    GlobalUnlock(dib);
    QImage bitmap = DibToBitmap(dib);
    GlobalFree(dib);
    return bitmap;
}

QImage FirstClipboardPicture()
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard != nullptr ? clipboard->mimeData() : nullptr;
    const QString format = QString::fromLatin1(kClipFormatName);
    if (data == nullptr || !data->hasFormat(format)) return {};
    const QByteArray bytes = data->data(format);
    ClipBlock block;
    if (!DecodeClipBlock(std::string_view(bytes.constData(), bytes.size()), block) || block.items.empty()) return {};
    return ClipItemPicture(block.items.front());
}
