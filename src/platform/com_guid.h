#pragma once
// Class and interface ids as registry text: "{" 8-4-4-4-12 hexadecimal digits "}", upper case.
#include "plugin_api/tk_com_types.h"

#include <string>
#include <string_view>

std::string GuidToText(const GUID& guid);
// Reads exactly the 38-character form (digits of either case); false, and *guid untouched, otherwise.
bool ParseGuidText(std::string_view text, GUID* guid);

// A new random (version 4) GUID from the system's random source; S_OK.
HRESULT CoCreateGuid(GUID* guid);
