#pragma once
// A test aid: when the environment variable TOVIK_HELD_DUMP names a file, the buddy panel rewrites it
// each second with what others have made the program hold for the user, one line each (UTF-8,
// tab-separated): "notice", the notice's title and "tip" (a plug-in's), "notice" (one charged to the
// host that made it) or "own" (the program's own), then "notice-text" and its text; "waiting", the sender's dotted address and port
// and "window", "record" or "group" for each entry of the unread queue; "message", the address, the
// packet number and the command word (decimal) of each message kept in a record; last "sends", "held
// back" and the datagrams the send buffer's parts held back, "failed" and those the system refused.
// Without the variable nothing is written.
class CBuddyPanelDlg;

// Starts the rewrites when the variable names a file.
void StartHeldDump(CBuddyPanelDlg& panel);
