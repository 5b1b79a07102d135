#pragma once
// Hex texts in which keys, key blobs and numbers travel inside protocol texts. No separators;
// outputs are NUL-terminated.
#include "platform/win_types.h"

#include <cstdint>

// The value of a hex digit of either case, -1 for any other character.
int HexDigitValue(char c);

// Two lower-case digits per byte, first byte first; text needs room for 2 * count + 1 characters.
void BytesToHex(const BYTE* bytes, int count, char* text);
// The same, last byte first.
void BytesToHexReversed(const BYTE* bytes, int count, char* text);

// Reads pairs of digits from the start of the text, high nibble first, until fewer than two
// characters remain or the buffer is full. A character that is no hex digit counts as 0.
BOOL HexToBytes(const char* text, BYTE* buffer, int bufferSize, int* count);
// Reads the pairs from the end of the text backwards: the last pair becomes the first byte.
BOOL HexToBytesReversed(const char* text, BYTE* buffer, int bufferSize, int* count);

// Accumulates every hex digit of the text, skipping any other character.
std::int64_t HexToInt64(const char* text);
