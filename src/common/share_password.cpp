#include "common/share_password.h"

std::string ScrambleSharePassword(const std::string& text)
{
    std::string scrambled;
    scrambled.reserve(text.size());
    for (const char byte : text) {
        // The printable characters '!' to '~' (94 of them) turn half-way round; the rest stay.
        // 0x80 (a possible second byte of a GBK character) would lose everything to a NUL that ends
        // the stored text, so it becomes 0x7F instead.
        int c = static_cast<unsigned char>(byte) & 0x7F;
        if (c == 0 && byte != 0) c = 0x7F;
        scrambled += static_cast<char>(c >= '!' && c <= '~' ? '!' + (c - '!' + 47) % 94 : c);
    }
    return scrambled;
}

BOOL CheckSharePassword(const std::string& typed, const std::string& stored)
{
    // Scrambling the typed text (rather than unscrambling the stored one) compares the same for
    // 7-bit text and still recognises a password typed with double-byte characters.
    return ScrambleSharePassword(typed) == stored ? TRUE : FALSE;
}
