/*
 * Checks how bytes become text and back, in the settings' blob notation and in hex. Blob text
 * works like Base64, three bytes to four characters, but has its own last two symbols and "[" as
 * the pad. The raw decoder reports a size that can be one byte too high, and the XML document
 * class turns that into the exact length when it fills a buffer. Callers therefore ask for the
 * size, allocate, decode and then trim.
 */
#include "common/blob_text.h"
#include "common/hex_text.h"
#include "common/xml_document.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The encoder must write exactly the length announced, with no terminator counted, since the
// string has room for nothing else.
std::string Encode(const std::string& bytes)
{
    std::string text(GetBlobTextLength(static_cast<int>(bytes.size())), '\0');
    const int written = EncodeBlobText(reinterpret_cast<const BYTE*>(bytes.data()),
                                       static_cast<int>(bytes.size()), text.data());
    EXPECT_EQ(written, static_cast<int>(text.size()));
    return text;
}

// Decodes the text the way stored values are read: through an element of an XML document.
std::string DecodeThroughDocument(const std::string& text)
{
    CXmlDocument doc;
    doc.SetDoc(("<v>" + text + "</v>").c_str());
    doc.FindElem("v");
    int length = 0;
    // This first call gives an upper bound: "YWI[" reports 3 though it holds 2 bytes. The second
    // call sets the real length, and the resize drops the spare byte.
    doc.GetBinaryData(nullptr, &length);
    std::string bytes(length, '\0');
    EXPECT_EQ(doc.GetBinaryData(reinterpret_cast<BYTE*>(bytes.data()), &length), text.empty() ? 0 : 1);
    bytes.resize(length);
    return bytes;
}

}  // namespace

// The row FB FF shows the special symbols: its bits split into 62, 63 and 60, written "*", "-" and
// "8", and one pad fills the group.
TEST(BlobText, EncodesWithItsOwnSymbolsAndPad)
{
    const struct {
        std::string bytes;
        const char* text;
    } cases[] = {
        {"abc", "YWJj"}, {"ab", "YWI["}, {"a", "YQ[["}, {"\xFB\xFF", "*-8["}, {"", ""}, {"abcd", "YWJjZA[["},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Encode(c.bytes), c.text);
        EXPECT_EQ(DecodeThroughDocument(c.text), c.bytes) << c.text;
    }
}

TEST(BlobText, DecoderYieldsOneMoreByteForAPadAndNeverWritesPastItsCapacity)
{
    BYTE out[8];
    std::fill(std::begin(out), std::end(out), 0xEE);
    // The result is the decoded size, not the number of bytes written: it is 3 although the
    // capacity of 2 stops the output after "b".
    EXPECT_EQ(DecodeBlobText("YWI[", 4, out, 2), 3);
    EXPECT_EQ(out[0], 'a');
    EXPECT_EQ(out[1], 'b');
    EXPECT_EQ(out[2], 0xEE);
    EXPECT_EQ(DecodeBlobText("YQ[[", 4, nullptr, 0), 2);
    // A group cut short by the end of the text yields only the bytes its characters cover.
    EXPECT_EQ(DecodeBlobText("YWJjYQ", 6, out, 8), 4);
}

TEST(BlobText, DocumentDecodesIntoABufferOfExactlyTheDecodedSize)
{
    CXmlDocument doc;
    doc.SetDoc("<v>YWI[</v>");
    doc.FindElem();
    int length = 0;
    // The return value tells three cases apart: 2 for a size query, 1 for decoded data, and 0 for
    // a refusal or an empty element.
    EXPECT_EQ(doc.GetBinaryData(nullptr, &length), 2);
    EXPECT_EQ(length, 3);

    BYTE buffer[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    // The refused call leaves the buffer untouched but sets length to the exact need of 2, so the
    // same variable serves for the retry.
    length = 1;
    EXPECT_EQ(doc.GetBinaryData(buffer, &length), 0) << "too small a buffer is refused";
    EXPECT_EQ(length, 2);
    EXPECT_EQ(buffer[0], 0xEE);
    EXPECT_EQ(doc.GetBinaryData(buffer, &length), 1);
    EXPECT_EQ(length, 2);
    // The third byte is still EE, which shows that the pad's extra byte was not written behind the
    // data.
    EXPECT_EQ(std::string(buffer, buffer + 3), "ab\xEE");

    const BYTE data[] = {0x00, 0xFB, 0xFF, 0x10};
    ASSERT_TRUE(doc.SetBinaryData(data, 4));
    EXPECT_EQ(doc.GetDoc(), "<v>APv-EA[[</v>");
    length = 4;
    BYTE back[4];
    EXPECT_EQ(doc.GetBinaryData(back, &length), 1);
    EXPECT_EQ(std::string(back, back + length), std::string(data, data + 4));

    doc.SetBinaryData(nullptr, 0);
    EXPECT_EQ(doc.GetDoc(), "<v></v>");
    EXPECT_EQ(doc.GetBinaryData(nullptr, &length), 0);
    EXPECT_EQ(length, 0);
}

// The reversed forms take the digit pairs from the end. "abc" thus gives BC and leaves the "a"
// over, and with room for two bytes "010203" gives 03 02.
TEST(HexText, ConvertsBothWays)
{
    const BYTE bytes[] = {0x01, 0xAB};
    char text[8];
    BytesToHex(bytes, 2, text);
    EXPECT_STREQ(text, "01ab");
    BytesToHexReversed(bytes, 2, text);
    EXPECT_STREQ(text, "ab01");
    BytesToHex(bytes, 0, text);
    EXPECT_STREQ(text, "");

    const struct {
        const char* text;
        bool reversed;
        int bufferSize;
        std::string bytes;
    } cases[] = {
        {"ab01", true, 8, "\x01\xAB"},    {"01ab", false, 8, "\x01\xAB"},
        {"01AB", false, 8, "\x01\xAB"},   {"01abc", false, 8, "\x01\xAB"},  // a lone last digit is left over
        {"abc", true, 8, "\xBC"},         {"a", true, 8, ""},
        {"010203", false, 2, "\x01\x02"},  // stops when the buffer is full
        {"010203", true, 2, "\x03\x02"},
    };
    for (const auto& c : cases) {
        BYTE out[8] = {};
        // Starting at -1 shows that the count is set even when no byte comes out, as for "a". A
        // leftover digit or a full buffer still counts as success.
        int count = -1;
        EXPECT_EQ((c.reversed ? HexToBytesReversed : HexToBytes)(c.text, out, c.bufferSize, &count), TRUE);
        EXPECT_EQ(std::string(out, out + count), c.bytes) << c.text;
    }
}

// Sixteen F digits set all 64 bits, which reads as -1. In "0x1F" the x is skipped and the leading
// zero adds nothing.
TEST(HexText, HexToInt64TakesEveryDigitAndSkipsTheRest)
{
    const struct {
        const char* text;
        std::int64_t value;
    } cases[] = {
        {"0x1F", 31}, {"ff ff", 65535}, {"", 0}, {"FFFFFFFFFFFFFFFF", -1}, {"7fffffffffffffff", INT64_MAX},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HexToInt64(c.text), c.value) << c.text;
}
