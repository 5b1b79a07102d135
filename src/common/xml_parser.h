#pragma once
// One pass over an XML text that builds its element records.
#include "common/xml_element_table.h"

#include <string>
#include <string_view>

struct XmlParseResult {
    bool notWellFormed = false;  // a node was malformed or an element was not ended properly
    bool openEnd = false;        // the text ends inside a node or a double-byte character
    std::string error;           // the first problem found; empty when there was none
};

// Parsing never stops at a problem: elements without end tags are closed at their start tag and
// the first problem's text is kept. Holds no state beyond the call.
XmlParseResult ParseXmlDocument(std::string_view text, XmlElementTable& table);
