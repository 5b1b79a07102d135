#pragma once
// A test aid: when the environment variable TOVIK_HOST_LIST_DUMP names a file, the buddy panel
// rewrites that file soon after the host list changes (a long list less often), with one line per buddy
// (UTF-8, tab-separated: dotted address, port, user name, host name, display name, peer group, announced
// head icon, status word, identity text, extension level). Without the variable nothing is written.
// Likewise TOVIK_BUDDY_VIEW_DUMP names a file that receives the rows of the active buddy view, one per
// line (UTF-8), as CBuddyPanelDlg::DescribeBuddyView gives them.
#include <string>
#include <vector>

class CBuddyList;

bool HostListDumpWanted();
bool BuddyViewDumpWanted();
void WriteHostListDump(const CBuddyList& list);
void WriteBuddyViewDump(const std::vector<std::string>& rows);
