/*
 * Pins the byte form of a keyed data set and checks how reading copes with sound, damaged and
 * oversized input. The tests build sets, turn them into bytes through one stream class and read
 * those bytes into a second set, whose keys and values are then compared as one line of text. The
 * same Serialize call writes or reads depending on its flag, while ReadWithin reads under a limit
 * and tells whether it got to the end.
 */
#include "plugins/data_object_stream.h"

#include "common/byte_buffer.h"
#include "platform/com_ptr.h"
#include "platform/com_text.h"
#include "plugins/tk_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

ComPtr<CTKData> NewSet()
{
    return ComPtr<CTKData>::Adopt(new CTKData);
}

// TRUE makes Serialize write. The bytes are copied out because the buffer ends with this function.
Bytes Image(ITKData* set)
{
    CByteBuffer buffer;
    CDataObjectStream(set).Serialize(&buffer, TRUE);
    return Bytes(buffer.GetData(), buffer.GetData() + buffer.GetLength());
}

// FALSE makes Serialize read. Items are added to what the set already holds, so a test may pass a
// set that is not empty.
void ReadInto(ITKData* set, const Bytes& image)
{
    CByteBuffer buffer;
    buffer.Append(image.data(), static_cast<DWORD>(image.size()));
    CDataObjectStream(set).Serialize(&buffer, FALSE);
}

// Keys and a short form of each value, in enumeration order.
std::string Contents(ITKData* set)
{
    std::string out;
    // There is no count to rely on here: the walk ends at the first index for which GetItemAt
    // gives anything but S_OK.
    for (std::int32_t i = 0;; ++i) {
        ScopedBstr key;
        VARIANT v;
        VariantInit(&v);
        if (set->GetItemAt(i, key.Out(), &v) != S_OK) break;
        out += key.Gbk() + "=";
        if (v.vt == VT_I4) out += std::to_string(v.lVal);
        if (v.vt == VT_R8) out += std::to_string(v.dblVal);
        if (v.vt == VT_BSTR) out += BstrToGbk(v.bstrVal);
        // Byte arrays show only their length, and a type not listed here leaves the value blank,
        // so an object under o would read "o=;".
        if (v.vt == (VT_ARRAY | VT_UI1)) out += "bytes" + std::to_string(v.parray->rgsabound[0].cElements);
        out += ";";
        VariantClear(&v);
    }
    return out;
}

TEST(DataObjectStream, WritesTheImageByteForByte)
{
    struct Case {
        const char* what;
        void (*fill)(CTKData&);
        Bytes image;
    };
    std::uint8_t three[] = {7, 8, 9};
    // The fill functions are plain function pointers, so their lambdas cannot capture a local. A
    // static pointer can be used without capture.
    static std::uint8_t* threeBytes = three;
    // Numbers are little-endian: an item count, then for each item the key's byte length with its
    // NUL, the key, a two-byte type and the value. For integer 7 that is count 1, length 2, "n"
    // and NUL, type 3, then four value bytes. Text and byte arrays put a length before their data,
    // and text counts its NUL, so "abc" has 4. An object ends after its type.
    const Case cases[] = {
        {"empty set", [](CTKData&) {}, {0, 0, 0, 0}},
        {"integer 7 under n",
         [](CTKData& s) { s.SetLong(ScopedBstr("n"), 7); },
         {1, 0, 0, 0, 2, 0, 0, 0, 'n', 0, 3, 0, 7, 0, 0, 0}},
        {"text abc",
         [](CTKData& s) { s.SetString(ScopedBstr("s"), ScopedBstr("abc")); },
         {1, 0, 0, 0, 2, 0, 0, 0, 's', 0, 8, 0, 4, 0, 0, 0, 'a', 'b', 'c', 0}},
        {"three bytes",
         [](CTKData& s) { s.SetBytes(ScopedBstr("b"), threeBytes, 3); },
         {1, 0, 0, 0, 2, 0, 0, 0, 'b', 0, 0x11, 0x20, 3, 0, 0, 0, 7, 8, 9}},
        {"double 1.0",
         [](CTKData& s) { s.SetDouble(ScopedBstr("d"), 1.0); },
         {1, 0, 0, 0, 2, 0, 0, 0, 'd', 0, 5, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        {"object",
         [](CTKData& s) { s.SetObject(ScopedBstr("o"), nullptr); },
         {1, 0, 0, 0, 2, 0, 0, 0, 'o', 0, 9, 0}},
    };
    for (const Case& c : cases) {
        auto set = NewSet();
        c.fill(*set.Get());
        EXPECT_EQ(Image(set.Get()), c.image) << c.what;
    }
}

TEST(DataObjectStream, ReadsBackEveryTypeAndKeepsOtherKeys)
{
    auto set = NewSet();
    set->SetLong(ScopedBstr("n"), -5);
    auto inner = NewSet();
    // The object comes second so that the items after it show whether skipping it leaves the
    // reader at the right byte.
    set->SetObject(ScopedBstr("o"), inner.Get());
    set->SetString(ScopedBstr("文字"), ScopedBstr("中文 text"));
    set->SetDouble(ScopedBstr("d"), 0.25);
    std::uint8_t bytes[] = {0, 1, 2, 3};
    set->SetBytes(ScopedBstr("b"), bytes, 4);
    const Bytes image = Image(set.Get());

    auto copy = NewSet();
    copy->SetLong(ScopedBstr("already"), 1);
    // A key that is already there keeps its place and takes the new value: n stays second but
    // changes from 99 to -5.
    copy->SetLong(ScopedBstr("n"), 99);
    ReadInto(copy.Get(), image);
    // The object item is skipped, every later item still read.
    EXPECT_EQ(Contents(copy.Get()), "already=1;n=-5;文字=中文 text;d=0.250000;b=bytes4;");
}

TEST(DataObjectStream, DamagedImagesKeepWhatCameBeforeTheDamage)
{
    auto set = NewSet();
    set->SetLong(ScopedBstr("a"), 1);
    set->SetString(ScopedBstr("b"), ScopedBstr("xy"));
    set->SetLong(ScopedBstr("c"), 3);
    const Bytes whole = Image(set.Get());
    // Every cut of the image: the items wholly inside it are read, nothing after.
    const size_t firstEnd = 4 + 4 + 2 + 2 + 4;
    // firstEnd is 16. Item b adds 15 bytes, the last 3 being "xy" and its NUL, which gives 31.
    // Item c would end at 43, the size of the whole image, so no cut in the loop ever completes
    // it.
    const size_t secondEnd = firstEnd + 4 + 2 + 2 + 4 + 3;
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        auto copy = NewSet();
        ReadInto(copy.Get(), Bytes(whole.begin(), whole.begin() + static_cast<long>(cut)));
        std::string expected = cut >= secondEnd ? "a=1;b=xy;" : cut >= firstEnd ? "a=1;" : "";
        EXPECT_EQ(Contents(copy.Get()), expected) << "cut at " << cut;
    }

    struct Damage {
        const char* what;
        Bytes image;
        const char* kept;
    };
    // A length that runs past the end drops its item, whereas a count that is too high still
    // yields the items present. A key uses up its full stated length but ends at its first NUL, so
    // 'k', 0, 'x' becomes "k" and the type is still found after the 'x'.
    const Damage damages[] = {
        {"count beyond the items", {0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 'n', 0, 3, 0, 7, 0, 0, 0}, "n=7;"},
        {"key length beyond the end", {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 'n', 0, 3, 0}, ""},
        {"text length beyond the end",
         {1, 0, 0, 0, 2, 0, 0, 0, 's', 0, 8, 0, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 0},
         ""},
        {"byte count beyond the end", {1, 0, 0, 0, 2, 0, 0, 0, 'b', 0, 0x11, 0x20, 0, 0, 0, 0x80, 1}, ""},
        {"key without its NUL", {1, 0, 0, 0, 2, 0, 0, 0, 'k', 'x', 3, 0, 1, 0, 0, 0}, "kx=1;"},
        {"NUL inside the key", {1, 0, 0, 0, 3, 0, 0, 0, 'k', 0, 'x', 3, 0, 1, 0, 0, 0}, "k=1;"},
    };
    for (const Damage& d : damages) {
        auto copy = NewSet();
        ReadInto(copy.Get(), d.image);
        EXPECT_EQ(Contents(copy.Get()), d.kept) << d.what;
    }
}

TEST(DataObjectStream, AReadWithinABoundStopsBeforeTheItemThatPassesIt)
{
    // Tiny items hold far more than their bytes on the wire: the bound counts what they hold.
    auto many = NewSet();
    // On the wire each item takes at most 16 bytes, so 64 KiB of image would hold over 4000 of
    // them. Reading fewer than 500 means they are charged more than 131 bytes each on average.
    for (int i = 0; i < 10000; ++i)
        many->SetLong(ScopedBstr(std::to_string(i)), i);
    auto big = NewSet();
    big->SetLong(ScopedBstr("n"), 1);
    // The temporary string lives only until the end of this statement, so its pointer is good for
    // this call alone.
    big->SetBytes(ScopedBstr("b"), reinterpret_cast<std::uint8_t*>(std::string(50000, 'x').data()), 50000);
    struct Bounded {
        const char* what;
        ITKData* source;
        std::size_t bound;
        BOOL complete;
        // Zero stands for "some, but fewer than 500", since the exact number depends on what the
        // reader charges for an item.
        std::int32_t itemsRead;
    };
    const Bounded cases[] = {
        {"many tiny items, unbounded", many.Get(), SIZE_MAX, TRUE, 10000},
        {"many tiny items, 64 KiB", many.Get(), 64 * 1024, FALSE, 0},
        {"bytes within the bound", big.Get(), 60 * 1024, TRUE, 2},
        {"bytes beyond it", big.Get(), 40 * 1024, FALSE, 1},
    };
    for (const Bounded& c : cases) {
        const Bytes image = Image(c.source);
        CByteBuffer buffer;
        buffer.Append(image.data(), static_cast<DWORD>(image.size()));
        auto copy = NewSet();
        // A FALSE result does not empty the set: the items read before the bound was reached stay
        // in it.
        EXPECT_EQ(CDataObjectStream(copy.Get()).ReadWithin(&buffer, c.bound), c.complete) << c.what;
        std::int32_t count = 0;
        copy->GetCount(&count);
        if (c.itemsRead > 0) {
            EXPECT_EQ(count, c.itemsRead) << c.what;
        } else {
            EXPECT_GT(count, 0) << c.what;
            EXPECT_LT(count, 500) << c.what;
        }
    }
}

}  // namespace
