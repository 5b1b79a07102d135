/*
 * Checks the MD5 class against published digests and checks that feeding a message in pieces gives
 * the same result as feeding it whole. A context goes through Init, any number of Update calls and
 * then Final, which writes 16 bytes.
 */
#include "common/md5.h"

#include <gtest/gtest.h>

#include <string>

TEST(Md5, HexDigestMatchesTheRfc1321TestSuite)
{
    const struct {
        const char* text;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    // One object serves all rows, so a digest must not depend on the one before.
    CMd5 md5;
    for (const auto& c : cases)
        EXPECT_EQ(md5.HexDigest(c.text), c.digest) << '"' << c.text << '"';
}

TEST(Md5, UpdateInPiecesAcrossBlockBoundariesGivesTheSameDigest)
{
    const std::string text(200, 'x');
    CMd5 md5;
    Md5Context context;
    md5.Init(&context);
    // Pieces of 1, 62 and 137 bytes: the buffer is partly filled, completed, and bypassed.
    const auto* bytes = reinterpret_cast<const BYTE*>(text.data());
    // MD5 works on blocks of 64 bytes. The first two pieces leave 63 in the buffer; of the last
    // 137 bytes, one completes that block, 128 form two whole blocks, and 8 remain for Final.
    md5.Update(&context, bytes, 1);
    md5.Update(&context, bytes + 1, 62);
    md5.Update(&context, bytes + 63, 137);
    BYTE digest[16];
    md5.Final(digest, &context);

    Md5Context whole;
    md5.Init(&whole);
    md5.Update(&whole, bytes, 200);
    BYTE expected[16];
    md5.Final(expected, &whole);
    EXPECT_EQ(std::string(digest, digest + 16), std::string(expected, expected + 16));
    // A finished context therefore needs a new Init before it can be used again.
    EXPECT_EQ(context.state[0], 0u) << "Final wipes the context";
}
