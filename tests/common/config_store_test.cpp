/*
 * Runs the settings store through its two back ends, an XML file and the registry, with one shared
 * set of tests, then checks what is particular to each. Most tests write through one store, let it
 * go out of scope and read back through a second one, so that what they see is what was saved.
 * Keys nest: values go to the key opened last, and a CloseKey returns to the place before the
 * matching OpenKey. Message boxes and stderr are captured where a failure is expected to show
 * there.
 */
#include "common/config_store.h"

#include "platform/file_system.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "platform/text_encoding.h"
#include "support/config_home.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// The environment must define TOVIK_TEST_DATA: getenv yields null for an unset name, and a
// std::string cannot be built from null.
std::string DataPath(const std::string& name)
{
    return std::string(std::getenv("TOVIK_TEST_DATA")) + "/" + name;
}

std::vector<BYTE> AllBytes()
{
    std::vector<BYTE> bytes;
    // The counter is an int because a BYTE would wrap from 255 to 0 and the loop would not end.
    for (int i = 0; i < 256; ++i)
        bytes.push_back(static_cast<BYTE>(i));
    return bytes;
}

// Boxes shown while the object lives are recorded instead of shown.
class PromptRecorder {
public:
    // The script holds a pointer to this object, so a recorder has to stay where it was built.
    // Answering IDOK lets the code that raised the box carry on as if the user had confirmed it.
    PromptRecorder()
    {
        SetPromptScript([this](const PromptRecord& record) {
            texts.push_back(record.text);
            return IDOK;
        });
    }
    // Clearing the script here keeps it from running later on a destroyed recorder.
    ~PromptRecorder() { SetPromptScript({}); }
    std::vector<std::string> texts;
};

// The same writing and reading through either back end: an empty file name is the registry.
class ConfigStoreBackEndTest : public ::testing::TestWithParam<bool> {
protected:
    // Each call asks for a fresh folder, so a test calls this once and keeps the result for both
    // its stores.
    std::string FileName() { return GetParam() ? FreshTestFolder() + "/TovikCfg.xml" : ""; }
};

// The key and value names are chosen to be awkward: "7Neg" and "0List" begin with a digit, which
// an XML element name may not, and others are Chinese or hold a quote. The text adds markup
// characters and a backslash.
TEST_P(ConfigStoreBackEndTest, EveryValueTypeRoundTrips)
{
    const std::string file = FileName();
    const std::string text = "张三<&>\"' 嘰\\";
    const std::vector<BYTE> blob = AllBytes();
    {
        CConfigStore store("ORVANTEL", "Tovik", file, TRUE);
        ASSERT_TRUE(store.OpenKey("设置", TRUE));
        EXPECT_TRUE(store.SetDword("Mask", 0xFFFFFFFF));
        EXPECT_TRUE(store.SetInt("7Neg", -5));
        EXPECT_TRUE(store.SetString("昵称", text.c_str()));
        EXPECT_TRUE(store.SetBinary("Blob", blob.data(), blob.size()));
        // A null pointer goes with a length of zero, so an empty value can be written without a
        // buffer.
        EXPECT_TRUE(store.SetBinary("Empty", nullptr, 0));
        ASSERT_TRUE(store.OpenKey("0List", TRUE));
        // Entries written with the trailing TRUE are read back with it as well.
        EXPECT_TRUE(store.SetString("a\"b", "first", TRUE));
        EXPECT_TRUE(store.SetBinary("c", blob.data(), 3, TRUE));
        EXPECT_TRUE(store.CloseKey());
        EXPECT_TRUE(store.CloseKey());
    }
    // The writing store is gone by now. Dropping the cache makes the registry run load its saved
    // data again instead of finding it in memory.
    DiscardRegistryCache();

    CConfigStore store("ORVANTEL", "Tovik", file, FALSE);
    ASSERT_TRUE(store.OpenKey("设置", FALSE));
    char buffer[64];
    ASSERT_TRUE(store.GetString("昵称", buffer, sizeof buffer));  // read out of the written order
    EXPECT_EQ(std::string(buffer), text);
    int negative = 0;
    EXPECT_TRUE(store.GetInt("7Neg", &negative));
    EXPECT_EQ(negative, -5);
    DWORD mask = 0;
    EXPECT_TRUE(store.GetDword("Mask", &mask));
    EXPECT_EQ(mask, 0xFFFFFFFFu);
    // A failed read must leave the caller's variable alone, which lets callers put the default in
    // it beforehand.
    int untouched = 99;
    EXPECT_FALSE(store.GetInt("Missing", &untouched));
    EXPECT_EQ(untouched, 99);

    // With a null buffer the call only tells the size needed. The 256 bytes are 85 groups of three
    // and one byte over, so the XML text ends with padding and the size may come out as 257. Hence
    // the check for at least 256, and the resize once the real length is known.
    DWORD length = 0;
    EXPECT_NE(store.GetBinary("Blob", nullptr, &length), 0);
    ASSERT_GE(length, blob.size());  // XML reports one byte more when the text ends with the pad
    std::vector<BYTE> read(length);
    EXPECT_EQ(store.GetBinary("Blob", read.data(), &length), 1);
    read.resize(length);
    EXPECT_EQ(read, blob);
    length = 10;
    EXPECT_FALSE(store.GetBinary("Blob", read.data(), &length)) << "a too small buffer fails";

    ASSERT_TRUE(store.OpenKey("0List", FALSE));
    std::vector<std::string> names;
    // The values are read by name in the middle of the walk, so a lookup must not disturb the
    // enumeration. The loop ends when EnumValue finds nothing at index i.
    for (int i = 0; store.EnumValue(i, buffer, sizeof buffer); ++i) {
        names.push_back(buffer);
        char value[16];
        if (names.size() == 1) {
            ASSERT_TRUE(store.GetString(buffer, value, sizeof value, TRUE));
            EXPECT_STREQ(value, "first");
        } else {
            // Three bytes make one full group without padding, so a buffer of exactly three is
            // enough in both back ends.
            BYTE bytes[3] = {};
            DWORD size = sizeof bytes;
            EXPECT_TRUE(store.GetBinary(buffer, bytes, &size, TRUE));
            EXPECT_EQ(std::vector<BYTE>(bytes, bytes + size),
                      std::vector<BYTE>(blob.begin(), blob.begin() + 3));
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"a\"b", "c"}));
    store.CloseKey();
    store.CloseKey();
}

// The back ends differ here on purpose: four bytes hold "abc" and the NUL, so the XML store cuts
// "abcdef" and still returns TRUE, where the registry fails.
TEST_P(ConfigStoreBackEndTest, StringsAreCutToTheBuffer)
{
    const std::string file = FileName();
    {
        CConfigStore store("ORVANTEL", "Tovik", file, TRUE);
        store.SetString("Long", "abcdef");
    }
    CConfigStore store("ORVANTEL", "Tovik", file, FALSE);
    char buffer[4] = "xx";
    if (GetParam()) {
        EXPECT_TRUE(store.GetString("Long", buffer, sizeof buffer));
        EXPECT_STREQ(buffer, "abc");
    } else {
        EXPECT_FALSE(
            store.GetString("Long", buffer, sizeof buffer));  // the registry refuses what does not fit
    }
}

// Writing to a store succeeds even when its target cannot be saved. The failure shows up only as
// text on stderr, once the store has been closed.
TEST_P(ConfigStoreBackEndTest, AWriteThatCannotReachTheDiskIsReported)
{
    // The XML file's folder is missing; the registry's folder is taken by a file.
    const FreshConfigHome home;
    const std::string file = GetParam() ? FreshTestFolder() + "/missing/TovikCfg.xml" : "";
    ASSERT_TRUE(WriteFileAtomically(home.Path() + "/tovik", "not a folder"));
    // Capturing starts before the store exists and ends after its destructor, so the message is
    // caught at whichever step the saving happens.
    testing::internal::CaptureStderr();
    {
        CConfigStore store("ORVANTEL", "Tovik", file, TRUE);
        ASSERT_TRUE(store.OpenKey("未保存", TRUE));
        EXPECT_TRUE(store.SetInt("Value", 1));
        store.CloseKey();
    }
    const std::string errors = testing::internal::GetCapturedStderr();
    // The literals are GBK and the stderr text is UTF-8, hence the conversion. The message names
    // the file for XML and 注册表 for the registry.
    EXPECT_NE(errors.find(GbkToUtf8("配置未能保存到" + (GetParam() ? file : "注册表"))), std::string::npos)
        << errors;
}

// The parameter answers "is it XML?", and the lambda turns it into a readable suffix: false gives
// names ending in /Registry, true in /Xml.
INSTANTIATE_TEST_SUITE_P(BackEnds, ConfigStoreBackEndTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Xml" : "Registry"; });

// Compares the file byte for byte with config_store_layout.xml, so any change in order, escaping,
// line ends or indentation fails. A round trip would miss a change made to writer and reader
// alike.
TEST(ConfigStoreXmlTest, WritesTheFileLayout)
{
    const std::string file = FreshTestFolder() + "/TovikCfg.xml";
    {
        CConfigStore store("ORVANTEL", "Tovik", file, TRUE);
        store.OpenKey("K", TRUE);
        store.SetDword("5", 0xFFFFFFFF);
        store.SetString("X", "a<b&c>");
        store.CloseKey();
        // An empty key and an empty string are part of the layout too, so the writer may not drop
        // them.
        store.OpenKey("Empty", TRUE);
        store.CloseKey();
        store.SetString("Text", "");
        // Four bytes are one more than a full group of three, which brings the padding into the
        // expected file.
        const BYTE bytes[] = {0x00, 0x01, 0xFF, 0xBF};
        store.SetBinary("Bin", bytes, sizeof bytes);
        store.OpenKey("LIST", TRUE);
        store.SetString("say \"hi\" 'x'", "v", TRUE);
        store.CloseKey();
    }
    std::string written, expected;
    ASSERT_TRUE(ReadWholeFile(file, written));
    ASSERT_TRUE(ReadWholeFile(DataPath("config_store_layout.xml"), expected));
    EXPECT_EQ(written, expected);
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    // The mask strips the file type bits. What is left must be read and write for the owner and
    // nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "the settings hold secrets";

    CConfigStore reader("ORVANTEL", "Tovik", file, FALSE);
    // The last constructor argument is FALSE here, which makes an XML store read-only. A registry
    // store opened the same way still takes writes, as the registry tests below rely on.
    ASSERT_TRUE(reader.OpenKey("K", FALSE));
    DWORD value = 0;
    EXPECT_TRUE(reader.GetDword("5", &value));
    EXPECT_EQ(value, 0xFFFFFFFFu);
    EXPECT_FALSE(reader.SetInt("Added", 1)) << "a read-mode document takes no additions";
    EXPECT_FALSE(reader.DeleteValue("5"));
    EXPECT_FALSE(reader.DeleteKeyTree(nullptr));
}

// A file that is missing, empty or has another root counts as having no settings and stays silent.
// One that is damaged or cannot be read shows one box. In each case reads fail and leave the
// default, here 7, in place.
TEST(ConfigStoreXmlTest, LoadProblemsLeaveDefaults)
{
    const std::string folder = FreshTestFolder();
    const std::string good =
        "<?xml version=\"1.0\" encoding=\"gb2312\" ?><TovikConfig>\r\n<A>1</A>\r\n</TovikConfig>\r\n";
    // The readable flag decides whether a file is written, which tells "empty" from "missing". A
    // box of "?" puts a folder in the file's place and expects one box, whatever its text. The cut
    // at 60 bytes falls just after "<A>1<", inside the closing tag.
    const struct {
        const char* name;
        std::string contents;  // empty name: no file at all
        bool readable;
        std::string box;  // the beginning of the expected box, empty for none
    } cases[] = {
        {"missing", "", false, ""},
        {"empty", "", true, ""},
        {"foreign root", "<Other><A>1</A></Other>", true, ""},
        {"second root", "<TovikConfig><A>1</A></TovikConfig><X/>", true,
         "39 bytes, Root element has sibling"},
        {"truncated", good.substr(0, 60), true, "60 bytes, "},
        {"folder", "", false, "?"},
    };
    for (const auto& c : cases) {
        const std::string file = folder + "/" + c.name + ".xml";
        if (c.readable) {
            ASSERT_TRUE(WriteFileAtomically(file, c.contents));
        }
        if (c.box == "?") {
            ASSERT_TRUE(CreateFolder(file));
        }
        // The recorder comes before the store so that a box raised while the file is loaded is
        // caught.
        PromptRecorder prompts;
        CConfigStore store("ORVANTEL", "Tovik", file, FALSE);
        int value = 7;
        EXPECT_FALSE(store.GetInt("A", &value)) << c.name;
        EXPECT_FALSE(store.OpenKey("A", FALSE)) << c.name;
        EXPECT_EQ(value, 7);
        if (c.box.empty()) {
            EXPECT_TRUE(prompts.texts.empty()) << c.name;
        } else {
            ASSERT_EQ(prompts.texts.size(), 1u) << c.name;
            if (c.box != "?") {
                EXPECT_EQ(prompts.texts[0].substr(0, c.box.size()), c.box) << prompts.texts[0];
            }
        }
    }
}

// On XML, EnumKey remembers its position and moves on with each call, so the loop can pass 5 every
// time and still begin at the first Item. Other elements are passed over, and Att may stand in
// either kind of quotes.
TEST(ConfigStoreXmlTest, EnumerationWalksItemsInDocumentOrder)
{
    const std::string file = FreshTestFolder() + "/list.xml";
    ASSERT_TRUE(WriteFileAtomically(
        file,
        "<TovikConfig>\n  <L>\n    <Item Att='one'>1</Item>\n    <Other>x</Other>\n"
        "    <Item Att=\"two\">2</Item><Item Att=\"three\">3</Item>\n  </L>\n</TovikConfig>"));
    CConfigStore store("ORVANTEL", "Tovik", file, FALSE);
    ASSERT_TRUE(store.OpenKey("L", FALSE));
    std::vector<std::string> names;
    char name[16];
    while (store.EnumKey(5, name, sizeof name))  // the index plays no part here
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"one", "two", "three"}));
}

TEST(ConfigStoreRegistryTest, RootKeyPlacesAndDepthLimit)
{
    {
        CConfigStore store("ORVANTEL", "Tovik", "", FALSE);
        EXPECT_TRUE(store.SetInt("InProduct", 1));
        // Moves from the product's own key, where the store starts, up to Software itself, so the
        // next value lands two levels higher.
        EXPECT_TRUE(store.OpenRootKey(nullptr, nullptr));
        EXPECT_TRUE(store.SetInt("InSoftware", 2));
        // The root key takes up the first level, so the loop starts at 1. With a limit of 4 it
        // would open three more keys, and the next OpenKey would have to fail.
        for (int depth = 1; depth < CConfigStore::kMaxDepth; ++depth)
            EXPECT_TRUE(store.OpenKey("d", TRUE)) << depth;
        EXPECT_FALSE(store.OpenKey("d", TRUE));
    }
    // The lower-case "software" also checks that key paths are found regardless of case.
    const struct {
        const char* path;
        const char* value;
    } places[] = {{"Software\\ORVANTEL\\Tovik", "InProduct"}, {"software", "InSoftware"}};
    for (const auto& place : places) {
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, place.path, &key), ERROR_SUCCESS) << place.path;
        DWORD size = 0;
        // Without a data buffer the query tells only whether the value exists and how large it is.
        EXPECT_EQ(RegQueryValueEx(key, place.value, nullptr, nullptr, &size), ERROR_SUCCESS) << place.path;
        RegCloseKey(key);
    }
}

// "Port" is a sub-key here, not a value. GetInt then falls back to that key's default value, the
// one written under a null name, and turns its text "2425" into a number.
TEST(ConfigStoreRegistryTest, NumberFromASubKeyDefaultValue)
{
    CConfigStore store("ORVANTEL", "Tovik", "", FALSE);
    ASSERT_TRUE(store.OpenKey("Port", TRUE));
    ASSERT_TRUE(store.SetString(nullptr, "2425"));
    store.CloseKey();
    int port = 0;
    EXPECT_TRUE(store.GetInt("Port", &port));
    EXPECT_EQ(port, 2425);
}

TEST(ConfigStoreRegistryTest, DeleteKeyTreeRemovesEverythingBelow)
{
    {
        CConfigStore store("ORVANTEL", "Tovik", "", FALSE);
        // A path of several levels is opened by one OpenKey and left by one CloseKey. The second
        // path therefore starts from the product key again, not from inside A\B.
        for (const char* path : {"A\\B\\C", "A\\D"}) {
            ASSERT_TRUE(store.OpenKey(path, TRUE));
            store.SetInt("v", 1);
            store.CloseKey();
        }
        store.SetString("top", "x");
        ASSERT_TRUE(store.OpenKey("A", FALSE));
        EXPECT_TRUE(store.DeleteKeyTree(nullptr));  // empties A, which stays
        char name[16];
        EXPECT_FALSE(store.EnumKey(0, name, sizeof name));
        EXPECT_FALSE(store.EnumValue(0, name, sizeof name));
        store.CloseKey();
        EXPECT_FALSE(store.DeleteKey("Missing"));
        // From Software the whole company key can be deleted by name. The second attempt fails
        // because nothing is left to delete.
        EXPECT_TRUE(store.OpenRootKey(nullptr, nullptr));
        EXPECT_TRUE(store.DeleteKeyTree("ORVANTEL"));
        EXPECT_FALSE(store.DeleteKeyTree("ORVANTEL"));
    }
    // Without the cache the lookup shows that the deletion was saved too, not just done in memory.
    DiscardRegistryCache();
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKey(HKEY_CURRENT_USER, "software\\ORVANTEL", &key), ERROR_FILE_NOT_FOUND);
}

}  // namespace
