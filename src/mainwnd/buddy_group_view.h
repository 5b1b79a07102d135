#pragma once
// The buddy tree as the group editor sees it: re-filed buddies move between headers, appended
// groups get a header at the end, removed groups lose theirs.
#include "mainwnd/buddy_group_editor.h"

class CBuddyTreeCtrl;

class TreeGroupView : public BuddyGroupView {
public:
    explicit TreeGroupView(CBuddyTreeCtrl* tree) : m_tree(tree) {}
    void RefileBuddy(BuddyRecord* buddy, const std::string& oldGroup) override;
    void GroupAppended(const std::string& name) override;
    void GroupRemoving(const std::string& name) override;

private:
    CBuddyTreeCtrl* m_tree;
};
