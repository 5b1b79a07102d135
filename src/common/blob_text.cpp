/*
 * Turns bytes into text of a 64-character alphabet and back, three bytes to four characters, with
 * '[' filling up a short last group. The encoder adds no terminating zero and relies on the caller
 * for room, which GetBlobTextLength tells.
 */
#include "common/blob_text.h"

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789*-";
const char kPad = '[';

int SymbolValue(char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '*') return 62;
    if (c == '-') return 63;
    // Characters outside the alphabet count as 0, just like 'A'.
    return 0;
}

}  // namespace

int GetBlobTextLength(int count)
{
    return count <= 0 ? 0 : (count + 2) / 3 * 4;
}

int EncodeBlobText(const BYTE* bytes, int count, char* text)
{
    int written = 0;
    for (int i = 0; i < count; i += 3) {
        const int inGroup = count - i < 3 ? count - i : 3;
        // Missing bytes count as 0: the single byte 0x4D gives the values 19 and 16, so the text
        // "TQ[[".
        const DWORD group = (DWORD(bytes[i]) << 16) | (inGroup > 1 ? DWORD(bytes[i + 1]) << 8 : 0) |
                            (inGroup > 2 ? DWORD(bytes[i + 2]) : 0);
        text[written++] = kAlphabet[(group >> 18) & 0x3F];
        text[written++] = kAlphabet[(group >> 12) & 0x3F];
        text[written++] = inGroup > 1 ? kAlphabet[(group >> 6) & 0x3F] : kPad;
        text[written++] = inGroup > 2 ? kAlphabet[group & 0x3F] : kPad;
    }
    return written;
}

int DecodeBlobText(const char* text, int length, BYTE* bytes, int capacity)
{
    int yielded = 0;
    for (int i = 0; i < length; i += 4) {
        DWORD group = 0;
        int place = 0;
        bool padded = false;
        for (; place < 4 && i + place < length; ++place) {
            if (text[i + place] == kPad) {
                padded = true;
                break;
            }
            group |= DWORD(SymbolValue(text[i + place])) << (18 - 6 * place);
        }
        // A pad yields one byte more than was encoded (callers know to drop it); a group cut short
        // by the end of the text yields only the bytes its characters fully cover.
        int count = 3;
        if (padded) {
            // "TQ[[" stops at place 2 and yields 0x4D and an extra 0.
            count = place < 2 ? 1 : place;
        } else if (place < 4) {
            // Two characters carry 12 bits, so one byte; three carry 18, so two; a single one
            // yields none.
            count = place * 6 / 8;
        }
        for (int k = 0; k < count; ++k, ++yielded) {
            // Counting goes on past the capacity, so the result may exceed what was stored.
            if (yielded < capacity) bytes[yielded] = static_cast<BYTE>(group >> (16 - 8 * k));
        }
        if (padded) break;
    }
    return yielded;
}
