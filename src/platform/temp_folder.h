#pragma once
// The program's private temporary folder (mode 0700, a fresh unpredictable name under
// $XDG_RUNTIME_DIR, $TMPDIR or /tmp). Made on first use and removed with its contents at exit.
#include <string>

// The folder as a GBK path; empty when no folder could be made.
std::string PrivateTempFolder();
