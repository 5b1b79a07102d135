#pragma once
// Escaping of element text and attribute values, and the reverse.
#include <string>
#include <string_view>

// Element text: '<', '&', '>' become references; attribute values also get "&apos;" and "&quot;".
// A lead byte cut off at the end becomes '?', so it cannot swallow the markup written behind it.
std::string EscapeXmlText(std::string_view text, bool attribute);

// The length of EscapeXmlText's result, without making it.
std::size_t EscapedXmlLength(std::string_view text, bool attribute);

// The text as one CDATA section, each "]]>" inside split as "]]]]><![CDATA[>".
std::string MakeXmlCdata(std::string_view text);

// Named references of the five escaped characters and numeric references ("&#65;", "&#x41;")
// become characters (a code point in GBK); any other ampersand stays as it is.
std::string UnescapeXmlText(std::string_view text);
