#pragma once
// The user picker that a plug-in opens through the root object (ITKRoot::SelectUsers).
#include "plugin_api/tk_com_types.h"

#include <string>

class ShellServices;

// Offers the known users (only those of group when it is not empty, only those that speak the
// program's extensions when extendedOnly), ticks those of preset ("all" or dotted addresses joined by
// "|"), and asks for count users (0: any number). S_OK with the picked users' dotted addresses joined
// by "|" after OK; S_FALSE and an empty text after cancel or without the shell's main window. Texts
// are GBK.
HRESULT SelectUsersForPlugin(const ShellServices& shell, const std::string& title, const std::string& preset, const std::string& group,
                             long count, bool extendedOnly, std::string* result);
