#pragma once
// The text form of binary values in XML documents: Base64 with '*' and '-' as the last two
// symbols and '[' as the pad character, without line breaks.
#include "platform/win_types.h"

// Characters that EncodeBlobText writes for count bytes: 4 per started group of 3.
int GetBlobTextLength(int count);

// Writes exactly GetBlobTextLength(count) characters (no NUL) and returns that number.
int EncodeBlobText(const BYTE* bytes, int count, char* text);

// Returns the number of bytes the text yields and stores at most capacity of them (bytes may be
// null when capacity is 0). The first '[' ends the text; its group yields 1 byte when it stands
// first or second, 2 when third, 3 when fourth, which is one byte more than was encoded.
int DecodeBlobText(const char* text, int length, BYTE* bytes, int capacity);
