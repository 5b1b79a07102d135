/*
 * Writes the items of a data set as XML elements, reads them back, and bounds the length of the
 * text beforehand. WriteDataItems and ReadDataItems do the work inside a document the caller has
 * positioned; DataSetToXml and DataSetFromXml add the root for a single set. ValueText decides
 * which kinds of value are written, and the length functions walk the same items without building
 * text, so a new kind of value needs a change in the writer, the reader and the counter together.
 */
#include "plugins/tk_data_xml.h"

#include "common/blob_text.h"
#include "common/xml_document.h"
#include "common/xml_escape.h"
#include "platform/com_ptr.h"
#include "platform/com_text.h"
#include "plugins/tk_data.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

const char kDataXmlDeclaration[] = "<?xml version=\"1.0\" encoding=\"gb2312\" ?>";

namespace {

constexpr char kSetRoot[] = "TovikData";
constexpr char kItem[] = "Item";

// The text and type name of a value that the XML form carries; false for objects and empty values.
bool ValueText(const VARIANT& value, std::string* text, const char** type)
{
    char number[64];
    switch (value.vt) {
        case VT_I4:
            std::snprintf(number, sizeof number, "%d", value.lVal);
            *text = number;
            *type = "VT_I4";
            return true;
        case VT_BSTR:
            *text = BstrToGbk(value.bstrVal);
            *type = "VT_BSTR";
            return true;
        case VT_R8:
            std::snprintf(number, sizeof number, "%lf", value.dblVal);
            *text = number;
            *type = "VT_R8";
            return true;
        case VT_ARRAY | VT_UI1:
            text->clear();  // the bytes are set as the element's blob text
            *type = "VT_ARRAY";
            return true;
        default:
            return false;
    }
}

// Strips spaces only, not tabs or line breaks. For "  VT_I4 " the first other character is at 2
// and the last at 6, so 6 - 2 + 1 = 5 characters are kept; a text of spaces gives an empty string.
std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

void WriteDataItems(CXmlDocument& document, ITKData& data)
{
    // Stays 0 when GetCount fails without setting it, and then nothing is written.
    std::int32_t count = 0;
    data.GetCount(&count);
    for (std::int32_t i = 0; i < count; ++i) {
        ScopedBstr key;
        VARIANT value;
        VariantInit(&value);
        // Compared with S_OK rather than tested with SUCCEEDED, so an S_FALSE answer skips the
        // item too.
        if (data.GetItemAt(i, key.Out(), &value) != S_OK) continue;
        std::string text;
        const char* type = nullptr;
        if (ValueText(value, &text, &type)) {
            document.AddElem(kItem, text.c_str());
            document.SetAttrib(document.GetMainPos(), "Key", key.Gbk().c_str());
            document.SetAttrib(document.GetMainPos(), "Type", type);
            // The bytes go into the element just added, so this must follow AddElem. A null array
            // keeps its element and type but gets no content.
            if (value.vt == (VT_ARRAY | VT_UI1) && value.parray != nullptr) {
                document.SetBinaryData(static_cast<const BYTE*>(value.parray->pvData),
                                       static_cast<int>(value.parray->rgsabound[0].cElements));
            }
        }
        VariantClear(&value);
    }
}

void ReadDataItems(CXmlDocument& document, ITKData& data)
{
    document.IntoElem();
    while (document.FindElem(kItem)) {
        ScopedBstr key(document.GetAttrib("Key"));
        const std::string type = Trimmed(document.GetAttrib("Type"));
        const std::string text = document.GetData();
        if (type == "VT_I4") {
            // atol and strtod report no error here: text that does not start with a number is
            // stored as 0, and "12abc" as 12.
            data.SetLong(key, static_cast<std::int32_t>(std::atol(text.c_str())));
        } else if (type == "VT_BSTR") {
            data.SetString(key, ScopedBstr(text));
        } else if (type == "VT_R8") {
            data.SetDouble(key, std::strtod(text.c_str(), nullptr));
        } else if (type == "VT_ARRAY") {
            int length = 0;
            // Called twice: without a buffer it gives the length, then it fills a buffer of that
            // size. A length below zero counts as zero, since the vector's size is unsigned.
            document.GetBinaryData(nullptr, &length);
            std::vector<BYTE> bytes(static_cast<size_t>(length > 0 ? length : 0));
            length = static_cast<int>(bytes.size());
            document.GetBinaryData(bytes.data(), &length);
            data.SetBytes(key, bytes.data(), length);
        }
    }
    document.OutOfElem();
}

namespace {

// The declaration, a root element or a set's element around its items, with their line breaks.
constexpr std::size_t kFrameLength = 96;
// An item's element without its key and value: tags, attribute names, the type and a line break.
constexpr std::size_t kItemLength = 64;
// "%lf" of the largest double.
constexpr std::size_t kNumberLength = 320;

// Mirrors the loop of WriteDataItems and must not count less than that writes. Items whose value
// is not written, such as objects, are still counted with their key, which only makes the result
// larger.
std::size_t ItemsXmlLength(ITKData& data)
{
    std::size_t length = 0;
    std::int32_t count = 0;
    data.GetCount(&count);
    for (std::int32_t i = 0; i < count; ++i) {
        ScopedBstr key;
        VARIANT value;
        VariantInit(&value);
        if (data.GetItemAt(i, key.Out(), &value) != S_OK) continue;
        // An item of type VT_I4 whose escaped key takes 3 characters counts 64 + 3 + 320 = 387.
        // The key is measured as an attribute and a string value as element text, hence the
        // different second argument.
        length += kItemLength + EscapedXmlLength(key.Gbk(), true);
        if (value.vt == VT_I4 || value.vt == VT_R8) length += kNumberLength;
        if (value.vt == VT_BSTR) length += EscapedXmlLength(BstrToGbk(value.bstrVal), false);
        if (value.vt == (VT_ARRAY | VT_UI1) && value.parray != nullptr)
            length += static_cast<std::size_t>(GetBlobTextLength(static_cast<int>(value.parray->rgsabound[0].cElements)));
        VariantClear(&value);
    }
    return length;
}

}  // namespace

std::size_t DataSetXmlLength(ITKData& data)
{
    // One frame is for the declaration and one for the root element, so an empty set counts 2 * 96
    // = 192.
    return 2 * kFrameLength + ItemsXmlLength(data);
}

std::size_t DataCollectionXmlLength(ITKDataCollection& sets)
{
    std::size_t length = 2 * kFrameLength;
    std::int32_t count = 0;
    sets.GetCount(&count);
    for (std::int32_t i = 0; i < count; ++i) {
        // Counted before the entry is queried, because ToXML writes an element even for an entry
        // that is no data set. Two empty sets give 192 + 2 * 96 = 384.
        length += kFrameLength;
        ComPtr<IDispatch> entry;
        ComPtr<ITKData> set;
        if (SUCCEEDED(sets.Item(i, entry.Out())) && entry &&
            SUCCEEDED(entry->QueryInterface(IID_ITKData, set.OutVoid())) && set)
            length += ItemsXmlLength(*set.Get());
    }
    return length;
}

std::string DataSetToXml(ITKData& data)
{
    CXmlDocument document;
    document.SetDoc(kDataXmlDeclaration);
    document.AddElem(kSetRoot);
    document.IntoElem();
    WriteDataItems(document, data);
    document.OutOfElem();
    return document.GetDoc();
}

bool DataSetFromXml(const std::string& xml, CTKData& data)
{
    CXmlDocument document;
    if (!document.SetDocText(xml) || !document.FindElem(kSetRoot)) return false;
    // ReadDataItems adds or replaces keys but removes none, so without this the old keys missing
    // from the text would remain. It comes after both checks because a refused text must not touch
    // the set.
    data.Clear();
    ReadDataItems(document, data);
    return true;
}
