#pragma once
// Texts keyed by a user key (a MAC text) or a group name. The settings store such keys upper-cased, so
// a key matches its text in any case, before a restart and after.
#include "common/string_helpers.h"

#include <map>
#include <string>

using KeyedTexts = std::map<std::string, std::string, AsciiCaseLess>;
