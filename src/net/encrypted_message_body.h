#pragma once
// The body of an enciphered message: "<mode>:<wrapped key>:<cipher text>", the mode in upper-case
// hex, the wrapped session key in lower-case hex (most significant byte first) and the cipher text in
// lower-case hex (first byte first).
#include "platform/win_types.h"

#include <string>

// Cipher modes: a Blowfish key under 1024-bit RSA, or an RC2 key under 512-bit RSA.
constexpr DWORD kModeBlowfish = 0x20002;
constexpr DWORD kModeRc2 = 0x1001;

struct EncryptedMessageBody {
    DWORD mode = 0;
    std::string wrappedKey;
    std::string cipherText;
};

std::string FormatEncryptedBody(const EncryptedMessageBody& body);
// Splits body at its separators (writing NULs into it); FALSE when a field is missing.
BOOL ParseEncryptedBody(char* body, EncryptedMessageBody* out);
