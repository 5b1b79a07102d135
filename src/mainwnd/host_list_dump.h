#pragma once
// A test aid: when the environment variable TOVIK_HOST_LIST_DUMP names a file, the buddy panel
// rewrites that file soon after the host list changes, with one line per buddy (UTF-8, tab-separated: dotted
// address, port, user name, host name, display name, peer group, announced head icon, status word, identity
// text, extension level). Without the variable nothing is written.
class CBuddyList;

bool HostListDumpWanted();
void WriteHostListDump(const CBuddyList& list);
