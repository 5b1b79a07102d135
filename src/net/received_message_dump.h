#pragma once
// A test aid: when the environment variable TOVIK_RECEIVED_MESSAGE_DUMP names a file, every message
// handed to a chat window is appended to it as one line (UTF-8, tab-separated: sender's dotted
// address, command word in decimal, 1 when the text is readable or 0 when it could not be deciphered,
// the text with line feeds and carriage returns written as \n and \r). Without the variable nothing is
// written.
#include "platform/win_types.h"

// Whether the variable names a file, read once: callers skip preparing the line without it.
bool ReceivedMessageDumpWanted();
void AppendReceivedMessageDump(DWORD address, DWORD command, BOOL readable, const char* text);
