// Feeds arbitrary bytes to the XML document as a file's text, then walks and edits what parsed.
#include "common/xml_document.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CXmlDocument doc;
    doc.SetDocText(text);
    // Walk every element depth-first, reading data and an attribute on the way.
    int depth = 0;
    while (depth < 64) {
        if (doc.FindElem()) {
            doc.GetData();
            doc.GetAttrib("Att");
            int length = 0;
            doc.GetBinaryData(nullptr, &length);
            if (doc.IntoElem()) ++depth;
        } else if (depth > 0 && doc.OutOfElem()) {
            --depth;
            if (!doc.FindElem()) break;
        } else {
            break;
        }
    }
    // Edits on whatever is current must keep the text and the records in step.
    doc.AddElem("N_0", "a<b&c]]>");
    doc.SetAttrib(doc.GetMainPos(), "Att", "\"q'");
    doc.SetDataAt(doc.GetMainPos(), "x]]>y", 1);
    doc.RemoveElem();
    CXmlDocument reparsed;
    reparsed.SetDocText(doc.GetDoc());
    return 0;
}
