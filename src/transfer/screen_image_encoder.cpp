/*
 * Keeps the last picture next to its coded block, so that a repeated picture, or a repeated chunk
 * of an LZ one, is answered from memory. Encode picks the path: LZ goes to EncodeLz, which works
 * chunk by chunk, while the other codings reuse the whole block or code it afresh. Picture, block
 * and chunk ends describe one and the same picture, so they are replaced or forgotten together.
 */
#include "transfer/screen_image_encoder.h"

#include "transfer/screen_image_coding.h"

#include <algorithm>
#include <cstring>
#include <new>

void CScreenImageEncoder::Forget()
{
    m_picture.clear();
    m_coded.clear();
    m_chunkEnds.clear();
}

HGLOBAL CScreenImageEncoder::Encode(HGLOBAL dib, UINT compression)
{
    const std::size_t size = GlobalSize(dib);
    const BYTE* bytes = GlobalLock(dib);
    HGLOBAL coded = nullptr;
    try {
        if (bytes == nullptr || size == 0) {
            Forget();
        } else if (compression == kScreenLz) {
            coded = EncodeLz(bytes, size);
        } else if (compression == m_compression && size == m_picture.size() &&
                   std::memcmp(bytes, m_picture.data(), size) == 0) {
            coded = GlobalBlockOf(m_coded);
        } else {
            // Emptied first, so that a failed coding leaves no picture for a later call to match.
            Forget();
            coded = EncodeScreenImage(dib, compression);
            if (coded != nullptr) {
                const BYTE* codedBytes = GlobalLock(coded);
                m_coded.assign(codedBytes, codedBytes + GlobalSize(coded));
                GlobalUnlock(coded);
                m_picture.assign(bytes, bytes + size);
            }
        }
    } catch (const std::bad_alloc&) {
        Forget();
        GlobalFree(coded);
        coded = nullptr;
    }
    // Set last, because the comparisons above and in EncodeLz need the coding of the previous
    // picture.
    m_compression = compression;
    GlobalUnlock(dib);
    return coded;
}

HGLOBAL CScreenImageEncoder::EncodeLz(const BYTE* bytes, std::size_t size)
{
    const bool comparable = m_compression == kScreenLz && size == m_picture.size();
    std::vector<BYTE> out;
    std::vector<std::size_t> ends;
    out.reserve(m_coded.size() + kScreenLzChunk);
    for (std::size_t at = 0, chunk = 0; at < size; at += kScreenLzChunk, ++chunk) {
        const std::size_t length = std::min(kScreenLzChunk, size - at);
        if (comparable && std::memcmp(bytes + at, m_picture.data() + at, length) == 0) {
            // A picture of 150000 bytes has chunks of 65536, 65536 and 18928; if only the second
            // changed, the coded bytes up to m_chunkEnds[0] and those from m_chunkEnds[1] to
            // m_chunkEnds[2] are copied.
            const std::size_t from = chunk == 0 ? 0 : m_chunkEnds[chunk - 1];
            out.insert(out.end(), m_coded.begin() + static_cast<std::ptrdiff_t>(from),
                       m_coded.begin() + static_cast<std::ptrdiff_t>(m_chunkEnds[chunk]));
        } else {
            AppendLzChunk(m_lz, bytes + at, length, out);
        }
        ends.push_back(out.size());
    }
    m_picture.assign(bytes, bytes + size);
    m_coded = std::move(out);
    m_chunkEnds = std::move(ends);
    return GlobalBlockOf(m_coded);
}
