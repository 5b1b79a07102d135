#pragma once
// Links in received text: only web, ftp and mail addresses are opened, each as one argument of the
// desktop's handler, since the text comes from a peer.
#include "platform/win_types.h"

#include <string>

// The address to hand to the handler: the link itself for http, https, ftp and mailto addresses,
// "http://" before a "www." address; empty for anything else.
std::string OpenableMessageLink(const std::string& link);

// Opens the link with the desktop's handler; FALSE when it is not openable or the handler did not start.
bool OpenMessageLink(const std::string& link);

// What the user is told when a received file or folder cannot be opened, and why.
std::string CannotOpenReceivedText(const std::string& path, bool folder, const std::string& reason);

// Opens a received file or its folder with the desktop's handler. When no handler starts, or it
// reports that nothing could open the item, a message over the owner window says so.
void OpenReceivedItem(HWND owner, const std::string& path, bool folder);
