#pragma once
// Lossless coders for blocks of screen image data. CLzStreamCompressor is the chunk coder of the
// screen stream's LZ blocks: every position is indexed by its two-byte prefix, runs of one byte
// collapse into one node, and a match reaches only into bytes already coded.
#include "platform/win_types.h"

#include <cstdint>
#include <memory>
#include <vector>

class CStreamCompressor {
public:
    virtual ~CStreamCompressor() = default;
    virtual int Compress(const BYTE* in, int length, BYTE* out) = 0;
    virtual BOOL Decompress(BYTE* out, int length, const BYTE* in, int codedLength) = 0;
};

class CLzStreamCompressor : public CStreamCompressor {
public:
    static constexpr int kMaxBlock = 65536;

    CLzStreamCompressor();
    // Codes at most 65536 bytes into out (length + 16 bytes); the coded size, 0 when the coding is not
    // smaller than the block, -1 for a longer block.
    int Compress(const BYTE* in, int length, BYTE* out) override;
    // Restores length bytes; FALSE for a longer block or coded data that leads outside out, outside
    // the bytes already restored or past codedLength.
    BOOL Decompress(BYTE* out, int length, const BYTE* in, int codedLength) override;

private:
    struct Node {
        std::uint16_t position, runEnd, next;
    };
    void Reset();
    void Index(const BYTE* window);

    std::vector<std::uint16_t> m_pairHeads;
    std::unique_ptr<Node[]> m_nodes;
    std::uint16_t m_nextNode = 1;
    int m_processed = 0;
};
