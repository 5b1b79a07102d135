#pragma once
// A self-checking dictionary coder for whole memory blocks: "LZW!", the uncoded length and its CRC-32
// (little-endian), then codes of 9 to 12 bits. The dictionary (4096 entries, the last 3840 reused
// oldest first once full) is rebuilt alike by both sides and never stored.
#include "platform/win_types.h"

enum LzwError : int {
    kLzwOk = 0,
    kLzwNotLzw = 1,
    kLzwCrcMismatch = 2,
    kLzwBadCode = 3,     // a code not yet defined, or output past the uncoded length
    kLzwEndsEarly = 4,
    kLzwTooShort = 5     // shorter than the 13 bytes of the smallest stream
};

// The room to reserve for coding n bytes.
int LzwMaxOutputSize(int n);
// Codes n bytes into out (LzwMaxOutputSize(n) bytes); the number of bytes written.
int LzwCompress(const BYTE* in, UINT n, BYTE* out);
// The uncoded length of a stream that starts with "LZW!", else 0. The stream holds at least 8 bytes.
UINT LzwReadHeader(const BYTE* stream);
// Restores the stream of length bytes into out, which holds the uncoded length; an LzwError.
int LzwDecompress(const BYTE* stream, UINT length, BYTE* out);
