#pragma once
// The running program's own file.
#include <string>

// The full path of the program's executable (GBK); empty when the system does not tell it.
std::string CurrentProgramPath();
