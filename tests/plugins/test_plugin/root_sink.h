#pragma once
// The test plug-in's ear on the program's root object: it connects a sink to the root that the site
// hands out and logs every root event as "root event <number> <arguments>" (the verdict cell as
// "cell <value>"). On BeforeRecvMsg it writes the verdict that TOVIK_TEST_PLUGIN_VERDICT gives:
// "<verdict>" for every message, "<verdict>:<prefix>" for the texts that start with prefix. With
// TOVIK_TEST_PLUGIN_GREET set it answers a message whose text starts with "greet" through the root
// (see Greet).
#include "plugin_api/tk_plugin.h"

#include <string>

using RootSinkLog = void (*)(const std::string& line);

void ConnectRootSink(ITKModuleSite* site, RootSinkLog log);
void DisconnectRootSink();
