#pragma once
// Named key containers on disk: one file per container and scope under
// $XDG_CONFIG_HOME/tovik/keys/{user,machine}/, 0600. A container holds at most its exchange key pair,
// kept as a PRIVATEKEYBLOB with its exportable flag and always protected with the user's secret.
#include "platform/win_types.h"

#include <string>
#include <vector>

// The file of the container; empty for a name that cannot be one (empty).
std::string KeyContainerPath(const std::string& name, bool machineScope);

// Makes an empty container file; false when there is one already (errno EEXIST) or it cannot be written.
bool CreateKeyContainer(const std::string& path);

// The container's key pair; false when it holds none or its file cannot be read back.
bool ReadContainerKeyPair(const std::string& path, std::vector<BYTE>& privateKeyBlob, bool& exportable);
bool WriteContainerKeyPair(const std::string& path, const std::vector<BYTE>& privateKeyBlob, bool exportable);
