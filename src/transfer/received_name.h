#pragma once
// Names that peers give to received files and folders. A name is used only as one plain component of a
// folder the user chose, so that nothing a peer sends can reach outside it.
#include <string>

// The name when it is one safe component: not empty, not "." or "..", without '/', '\' (a GBK trail
// byte 0x5C is no separator) or control characters; else empty.
std::string SafeReceivedName(const std::string& name);
// folder joined with name, when the name is safe and the path fits the program's path fields; else
// empty.
std::string ReceivedPathIn(const std::string& folder, const std::string& name);
