#pragma once
// Where the files chosen with "发送文件" or "发送文件夹" of the buddy menu go: the chat window of the one
// buddy meant, or the multi-person window with the chosen buddies, or a whole buddy group, preselected
// as its recipients.
#include <string>
#include <vector>

class CBuddyPanelDlg;
class CBuddyTreeCtrl;
class CMultiChatDlg;
struct BuddyRecord;
struct DroppedFile;
struct TreeItem;

struct FileSendTarget {
    enum Kind { kNone, kOneBuddy, kMultiChat };
    Kind kind = kNone;
    BuddyRecord* buddy = nullptr;  // kOneBuddy
    // kMultiChat: a group preselected (automaticGroup 1 for an automatic group's header), or else the
    // recipients' identity texts, each followed by "#".
    std::string groupName;
    int automaticGroup = 0;
    std::string recipients;
};

// The list view: one selected buddy is the target; no row or several rows go to the multi-person window.
FileSendTarget FileSendTargetOfList(const std::vector<BuddyRecord*>& selected);
// The tree view: the caret row when fewer than two rows are selected (a buddy, or a group header for
// the multi-person window), else the selected buddies in tree order.
FileSendTarget FileSendTargetOfTree(CBuddyTreeCtrl& tree);
// A group header of the tree: the multi-person window with that group preselected.
FileSendTarget FileSendTargetOfGroupHeader(TreeItem* header);
// The panel's target in the view it shows (the list when MembersShowMode is 0).
FileSendTarget FileSendTargetOfPanel(CBuddyPanelDlg& panel);
// A message rather than files: several rows selected in the tree count every buddy among them, so
// exactly one buddy is that buddy, whatever row has the caret.
FileSendTarget MessageTargetOfPanel(CBuddyPanelDlg& panel);
// Opens the panel's multi-person window with the target's group or recipients preselected; null
// without an application.
CMultiChatDlg* OpenMultiChatFor(CBuddyPanelDlg& panel, const FileSendTarget& target);
// Opens that window and adds to its send list the files it does not list yet.
void SendFilesInMultiChat(CBuddyPanelDlg& panel, const FileSendTarget& target, const std::vector<DroppedFile>& files);
