#pragma once
// The session bus's activation file for one of the program's services
// ($XDG_DATA_HOME/dbus-1/services/<name>.service): with it the bus starts the program when a client
// calls the service while no program holds it. Paths are GBK.
#include <string>

std::string BusServiceFilePath(const std::string& serviceName);
// Writes the file atomically with programPath as the command the bus runs (quoted, so blanks and
// quotes in the path stay part of it). false when the path holds a line break, which the file's
// format cannot carry, or when the file cannot be written.
bool InstallBusServiceFile(const std::string& serviceName, const std::string& programPath);
// true also when there was no file.
bool RemoveBusServiceFile(const std::string& serviceName);
