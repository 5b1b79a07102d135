/*
 * Compresses a block by replacing repeated stretches with a length and a distance, and codes these
 * and the remaining literals with an arithmetic coder. The encoder and the decoder share
 * ArithmeticState, whose model of characters changes after each symbol, so both must make the same
 * updates in the same order. Encode takes matches from the finder, codes a character and, for a
 * match, a distance after it, then flushes the last bits. Decode reverses this with its own ring
 * of recent output until the announced length is reached.
 */
#include "transfer/lz_classic_coders.h"
#include "transfer/ring_match_finder.h"

#include <memory>
#include <new>

namespace {

constexpr int kLongest = 60;
constexpr int kRing = RingMatchFinder::kRing;
constexpr int kThreshold = RingMatchFinder::kThreshold;
constexpr int kSymbols = 256 - kThreshold + kLongest;  // 314
constexpr unsigned long kQ1 = 1ul << 15, kQ2 = 2 * kQ1, kQ3 = 3 * kQ1, kQ4 = 4 * kQ1;
// After renormalising, high - low is above kQ1, so a total of at most kMaxCum leaves each coded
// symbol a non-empty interval. The product in Narrow also stays below 2^32: 131072 * 32767 =
// 4294836224.
constexpr unsigned kMaxCum = kQ1 - 1;

// The adaptive models of characters (bytes and match lengths) and of match distances, and the
// arithmetic coder's registers.
struct ArithmeticState {
    unsigned long low = 0, high = kQ4, value = 0;
    int shifts = 0;
    int charToSym[kSymbols];
    int symToChar[kSymbols + 1];
    unsigned symFreq[kSymbols + 1], symCum[kSymbols + 1], positionCum[kRing + 1];

    ArithmeticState()
    {
        symCum[kSymbols] = 0;
        // Cumulative counts fall as the index rises: at the start symCum[314] is 0 and symCum[0],
        // the total, is 314.
        for (int sym = kSymbols; sym >= 1; --sym) {
            const int ch = sym - 1;
            charToSym[ch] = sym;
            symToChar[sym] = ch;
            symFreq[sym] = 1;
            symCum[sym - 1] = symCum[sym] + symFreq[sym];
        }
        // Real symbols have a frequency of at least 1, so this 0 stops the search in UpdateModel
        // at index 1.
        symFreq[0] = 0;
        symToChar[0] = 0;
        positionCum[kRing] = 0;
        // Distances keep fixed weights that favour near ones: index 1 gets 10000 / 201 = 49, index
        // 1000 gets 8.
        for (int i = kRing; i >= 1; --i) positionCum[i - 1] = positionCum[i] + 10000 / (i + 200);
    }

    void UpdateModel(int sym)
    {
        // At the limit the frequencies are halved, rounding up so that none falls to 0, and the
        // cumulative counts are rebuilt from the last symbol down.
        if (symCum[0] >= kMaxCum) {
            unsigned c = 0;
            for (int i = kSymbols; i > 0; --i) {
                symCum[i] = c;
                c += (symFreq[i] = (symFreq[i] + 1) >> 1);
            }
            symCum[0] = c;
        }
        // Symbols stay sorted by falling frequency. With frequencies 5, 3, 3, 3, raising symbol 4
        // swaps its character with that of symbol 2, whose frequency becomes 4.
        int i = sym;
        while (symFreq[i] == symFreq[i - 1]) --i;
        if (i < sym) {
            const int chI = symToChar[i], chSym = symToChar[sym];
            symToChar[i] = chSym;
            symToChar[sym] = chI;
            charToSym[chI] = sym;
            charToSym[chSym] = i;
        }
        ++symFreq[i];
        while (--i >= 0) ++symCum[i];
    }

    // Narrows the interval to [cum[index], cum[index - 1]) of total cum[0].
    void Narrow(const unsigned* cum, int index)
    {
        const unsigned long range = high - low;
        // high is set first because both lines need the old low.
        high = low + (range * cum[index - 1]) / cum[0];
        low += (range * cum[index]) / cum[0];
    }
};

class ArithmeticEncoder : public ArithmeticState {
public:
    std::vector<BYTE> out;

    void EncodeChar(int ch)
    {
        const int sym = charToSym[ch];
        Narrow(symCum, sym);
        Renormalise();
        // The model changes only after the symbol is coded, because the decoder can update its own
        // only once it knows the symbol.
        UpdateModel(sym);
    }
    void EncodePosition(int position)
    {
        Narrow(positionCum, position + 1);
        Renormalise();
    }
    void EncodeEnd()
    {
        // One more pending bit makes the closing bits name a quarter that lies wholly inside the
        // interval. The seven zeros then push out a partly filled byte.
        ++shifts;
        Output(low < kQ1 ? 0 : 1);
        for (int i = 0; i < 7; ++i) PutBit(0);
    }

private:
    void PutBit(int bit)
    {
        if (bit) m_buffer |= m_mask;
        if ((m_mask >>= 1) == 0) {
            out.push_back(static_cast<BYTE>(m_buffer));
            m_buffer = 0;
            m_mask = 128;
        }
    }
    void Output(int bit)
    {
        PutBit(bit);
        for (; shifts > 0; --shifts) PutBit(!bit);
    }
    void Renormalise()
    {
        for (;;) {
            if (high <= kQ2) {
                Output(0);
            } else if (low >= kQ2) {
                Output(1);
                low -= kQ2;
                high -= kQ2;
            } else if (low >= kQ1 && high <= kQ3) {
                // The interval straddles the middle, so its next bit is still open. Output later
                // writes that bit followed by one opposite bit for each shift counted here.
                ++shifts;
                low -= kQ1;
                high -= kQ1;
            } else {
                break;
            }
            low += low;
            high += high;
        }
    }

    unsigned m_buffer = 0, m_mask = 128;
};

class ArithmeticDecoder : public ArithmeticState {
public:
    ArithmeticDecoder(const BYTE* in, int length) : m_in(in), m_length(length)
    {
        // Fills value with 17 bits, the width of the registers (kQ4 is 2^17).
        for (int i = 0; i < 15 + 2; ++i) value = 2 * value + GetBit();
    }

    int DecodeChar()
    {
        const int sym = DecodeIndex(symCum, kSymbols);
        const int ch = symToChar[sym];
        UpdateModel(sym);
        return ch;
    }
    int DecodePosition() { return DecodeIndex(positionCum, kRing) - 1; }

private:
    // The index i (1 to last) whose interval [cum[i], cum[i - 1]) holds the value, which it then takes.
    int DecodeIndex(const unsigned* cum, int last)
    {
        const unsigned long range = high - low;
        // Inverts the scaling of Narrow; the search below then finds the smallest i with cum[i] <=
        // x.
        const unsigned x = static_cast<unsigned>(((value - low + 1) * cum[0] - 1) / range);
        int i = 1, j = last;
        while (i < j) {
            const int k = (i + j) / 2;
            if (cum[k] > x)
                i = k + 1;
            else
                j = k;
        }
        Narrow(cum, i);
        Renormalise();
        return i;
    }

    // Past the end of the input the stream reads as zero bits.
    int GetBit()
    {
        if ((m_mask >>= 1) == 0) {
            m_buffer = m_at < m_length ? m_in[m_at] : 0;
            ++m_at;
            m_mask = 128;
        }
        return (m_buffer & m_mask) != 0;
    }
    void Renormalise()
    {
        for (;;) {
            // value moves with low and high so that it stays between them. An interval in the
            // lower half needs no subtraction and goes straight to the doubling.
            if (low >= kQ2) {
                value -= kQ2;
                low -= kQ2;
                high -= kQ2;
            } else if (low >= kQ1 && high <= kQ3) {
                value -= kQ1;
                low -= kQ1;
                high -= kQ1;
            } else if (high > kQ2) {
                break;
            }
            low += low;
            high += high;
            value = 2 * value + GetBit();
        }
    }

    const BYTE* m_in;
    int m_length;
    int m_at = 0;
    unsigned m_buffer = 0, m_mask = 0;
};

}  // namespace

HGLOBAL CLzariCoder::Encode(const BYTE* in, int length)
{
    if (in == nullptr || length <= 0) return nullptr;
    try {
        auto coder = std::make_unique<ArithmeticEncoder>();
        auto finder = std::make_unique<RingMatchFinder>(kLongest, true);
        for (int i = 0; i < 4; ++i) coder->out.push_back(static_cast<BYTE>(static_cast<UINT>(length) >> (8 * i)));
        SlideOverInput(*finder, in, length, [&](int r) {
            // A match of kThreshold bytes or fewer goes out as one literal. Longer ones share the
            // alphabet of the bytes: length 3 is character 256, length 60 is 313.
            if (finder->matchLength <= kThreshold) {
                finder->matchLength = 1;
                coder->EncodeChar(finder->text[r]);
            } else {
                coder->EncodeChar(255 - kThreshold + finder->matchLength);
                coder->EncodePosition(finder->matchPosition - 1);
            }
            return finder->matchLength;
        });
        coder->EncodeEnd();
        return GlobalBlockOf(coder->out);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

HGLOBAL CLzariCoder::Decode(const BYTE* in, int length)
{
    if (in == nullptr || length < 5) return nullptr;
    const UINT total = in[0] | (in[1] << 8) | (in[2] << 16) | (static_cast<UINT>(in[3]) << 24);
    if (total == 0 || total > kMaxDecoded) return nullptr;
    try {
        auto coder = std::make_unique<ArithmeticDecoder>(in + 4, length - 4);
        std::vector<BYTE> ring(kRing, ' ');
        std::vector<BYTE> out;
        out.reserve(total);
        int r = kRing - kLongest;
        auto put = [&](BYTE c) {
            out.push_back(c);
            ring[r++] = c;
            r &= kRing - 1;
        };
        // The stream has no end mark: the announced length ends the loop and cuts a last match
        // that would pass it.
        while (out.size() < total) {
            const int c = coder->DecodeChar();
            if (c < 256) {
                put(static_cast<BYTE>(c));
                continue;
            }
            // The coded position is the distance less 1. A match may overlap its own output:
            // distance 1 and count 5 repeat the last byte five times, as put stores each byte
            // before the next is read.
            const int from = (r - coder->DecodePosition() - 1) & (kRing - 1);
            const int count = c - 255 + kThreshold;
            for (int k = 0; k < count && out.size() < total; ++k) put(ring[(from + k) & (kRing - 1)]);
        }
        return GlobalBlockOf(out);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
