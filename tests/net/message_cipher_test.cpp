/*
 * Sends texts through EncryptMessageText and back through DecryptMessageText, and checks the body
 * that travels between them: mode, wrapped session key and cipher text, parted by colons. The
 * fixture's Encrypt gives recipient the receiver's key and capability before it makes a body, so
 * one test can use several pairs of settings. Prompt boxes go to a script that gathers their texts
 * in boxes, which lets a test tell a silent refusal from a reported one.
 */
#include "net/message_cipher.h"

#include "common/hex_text.h"
#include "net/encrypted_message_body.h"
#include "net/packet.h"
#include "platform/message_box.h"
#include "support/keyed_settings.h"
#include "support/pump_events.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

class MessageCipherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetPromptScript([this](const PromptRecord& box) {
            boxes.push_back(box.text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        FreePeerModulus(&recipient);
        // The script captures this fixture, so it has to be replaced before the fixture is
        // destroyed.
        SetPromptScript({});
    }

    // Enciphers text from sender to receiver and returns the body, or "" when it failed.
    std::string Encrypt(const CSettings& sender, const CSettings& receiver, const std::string& text)
    {
        // The enhanced key is given only when both sides can use theirs. With a Base-only sender
        // the receiver's base key goes in instead, while the capability still tells all that the
        // receiver can do.
        GivePeerKey(&recipient,
                    receiver.enhancedKeys.IsUsable() && sender.enhancedKeys.IsUsable() ? receiver.enhancedKeys
                                                                                       : receiver.baseKeys,
                    OwnKeyCapability(receiver));
        std::vector<char> body(kMaxPacketSize);
        if (!EncryptMessageText(sender, recipient, text.c_str(), body.data())) return "";
        return body.data();
    }

    BuddyRecord recipient;
    std::vector<std::string> boxes;
};

TEST_F(MessageCipherTest, BodiesOfBothModesHaveTheWireLayoutAndComeBackReadable)
{
    KeyedSettings full("full", true, true), baseOnly("base", true, false), receiver("recv", true, true);
    struct Case {
        const CSettings* sender;
        const char* mode;
        // Hex digits, two to a byte: 256 digits are a 1024-bit wrapped key, 128 digits a 512-bit
        // one.
        std::size_t wrappedDigits;
    } cases[] = {{&full, "20002", 256}, {&baseOnly, "1001", 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        std::string body = Encrypt(*c.sender, receiver, "a");
        ASSERT_FALSE(body.empty());
        EncryptedMessageBody parsed;
        // The parser takes a writable buffer; with a copy, body stays intact for the checks below.
        std::string copy = body;
        ASSERT_TRUE(ParseEncryptedBody(copy.data(), &parsed));
        EXPECT_EQ(body.substr(0, body.find(':')), c.mode);
        EXPECT_EQ(parsed.wrappedKey.size(), c.wrappedDigits);
        EXPECT_EQ(parsed.cipherText.size(), 16u);  // "a", its NUL and six pad bytes

        std::vector<char> room(kMaxPacketSize);
        // Decryption works in place: the body goes in with its NUL and the plain text comes out in
        // the same buffer.
        std::memcpy(room.data(), body.c_str(), body.size() + 1);
        DWORD mode = 0;
        ASSERT_TRUE(DecryptMessageText(receiver, room.data(), kMaxPacketSize, &mode));
        EXPECT_STREQ(room.data(), "a");
        // The mode field is hex text, so "20002" has to come back as 0x20002.
        EXPECT_EQ(mode, std::stoul(c.mode, nullptr, 16));
    }
    EXPECT_TRUE(boxes.empty());
}

// A text is cut at 7679 bytes: 8000 letters come back as 7679. After 7678 letters one byte is
// left, too little for the next character, so 7678 come back.
TEST_F(MessageCipherTest, LineEndsTravelAsLineFeedsAndLongTextsAreCutOnWholeCharacters)
{
    KeyedSettings sender("send", true, true), receiver("recv", true, true);
    struct Case {
        std::string text, expected;
    } cases[] = {
        {"第一行\r\nsecond\r\n", "第一行\r\nsecond\r\n"},
        {std::string(8000, 'x'), std::string(7679, 'x')},
        // A double-byte character across the cut is left out whole.
        {std::string(7678, 'x') + "中文", std::string(7678, 'x')},
    };
    for (const Case& c : cases) {
        std::string body = Encrypt(sender, receiver, c.text);
        ASSERT_FALSE(body.empty());
        EXPECT_EQ(body.find('\r'), std::string::npos);
        std::vector<char> room(kMaxPacketSize);
        std::memcpy(room.data(), body.c_str(), body.size() + 1);
        DWORD mode = 0;
        ASSERT_TRUE(DecryptMessageText(receiver, room.data(), kMaxPacketSize, &mode));
        EXPECT_EQ(std::string(room.data()), c.expected);
    }
}

TEST_F(MessageCipherTest, NoCommonModeOrAnOversizedPeerKeyEnciphersNothing)
{
    KeyedSettings sender("send", true, false);
    BYTE modulus[129] = {1};
    // TearDown passes the modulus to FreePeerModulus, so it has to be a heap block that outlives
    // this test body.
    recipient.peerModulus = new BYTE[sizeof modulus];
    std::memcpy(recipient.peerModulus, modulus, sizeof modulus);
    recipient.peerModulusLength = sizeof modulus;
    recipient.peerExponent = 65537;
    std::vector<char> body(kMaxPacketSize);

    recipient.peerCapability = kEnhancedSetCapability;  // nothing in common with a Base-only sender
    EXPECT_FALSE(EncryptMessageText(sender, recipient, "a", body.data()));
    EXPECT_TRUE(boxes.empty());

    recipient.peerCapability = kBaseSetCapability;  // 1032 bits: refused before any blob is built
    EXPECT_FALSE(EncryptMessageText(sender, recipient, "a", body.data()));
    EXPECT_TRUE(boxes.empty());  // the box comes once the event loop turns, after the caller's step
    ASSERT_TRUE(PumpUntil([&] { return !boxes.empty(); }));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "CryptImportKey error = 80090003");
}

TEST_F(MessageCipherTest, DamagedBodiesGiveTheErrorTextInsteadOfAText)
{
    KeyedSettings sender("send", true, true), receiver("recv", true, true), stranger("other", true, true);
    const std::string blowfish = Encrypt(sender, receiver, "secret");
    const std::string foreign = Encrypt(sender, stranger, "secret");
    const std::string rc2Foreign = [&] {
        KeyedSettings baseSender("base", true, false);
        return Encrypt(baseSender, stranger, "secret");
    }();
    // The cipher text is the last field, so it starts right after the last colon.
    const std::size_t cipherStart = blowfish.rfind(':') + 1;
    // Three blocks; the top bit of the middle block's last byte flipped turns the pad count into
    // 0x81..0x88 whatever the session key was, so the damage is always seen.
    const std::string threeBlocks = Encrypt(sender, receiver, "sixteen byte txt");
    std::string padBroken = threeBlocks;
    // 16 characters, the NUL and 7 pad bytes make 24 bytes, or 48 digits. Stepping back 16 digits
    // skips the last block, and 2 more reach the high digit of the middle block's last byte.
    const std::size_t middleLastByte = padBroken.size() - 16 - 2;
    const char high = padBroken[middleLastByte];
    // XOR with 8 flips the digit's top bit and keeps it a lower-case hex digit: '3' becomes 'b'.
    // Chaining carries the flip into the last plain byte, so a pad count of 7 reads as 0x87.
    padBroken[middleLastByte] = "0123456789abcdef"[HexDigitValue(high) ^ 0x8];
    // The first body loses its last colon as well as the cipher text, leaving two fields. Where a
    // wrong key is the cause, the expected text stops at the bracket, as the code behind it is
    // left open.
    struct Case {
        const char* name;
        std::string body;
        const char* error;  // null: FALSE without an error text
    } cases[] = {
        {"two fields", blowfish.substr(0, cipherStart - 1), nullptr},
        {"cipher text cut by one byte", blowfish.substr(0, blowfish.size() - 2),
         "CryptDecrypt Err(80090005)"},
        {"no cipher bytes", blowfish.substr(0, cipherStart) + "zz", "CryptDecrypt Err(80090005)"},
        {"pad count damaged", padBroken, "CryptDecrypt Err(80090005)"},
        {"key for someone else", foreign, "CryptDecrypt Err("},
        {"empty session key", "20002:00:" + blowfish.substr(cipherStart), "CryptDecrypt Err("},
        {"RC2 key for someone else", rc2Foreign, "CryptImportKey Err("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<char> room(kMaxPacketSize);
        std::memcpy(room.data(), c.body.c_str(), c.body.size() + 1);
        DWORD mode = 0;
        EXPECT_FALSE(DecryptMessageText(receiver, room.data(), kMaxPacketSize, &mode));
        if (c.error != nullptr) {
            // rfind from position 0 can match only at the start, so this is a prefix test.
            EXPECT_EQ(std::string(room.data()).rfind(c.error, 0), 0u) << room.data();
        }
    }
}

}  // namespace
