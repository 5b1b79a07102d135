/*
 * Checks the text form in which a list of offered files travels between peers, and the record of
 * files on either side of it. The tests build records by hand, encode them and compare the exact
 * text, then decode text as a peer could send it and compare names, sizes and attributes. Where a
 * list is cut short, the decoder serves to prove that the encoder stopped between entries. The
 * last test looks files up and removes them by position.
 */
#include "transfer/attached_file_list.h"

#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// Builds a record on the heap with no index or file id set here; the encoding test reads both back
// after the list is written.
std::unique_ptr<SharedFileRecord> Offered(const std::string& path, std::uint64_t size, DWORD mtime,
                                          DWORD attributes)
{
    auto file = std::make_unique<SharedFileRecord>();
    file->path = path;
    file->size = size;
    file->mtime = mtime;
    file->attributes = attributes;
    return file;
}

TEST(AttachedFileList, WritesEachEntryWithItsSizeFormAndIds)
{
    FileShareRecord record;
    record.files.push_back(Offered("/data/a.txt", 1000, 0x3c, kItemFile));
    record.files.push_back(Offered("/data/big.iso", 0x123456789ull, 0x10, kItemFile));
    record.files.push_back(Offered("/data/photos", 0, 0x20, kItemFolder));
    std::string text;
    EXPECT_EQ(EncodeAttachedFileList(&record, text, 8192), 0);
    // Only the last part of the path is written. Sizes are hexadecimal: 1000 is 3e8 and gets a
    // leading zero, 0 becomes 00, and nine digits stay as they are.
    EXPECT_EQ(text, "0:a.txt:03e8:3c:1:\a1:big.iso:123456789:10:1:\a2:photos:00:20:2:\a");
    EXPECT_EQ(record.files[2]->index, 2);
    EXPECT_EQ(record.files[1]->fileId, record.files[0]->fileId + 1);

    // A colon in a name is doubled, so the fields after it stay where readers look for them.
    FileShareRecord colons;
    colons.files.push_back(Offered("/data/a:b:c.txt", 1000, 0x3c, kItemFile));
    EXPECT_EQ(EncodeAttachedFileList(&colons, text, 8192), 0);
    EXPECT_EQ(text, "0:a::b::c.txt:03e8:3c:1:\a");
    // Decoding does not restore the name: each doubled colon comes back as one semicolon.
    const auto decoded = DecodeAttachedFileList(text);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->files[0]->path, "a;b;c.txt");
    EXPECT_EQ(decoded->files[0]->size, 1000u);

    // The ids run up to 0x7ffffffe and start again at 0.
    EXPECT_EQ(NextFileId(2147483645u), 2147483646u);
    EXPECT_EQ(NextFileId(2147483646u), 0u);
}

TEST(AttachedFileList, StopsWritingBeforeTheRoomRunsOut)
{
    FileShareRecord record;
    for (int i = 0; i < 600; ++i)
        record.files.push_back(Offered("/f" + std::to_string(i) + ".txt", 1, 1, kItemFile));
    std::string text;
    const int written = EncodeAttachedFileList(&record, text, 8192);
    ASSERT_GT(written, 0);
    ASSERT_LT(written, 600);
    // The encoder keeps 1024 bytes in reserve and stops after the entry that crosses 8192 - 1024 =
    // 7168. An entry here takes under 32 bytes, so the text ends between 7169 and 7200.
    EXPECT_LE(text.size() + 1024, 8192u + 32);
    EXPECT_GT(text.size() + 1024, 8192u);
    // Every entry in the text is whole.
    const auto decoded = DecodeAttachedFileList(text);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(static_cast<int>(decoded->files.size()), written);
    EXPECT_EQ(text.back(), '\a');
}

TEST(AttachedFileList, ReadsEntriesAsPeersWriteThem)
{
    struct Case {
        std::string text;
        std::vector<std::string> names;
        std::uint64_t firstSize;
        DWORD firstAttributes;
    };
    const std::string longName(300, 'x');
    // Sizes read the same with or without padding: 0400 and 400 are both 1024. An entry of
    // attribute 3 is dropped while its neighbours stay, and a question mark in a name turns into
    // an underscore.
    const Case cases[] = {
        {"0:a::b.txt:0400:3c:1:\a", {"a;b.txt"}, 1024, kItemFile},
        {"0:a.txt:400:3c:1:\a", {"a.txt"}, 1024, kItemFile},
        {"0:big:1fffffffe:3c:1:\a", {"big"}, 0x1fffffffeull, kItemFile},
        {"0:noattr:5:3c\a", {"noattr"}, 5, kItemFile},
        {"0:a:1:1:1:\a1:skip:1:1:3:\a2:dir:0:1:2:\a", {"a", "dir"}, 1, kItemFile},
        // A long name is kept for the receiver's check, and so is every entry after it.
        {"0:first:1:1:1:\a1:" + longName + ":1:1:1:\a2:after:1:1:1:\a", {"first", longName, "after"}, 1, kItemFile},
        {"0:..:1:1:1:\a1:.:2:1:1:\a", {"..", "."}, 1, kItemFile},
        {"\a\a0:what?:2:1:1:ext=1:\a\a", {"what_"}, 2, kItemFile},
        {"3:peer index:9:1:101:\a", {"peer index"}, 9, 0x101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto record = DecodeAttachedFileList(c.text);
        ASSERT_NE(record, nullptr);
        ASSERT_EQ(record->files.size(), c.names.size());
        for (std::size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(record->files[i]->path, c.names[i]);
        EXPECT_EQ(record->files[0]->size, c.firstSize);
        EXPECT_EQ(record->files[0]->attributes, c.firstAttributes);
        EXPECT_EQ(record->packetNo, 0u);
    }
    EXPECT_EQ(DecodeAttachedFileList("3"), nullptr);
    // The only entry is of a dropped kind, so nothing is left and the result is null, not an empty
    // record.
    EXPECT_EQ(DecodeAttachedFileList("0:a:1:1:3:\a"), nullptr);
    EXPECT_EQ(DecodeAttachedFileList(""), nullptr);
    const auto indexed = DecodeAttachedFileList("7:x:1:1:1:\a9:" + longName + ":1:1:1:\a");
    // The index is the number the peer wrote, not the position in the list.
    EXPECT_EQ(indexed->files[0]->index, 7);
    EXPECT_EQ(indexed->files[1]->index, 9);
}

TEST(AttachedFileList, RemovesAndFindsFilesByPosition)
{
    FileShareRecord record;
    EXPECT_EQ(FindSharedFileIndex(&record, nullptr), -1);
    record.files.push_back(Offered("a", 1, 1, kItemFile));
    record.files.push_back(Offered("b", 1, 1, kItemFile));
    const SharedFileRecord* second = record.files[1].get();
    EXPECT_EQ(FindSharedFileIndex(&record, second), 1);
    // With two files, 2 is the first position past the end.
    EXPECT_FALSE(RemoveSharedFile(&record, 2));
    EXPECT_EQ(record.files.size(), 2u);
    EXPECT_TRUE(RemoveSharedFile(&record, 0));
    // The record keeps its address when the one before it goes, so the pointer now finds it at 0.
    EXPECT_EQ(FindSharedFileIndex(&record, second), 0);
}

}  // namespace
