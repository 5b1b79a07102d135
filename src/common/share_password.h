#pragma once
// The stored form of the file-share password: a reversible per-character scramble. Stored settings and
// the share requests between peers carry this form, so the substitution must never change.
#include "platform/win_types.h"

#include <string>

// Each byte loses its eighth bit and goes through a substitution that is its own inverse, so
// scrambling a scrambled 7-bit text gives it back.
std::string ScrambleSharePassword(const std::string& text);

// TRUE when typed is the password whose scrambled form is stored (full, case-sensitive comparison).
BOOL CheckSharePassword(const std::string& typed, const std::string& stored);
