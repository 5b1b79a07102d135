/*
 * Joins and splits the three fields of an enciphered body; the mode goes through hex both ways, so
 * 0x20002 is written as 20002 and read back as the same number.
 */
#include "net/encrypted_message_body.h"

#include "common/string_helpers.h"

#include <cstdio>
#include <cstdlib>

std::string FormatEncryptedBody(const EncryptedMessageBody& body)
{
    char mode[16];
    std::snprintf(mode, sizeof mode, "%X:", static_cast<unsigned>(body.mode));
    return mode + body.wrappedKey + ":" + body.cipherText;
}

BOOL ParseEncryptedBody(char* body, EncryptedMessageBody* out)
{
    char* context = nullptr;
    const char* mode = TokenizeString(body, ':', &context);
    const char* wrappedKey = mode != nullptr ? TokenizeString(nullptr, ':', &context) : nullptr;
    const char* cipherText = wrappedKey != nullptr ? TokenizeString(nullptr, ':', &context) : nullptr;
    // Tested before anything is stored, so a body with a missing field leaves out as it was.
    if (cipherText == nullptr) return FALSE;
    out->mode = static_cast<DWORD>(std::strtoul(mode, nullptr, 16));
    out->wrappedKey = wrappedKey;
    out->cipherText = cipherText;
    return TRUE;
}
