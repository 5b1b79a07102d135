#pragma once
// A buddy panel with its settings, the shared head images and a buddy tree; buddies come online and
// leave through the host list and the tree as the engine and the panel would move them.
#include "app/head_image_lists.h"
#include "app/messenger_app.h"
#include "common/buddy_groups.h"
#include "common/settings.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/buddy_record_maker.h"
#include "mainwnd/buddy_tree_ctrl.h"
#include "net/buddy_list.h"
#include "net/msg_engine.h"
#include "support/panel_in_shell.h"
#include "support/panel_over_test_engine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class BuddyTreeFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        BuildHeadImageLists(app.HeadImages().Large(), app.HeadImages().Small());
        RebuildBuddyGroups(settings, nullptr, 0, {});  // 我的好友, 自己, 黑名单
        AppendBuddyGroup(settings, MakeBuddyGroupRecord("同事"));
        settings.MyFriendsAutoGroup = 0;
        panel.engine.SetSettings(&settings);
        panel.engine.Hosts().EnableIndex(kNameIndex);
        tree = new CBuddyTreeCtrl(&panel);
        panel.m_tree = tree;
        tree->m_pSettings = &settings;
        tree->m_pPanel = &panel;
        tree->SetLargeImages(FALSE);
        tree->ResetGroups(TRUE);
    }

    // The records are the fixture's: out of the host list before the panel frees what it holds.
    void TearDown() override
    {
        while (panel.engine.Hosts().GetCount() > 0)
            panel.engine.Hosts().Remove(panel.engine.Hosts().GetAt(0));
    }

    BuddyRecord* Online(BuddySpec spec)
    {
        if (spec.user.empty())
            spec.user = spec.name.empty() ? "user" + std::to_string(records.size()) : spec.name;
        if (spec.host.empty()) spec.host = "PC" + std::to_string(records.size());
        records.push_back(std::make_unique<BuddyRecord>(MakeBuddy(spec)));
        BuddyRecord* buddy = records.back().get();
        panel.engine.Hosts().Add(buddy);
        tree->AddBuddy(buddy, 1, panel.GetTreeInsertAfter(buddy), TRUE, TRUE, FALSE);
        return buddy;
    }

    void Leave(BuddyRecord* buddy)
    {
        tree->RemoveBuddy(buddy);
        panel.engine.Hosts().Remove(buddy);
    }

    // One text per row: "*name(n)" for an own header, "name(n)" for an automatic one, "  name" for a buddy.
    std::vector<std::string> Shown()
    {
        std::vector<std::string> rows;
        for (HTREEITEM item = tree->GetRootItem(); item != nullptr; item = tree->GetNextItem(item)) {
            if (const auto* buddy = reinterpret_cast<const BuddyRecord*>(tree->GetItemData(item)))
                rows.push_back(std::string("  ") + buddy->displayName);
            else
                rows.push_back((item->bold ? "*" : "") + item->text);
        }
        return rows;
    }

    HTREEITEM RowOf(const BuddyRecord* buddy)
    {
        for (HTREEITEM item = tree->GetRootItem(); item != nullptr; item = tree->GetNextItem(item))
            if (tree->GetItemData(item) == reinterpret_cast<std::uintptr_t>(buddy)) return item;
        return nullptr;
    }

    BuddyGroupRecord& Group(const char* name)
    {
        return settings.MemberGroups[FindBuddyGroup(settings, name)];
    }

    CMessengerApp app;
    CSettings settings;
    PanelInShell panel{app};
    CBuddyTreeCtrl* tree = nullptr;
    std::vector<std::unique_ptr<BuddyRecord>> records;
};

using RowTexts = std::vector<std::string>;
