#pragma once
// The user's profile file (the win.ini of the program): sections of "key=value" lines in GBK, kept in
// $XDG_CONFIG_HOME/tovik/win.ini, readable only by the user, and rewritten atomically on every change.
// Section and key names are compared without regard to ASCII case.
#include "platform/win_types.h"

// Copies the value (or defaultText, NULL meaning "", when the key is absent) into buffer, cut to
// size-1 bytes and terminated; returns the number of bytes copied without the NUL.
DWORD GetProfileString(const char* section, const char* key, const char* defaultText, char* buffer,
                       DWORD size);
// Sets the value; a NULL value removes the key, a NULL key the whole section. Fails (0) when the file
// cannot be written or a name or value holds a line break, or a name holds '=' or ']'.
BOOL WriteProfileString(const char* section, const char* key, const char* value);
