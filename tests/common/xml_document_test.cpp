/*
 * These tests drive an XML document class that keeps its text together with records of where the
 * elements lie in it. Navigation has a parent, a main and a child position: FindElem moves among
 * siblings, IntoElem and OutOfElem change the level, and edits apply at the current place or at a
 * saved position. An edit must keep text and records in step, so the tests compare exact text and
 * also read it back through navigation. Narrow literals are GBK, where a trail byte can look like
 * markup. Files are read from a data folder and written below HOME.
 */
#include "common/xml_document.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string DataPath(const std::string& name)
{
    // TOVIK_TEST_DATA must be set before the run, because building a std::string needs a non-null
    // pointer; the same goes for HOME in TempPath.
    return std::string(std::getenv("TOVIK_TEST_DATA")) + "/" + name;
}

std::string TempPath(const std::string& name)
{
    return std::string(std::getenv("HOME")) + "/" + name;
}

std::string ReadBytes(const std::string& path)
{
    // Binary mode keeps "\r\n" as it is, which the byte-exact comparisons need. A missing file
    // reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The data and the "id" attribute of every element in document order, read through navigation;
// wrong offsets in the element records show up as wrong texts.
void Walk(CXmlDocument& doc, std::vector<std::string>& out)
{
    while (doc.FindElem()) {
        out.push_back(doc.GetData() + "|" + doc.GetAttrib("id"));
        doc.IntoElem();
        Walk(doc, out);
        // Leaving the level makes the element just entered the main one again, so the next
        // FindElem goes on with its following sibling.
        doc.OutOfElem();
    }
}

std::vector<std::string> Walk(CXmlDocument& doc)
{
    std::vector<std::string> out;
    // ResetMainPos restarts only within the current parent, so climb to the top first; otherwise
    // the walk would cover just the part of the tree where the caller stopped.
    while (doc.OutOfElem()) {
    }
    doc.ResetMainPos();
    Walk(doc, out);
    return out;
}

}  // namespace

TEST(XmlDocument, GbkDocumentLoadsEditsAndSavesByteExactly)
{
    CXmlDocument doc;
    const std::string input = DataPath("gbk_document.xml");
    ASSERT_TRUE(doc.Load(input.c_str())) << doc.GetResult();
    // Load reports the byte count of the file, and Save that of the text it wrote.
    EXPECT_EQ(doc.GetResult(), "324 bytes");
    const std::string roundTrip = TempPath("round_trip.xml");
    ASSERT_TRUE(doc.Save(roundTrip.c_str()));
    // Loading and saving without an edit must not change a byte.
    EXPECT_EQ(ReadBytes(roundTrip), ReadBytes(input));

    ASSERT_TRUE(doc.FindElem("配置"));
    EXPECT_EQ(doc.GetAttrib("版本"), "1.0");
    ASSERT_TRUE(doc.IntoElem());

    ASSERT_TRUE(doc.FindElem("用户"));
    EXPECT_EQ(doc.GetAttrib("名字"), "张三");
    EXPECT_EQ(doc.GetAttrib("部门"), "研发&测试");
    EXPECT_EQ(doc.GetData(), "你好 <世界>");
    // From here on the edits change the length of the text, so the searches that follow work only
    // if the records of later elements were moved along.
    EXPECT_TRUE(doc.SetAttrib(doc.GetMainPos(), "部门", "市场\"部"));
    EXPECT_TRUE(doc.SetAttribInt(doc.GetMainPos(), "年龄", 30));
    EXPECT_EQ(doc.GetAttrib("部门"), "市场\"部");

    ASSERT_TRUE(doc.FindElem("空"));
    ASSERT_TRUE(doc.IntoElem());
    // After IntoElem the new element becomes a child; without it, as with the last AddElem of this
    // test, it joins the current level.
    EXPECT_TRUE(doc.AddElem("子", "值&"));
    ASSERT_TRUE(doc.OutOfElem());

    ASSERT_TRUE(doc.FindElem("开关"));
    ASSERT_TRUE(doc.IntoElem());
    EXPECT_TRUE(doc.AddElem("项"));
    EXPECT_TRUE(doc.AddElem("项", ""));
    ASSERT_TRUE(doc.OutOfElem());

    ASSERT_TRUE(doc.FindElem("脚本"));
    EXPECT_EQ(doc.GetData(), "if (a<b) 乚]>") << "a trail byte ']' does not end the CDATA section";
    // The value contains "]]>", the sequence that ends a CDATA section, and must still read back
    // whole.
    EXPECT_TRUE(doc.SetDataAt(doc.GetMainPos(), "x]]>y", 1));
    EXPECT_EQ(doc.GetData(), "x]]>y");

    ASSERT_TRUE(doc.FindElem("旧"));
    const int removed = doc.GetMainPos();
    EXPECT_TRUE(doc.RemoveElem());
    EXPECT_FALSE(doc.SetDataAt(removed, "x")) << "a removed element's position is no longer valid";

    ASSERT_TRUE(doc.FindElem("尾巴"));
    EXPECT_EQ(doc.GetData(), "表");
    EXPECT_TRUE(doc.AddElem("新", "末"));

    const std::string output = TempPath("edited.xml");
    ASSERT_TRUE(doc.Save(output.c_str()));
    EXPECT_EQ(doc.GetResult(), "365 bytes");
    EXPECT_EQ(ReadBytes(output), ReadBytes(DataPath("gbk_document_edited.xml")));

    // The patched records describe the text exactly as a fresh parse does.
    CXmlDocument reloaded;
    ASSERT_TRUE(reloaded.Load(output.c_str()));
    // Comparing the saved bytes alone would not show a stale record, since the text could be right
    // while the offsets are not.
    EXPECT_EQ(Walk(doc), Walk(reloaded));
}

TEST(XmlDocument, BuildsTheSettingsFileLayout)
{
    CXmlDocument doc;
    // A declaration without a root is not well formed, yet AddElem accepts the text and adds the
    // root to it.
    doc.SetDoc("<?xml version=\"1.0\" encoding=\"gb2312\" ?>");
    EXPECT_TRUE(doc.AddElem("TovikConfig"));
    EXPECT_TRUE(doc.IntoElem());
    EXPECT_TRUE(doc.AddElem("K"));
    EXPECT_TRUE(doc.IntoElem());
    EXPECT_TRUE(doc.AddElem("N_5", "1"));
    // An empty value gives a start and an end tag, while leaving the value out, as for "x" below,
    // gives "<x/>".
    EXPECT_TRUE(doc.AddElem("X", ""));
    EXPECT_TRUE(doc.OutOfElem());
    EXPECT_TRUE(doc.AddElem("Item", "v"));
    EXPECT_TRUE(doc.SetAttrib(doc.GetMainPos(), "Att", "a'b"));
    EXPECT_EQ(doc.GetDoc(),
              "<?xml version=\"1.0\" encoding=\"gb2312\" ?><TovikConfig>\r\n"
              "<K>\r\n<N_5>1</N_5>\r\n<X></X>\r\n</K>\r\n"
              "<Item Att=\"a&apos;b\">v</Item>\r\n"
              "</TovikConfig>\r\n");
    EXPECT_TRUE(doc.IsWellFormed());

    // An empty element written with "/>" takes data in place.
    doc.SetDoc("<r/>");
    doc.FindElem();
    doc.IntoElem();
    doc.AddElem("x");
    EXPECT_EQ(doc.GetDoc(), "<r>\r\n<x/>\r\n</r>");
    EXPECT_TRUE(doc.SetDataInt(doc.GetMainPos(), 1));
    EXPECT_EQ(doc.GetDoc(), "<r>\r\n<x>1</x>\r\n</r>");
}

TEST(XmlDocument, RejectsEditsThatWouldBreakTheDocument)
{
    CXmlDocument doc;
    doc.SetDoc("<r><a><b/></a></r>");
    // Position 0 means no element, and 99 lies beyond the four elements' records.
    EXPECT_FALSE(doc.SetDataAt(0, "x"));
    EXPECT_FALSE(doc.SetDataAt(99, "x"));
    doc.FindElem();
    doc.IntoElem();
    EXPECT_FALSE(doc.AddElem(""));
    EXPECT_FALSE(doc.AddElem("a b"));
    EXPECT_FALSE(doc.AddElem("a>"));
    EXPECT_FALSE(doc.AddElem("1a"));
    EXPECT_FALSE(doc.AddElem("表\xB1")) << "a cut double-byte character would swallow the '>'";
    doc.FindElem("a");
    EXPECT_FALSE(doc.SetDataAt(doc.GetMainPos(), "x")) << "an element with child elements";
    EXPECT_FALSE(doc.SetAttrib(doc.GetMainPos(), "x y", "1"));

    // A value ending in a cut double-byte character is written with '?' in its place.
    doc.IntoElem();
    doc.FindElem("b");
    // 0xB1 is a lead byte: written as it is, it would pair with the "<" of the end tag, or with
    // the closing quote of the attribute, and hide it from the parser.
    EXPECT_TRUE(doc.SetDataAt(doc.GetMainPos(), "ab\xB1"));
    EXPECT_TRUE(doc.SetAttrib(doc.GetMainPos(), "v", "\xB1"));
    EXPECT_EQ(doc.GetDoc(), "<r><a><b v=\"?\">ab?</b></a></r>");
    CXmlDocument reparsed;
    EXPECT_TRUE(reparsed.SetDoc(doc.GetDoc().c_str()));

    // What is left unfinished at the end of the text would swallow an element appended there.
    reparsed.SetDoc("<?xml version=\"1.0\"?><!-- unfinished");
    EXPECT_FALSE(reparsed.AddElem("a"));
    reparsed.SetDoc("<?xml version=\"1.0\"?>\xB1");
    EXPECT_FALSE(reparsed.AddElem("a"));
}

TEST(XmlDocument, RemoveElemTakesTheFollowingWhiteSpaceAndTheDescendants)
{
    CXmlDocument doc;
    doc.SetDoc("<r>\r\n<a id=\"1\"/>\r\n<b id=\"2\"><c id=\"3\"/></b> tail\r\n<d id=\"4\"/>\r\n</r>");
    doc.FindElem();
    doc.IntoElem();
    doc.FindElem("b");
    doc.FindChildElem("c");
    // Entering b makes the child found before, c, the main element, which is how its position can
    // be saved.
    doc.IntoElem();
    const int inner = doc.GetMainPos();
    doc.OutOfElem();
    EXPECT_TRUE(doc.RemoveElem());  // b; the white space before "tail" stays
    EXPECT_EQ(doc.GetAttrib("id"), "1") << "the previous sibling becomes the main element";
    EXPECT_EQ(doc.GetAttribAt(inner, "id"), "") << "the descendants went with it";
    // The search runs forward from a, the main element since b was removed.
    doc.FindElem("d");
    EXPECT_TRUE(doc.RemoveElem());
    // Removing d made a the main element again, and FindElem looks only behind the main element,
    // so a would not be found without the reset.
    doc.ResetMainPos();
    doc.FindElem("a");
    EXPECT_TRUE(doc.RemoveElem());
    EXPECT_EQ(doc.GetMainPos(), 0);
    // The line break after d went with it because a tag follows. The one after a stayed because,
    // with b gone, it runs on into the text " tail"; hence the two breaks in a row.
    EXPECT_EQ(doc.GetDoc(), "<r>\r\n\r\n tail\r\n</r>");
    EXPECT_FALSE(doc.FindElem());
}

TEST(XmlDocument, ReadsDataAttributesAndReferences)
{
    CXmlDocument doc;
    doc.SetDoc(
        "<r a=\"1\" b='x\"y' c=plain d>"
        "<m> x <!--c--><![CDATA[<y>]]> &amp; <?p?> </m>"
        "<n>&#65;&#x4E2D;&#0;&#xD800;&#12345678;&bogus; &amp &</n>"
        "<e/></r>");
    doc.FindElem();
    EXPECT_EQ(doc.GetAttrib("a"), "1");
    EXPECT_EQ(doc.GetAttrib("b"), "x\"y");
    EXPECT_EQ(doc.GetAttrib("c"), "plain");
    // An attribute without a value and one that does not exist both read as an empty string.
    EXPECT_EQ(doc.GetAttrib("d"), "");
    EXPECT_EQ(doc.GetAttrib("z"), "");
    EXPECT_EQ(doc.GetData(), "") << "an element with child elements";
    doc.IntoElem();
    doc.FindElem("m");
    // " x ", "<y>" and " & " are joined. The comment, the processing instruction and the lone
    // blank after it add nothing.
    EXPECT_EQ(doc.GetData(), " x <y> & ");
    doc.FindElem("n");
    // 65 and 0x4E2D become characters. Zero, a surrogate, a number above 0x10FFFF, an unknown name
    // and an ampersand without its semicolon stay as they were written.
    EXPECT_EQ(doc.GetData(), "A中&#0;&#xD800;&#12345678;&bogus; &amp &");
    doc.FindElem("e");
    EXPECT_EQ(doc.GetData(), "");

    const char* awkward = "a\"b'c<d&e>f";
    EXPECT_TRUE(doc.SetAttrib(doc.GetMainPos(), "v", awkward));
    EXPECT_EQ(doc.GetAttrib("v"), awkward);
    EXPECT_TRUE(doc.SetDataAt(doc.GetMainPos(), awkward));
    EXPECT_EQ(doc.GetData(), awkward);
    // Both kinds of quote are escaped in an attribute, but left alone in element data.
    EXPECT_NE(doc.GetDoc().find("<e v=\"a&quot;b&apos;c&lt;d&amp;e&gt;f\">a\"b'c&lt;d&amp;e&gt;f</e>"),
              std::string::npos);
}

TEST(XmlDocument, NavigationWalksParentMainAndChild)
{
    CXmlDocument doc;
    ASSERT_TRUE(doc.SetDoc("<r><a id=\"1\"><x/><y id=\"y\"/></a><b/><a id=\"2\"/></r>"));
    EXPECT_FALSE(doc.IntoElem()) << "no main element yet";
    EXPECT_FALSE(doc.OutOfElem());
    // With no main element, this call makes r the main element and goes on to its first "a". The
    // second call reaches id 2, and the third fails without losing it, as the IntoElem below
    // shows.
    EXPECT_TRUE(doc.FindChildElem("a")) << "finds the root first";
    EXPECT_TRUE(doc.FindChildElem("a"));
    EXPECT_FALSE(doc.FindChildElem("a"));
    EXPECT_TRUE(doc.IntoElem());
    EXPECT_EQ(doc.GetAttrib("id"), "2") << "the child became the main element";
    EXPECT_TRUE(doc.OutOfElem());
    EXPECT_FALSE(doc.OutOfElem());

    doc.IntoElem();
    EXPECT_EQ(doc.GetAttrib("id"), "2") << "the child position came back";
    // The search goes forward only, so it must restart to reach id 1 again from id 2.
    doc.ResetMainPos();
    EXPECT_TRUE(doc.FindElem("a"));
    EXPECT_EQ(doc.GetAttrib("id"), "1");
    EXPECT_TRUE(doc.FindChildElem("y"));
    EXPECT_TRUE(doc.IntoElem());
    EXPECT_EQ(doc.GetAttrib("id"), "y");
    EXPECT_FALSE(doc.FindElem());
    EXPECT_EQ(doc.GetAttrib("id"), "y") << "a failed search changes nothing";
    EXPECT_TRUE(doc.OutOfElem());
    EXPECT_EQ(doc.GetAttrib("id"), "1");
    // Starting from id 1, the search by name passes over b.
    EXPECT_TRUE(doc.FindElem("a"));
    EXPECT_EQ(doc.GetAttrib("id"), "2");
    EXPECT_FALSE(doc.FindElem());
}

TEST(XmlDocument, MalformedDocumentsReportTheFirstProblem)
{
    // Offsets count bytes from 0 and point at the tag's "<". In "<a x=1/>" the unquoted value
    // takes the slash, so the tag stays open. In "<a><b>" the unclosed a ends at its start tag,
    // which turns b into a second root.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "Empty document"},
        {" \r\n", "No root element"},
        {"<?xml version=\"1.0\"?><!-- c -->", "No root element"},
        {"<a/><b/>", "Root element has sibling"},
        {"<a><b></a>", "End tag 'a' at offset 6 does not match start tag 'b' at offset 3"},
        {"<a></b></a>", "No start tag for end tag 'b' at offset 3"},
        {"<a>text", "Element 'a' at offset 0 not ended"},
        {"<a x=1/>", "Element 'a' at offset 0 not ended"},
        {"<a><b>", "Root element has sibling"},
        {"<a><1/></a>", "Incorrect tag name character at offset 3"},
        {"<a><!x></a>", "Incorrect ! tag at offset 3"},
        {"<a><!-x--></a>", "Incorrect comment tag at offset 3"},
        {"<a><![x]]></a>", "Incorrect tag at offset 3"},
        {"<a><b x='>", "Element tag at offset 3 unterminated"},
        {"<a></a", "Element end tag at offset 3 unterminated"},
        {"<a><![CDATA[x</a>", "CDATA Section at offset 3 unterminated"},
        {"<a/><?pi", "Processing instruction at offset 4 unterminated"},
        {"<a/><!-- c", "Comment at offset 4 unterminated"},
        {"<a/><!DOCTYPE x [<!ELEMENT x ANY>", "Doctype at offset 4 unterminated"},
        {"<a/><!ENTITY x", "Doctype at offset 4 unterminated"},
        {"<a/><", "tag at offset 4 unterminated"},
        {"<a/><!", "tag at offset 4 unterminated"},
        {"<a>x &", "Element 'a' at offset 0 not ended"},
        {"<a>\xB1", "Element 'a' at offset 0 not ended"},
    };
    for (const auto& c : cases) {
        CXmlDocument doc;
        EXPECT_FALSE(doc.SetDoc(c.text)) << c.text;
        EXPECT_EQ(doc.GetResult(), c.error) << c.text;
        EXPECT_FALSE(doc.IsWellFormed()) << c.text;
    }

    // These hold what a simple scan for brackets would trip over: a blank in an end tag, a "<>"
    // quoted inside a DOCTYPE, and a tag inside CDATA.
    const char* wellFormed[] = {"<a></a >", "<表 属性=\"值\"/>", "<!DOCTYPE a [<!ENTITY e \"<>\">]><a/>",
                                "<a><![CDATA[<b>]]></a>"};
    for (const char* text : wellFormed) {
        CXmlDocument doc;
        EXPECT_TRUE(doc.SetDoc(text)) << text << ": " << doc.GetResult();
        EXPECT_EQ(doc.GetResult(), "") << text;
    }
}

TEST(XmlDocument, ElementsWithoutEndTagAreClosedAtTheirStartTag)
{
    CXmlDocument doc;
    EXPECT_FALSE(doc.SetDoc("<r><a><b id=\"b\"/><c id=\"c\"/></r>"));
    // "<r>" and "<a>" take 3 bytes each and the two elements after them 11 each, so "</r>" starts
    // at 28.
    EXPECT_EQ(doc.GetResult(), "End tag 'r' at offset 28 does not match start tag 'a' at offset 3");
    ASSERT_TRUE(doc.FindElem("r"));
    EXPECT_TRUE(doc.FindChildElem("a"));
    EXPECT_TRUE(doc.FindChildElem("b")) << "a's children became its following siblings";
    EXPECT_TRUE(doc.FindChildElem("c"));
    // Entering r lets the search start over among its children, to show that a itself has none
    // left.
    doc.IntoElem();
    doc.ResetMainPos();
    doc.FindElem("a");
    EXPECT_FALSE(doc.FindChildElem());
    doc.IntoElem();
    EXPECT_FALSE(doc.AddElem("x")) << "no child can go into an element that was never closed";

    // Both top-level elements can still be walked.
    EXPECT_FALSE(doc.SetDoc("<a/>\r\n<b/>"));
    EXPECT_TRUE(doc.FindElem("a"));
    EXPECT_TRUE(doc.FindElem("b"));
}

TEST(XmlDocument, LoadAndSaveReportTheirResults)
{
    CXmlDocument doc;
    EXPECT_FALSE(doc.Load(TempPath("missing.xml").c_str()));
    EXPECT_EQ(doc.GetResult(), "No such file or directory");

    const std::string empty = TempPath("empty.xml");
    // Opening the stream for writing creates the file with no bytes in it.
    std::ofstream(empty).close();
    EXPECT_FALSE(doc.Load(empty.c_str()));
    EXPECT_EQ(doc.GetResult(), "0 bytes, Empty document");

    const std::string twoRoots = TempPath("two_roots.xml");
    std::ofstream(twoRoots) << "<a/><b/>";
    EXPECT_FALSE(doc.Load(twoRoots.c_str()));
    // The file itself was read, so the byte count comes first and the parser's message after it.
    EXPECT_EQ(doc.GetResult(), "8 bytes, Root element has sibling");

    doc.SetDoc("<a/>");
    EXPECT_FALSE(doc.Save(TempPath("no/such/folder.xml").c_str()));
    EXPECT_EQ(doc.GetResult(), "No such file or directory");
    EXPECT_TRUE(doc.Save(twoRoots.c_str()));
    EXPECT_EQ(doc.GetResult(), "4 bytes");
    // The file held 8 bytes before; saving 4 must leave nothing of the old "<b/>" behind.
    EXPECT_EQ(ReadBytes(twoRoots), "<a/>");

    // A GBK file name reaches the file system as UTF-8.
    EXPECT_TRUE(doc.Save(TempPath("配置.xml").c_str()));
    // The u8 literal names the file in UTF-8 bytes; its type is char8_t in C++20, hence the cast.
    EXPECT_EQ(ReadBytes(TempPath(reinterpret_cast<const char*>(u8"配置.xml"))), "<a/>");
}
