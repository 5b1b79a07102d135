#pragma once
// The XML text forms of data sets ("TovikData") and collections ("TovikDataCollection"): one "Item"
// element per key with the attributes "Key" and "Type" ("VT_I4", "VT_BSTR", "VT_R8", "VT_ARRAY")
// and the value as text; objects are not written.
#include "plugin_api/tk_plugin.h"

#include <cstddef>
#include <string>

class CTKData;
class CXmlDocument;

// Writes the set's items as children of the element the document is in (after IntoElem).
void WriteDataItems(CXmlDocument& document, ITKData& data);
// Reads the "Item" children of the document's current element into the set; unknown types are
// skipped, and a later item of a key replaces the earlier one.
void ReadDataItems(CXmlDocument& document, ITKData& data);

std::string DataSetToXml(ITKData& data);
// At least the length of the XML text of the set (DataSetToXml) and of the collection (its ToXML),
// counted without writing it, so that a text too long to hand over is refused before it is made.
std::size_t DataSetXmlLength(ITKData& data);
std::size_t DataCollectionXmlLength(ITKDataCollection& sets);
// False, and the set unchanged, when the text does not parse or its root is not "TovikData";
// otherwise the set is emptied and filled from the text.
bool DataSetFromXml(const std::string& xml, CTKData& data);

// The document's declaration.
extern const char kDataXmlDeclaration[];
