#pragma once
// Line-end conversions of text bodies: the wire carries LF, the program's texts CR LF.

// Copies source without its CR characters: at most size - 1 characters and a NUL. Returns the count
// written; nothing is written when size is below 1.
int StripCarriageReturns(const char* source, char* target, int size);

#include <string_view>

// Copies source turning every LF into CR LF: at most size - 1 characters and a NUL; when the LF of a
// pair does not fit, the CR ends the text. Source and target may be the same buffer. Returns the
// count written; nothing is written when size is below 1.
int ExpandLineFeeds(const char* source, char* target, int size);
// The same from a text that is not the target and need not end in a NUL.
int ExpandLineFeeds(std::string_view source, char* target, int size);
