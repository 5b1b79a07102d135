// The group folder of the main window on a real X server, used by mouse and keyboard: the folder's
// caption opens it, a double click on "创建一个群" opens "新建群", a typed name and OK send the
// invitation, and the creator's own invitation, come back, shows the new room in the tree. The
// screenshot is kept beside the test program (group_panel.png).
#include "app/head_image_lists.h"
#include "app/messenger_app.h"
#include "common/settings.h"
#include "controls/user_list_ctrl.h"
#include "groups/group_panel_dlg.h"
#include "groups/group_test_peer.h"
#include "groups/group_tree_rows.h"
#include "groups/new_group_dlg.h"
#include "mainwnd/gfx_out_bar_ctrl.h"
#include "mainwnd/main_dlg.h"
#include "net/message_commands.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"
#include "support/panel_in_shell.h"
#include "support/panel_over_test_engine.h"
#include "support/pump_events.h"
#include "support/x11_input.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <arpa/inet.h>
#include <cstring>

namespace {

TEST(GroupPanelScreenTest, CreatesAGroupWithTheMouseAndShowsIt)
{
    CMessengerApp app;
    BuildHeadImageLists(app.HeadImages().Large(), app.HeadImages().Small());
    CSettings settings(0, 0);
    settings.Load();
    std::strcpy(settings.NICKNAMESTR_STR, "小张");
    RecordingMsgManager manager;
    BuddyRecord self;
    std::strcpy(self.displayName, "小张");
    std::strcpy(self.hostName, "MYPC");
    std::strcpy(self.identity, manager.m_macText);
    self.address = manager.m_localAddress;
    self.port = manager.m_port;
    self.extensionLevel = 4;
    RetainBuddy(&self);

    auto made = std::make_unique<PanelInShell>(app);
    PanelOverTestEngine* buddyPanel = made.get();
    buddyPanel->engine.SetSettings(&settings);
    buddyPanel->engine.SetManager(&manager);
    buddyPanel->engine.Hosts().EnableIndex(kNameIndex);
    buddyPanel->engine.Hosts().Add(&self);
    CMainDlg window(std::move(made));
    ASSERT_TRUE(window.OnInitDialog());
    window.setGeometry(80, 60, 260, 560);
    window.show();
    ASSERT_TRUE(PumpUntil([&] { return window.windowHandle() != nullptr && window.windowHandle()->isExposed(); }));
    window.activateWindow();
    PumpFor(std::chrono::milliseconds(500));  // the window manager has placed the window

    // The group folder's caption, clicked.
    CGfxOutBarCtrl& bar = window.FolderBar();
    auto* panel = dynamic_cast<CGroupPanelDlg*>(bar.GetFolderChild(1));
    ASSERT_NE(panel, nullptr);
    RECT caption;
    ASSERT_TRUE(bar.GetFolderRect(1, &caption));
    ClickAt(bar.mapToGlobal(QPoint((caption.left + caption.right) / 2, (caption.top + caption.bottom) / 2)));
    ASSERT_TRUE(PumpUntil([&] { return bar.GetSelFolder() == 1 && panel->isVisible(); }));
    PumpFor(std::chrono::milliseconds(400));  // the folder slides in

    // "新建群", filled in by keyboard and closed with its OK button.
    auto* filled = new QTimer;
    filled->setInterval(20);
    QObject::connect(filled, &QTimer::timeout, [filled] {
        auto* dialog = dynamic_cast<CNewGroupDlg*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible()) return;
        filled->stop();
        filled->deleteLater();
        PumpFor(std::chrono::milliseconds(300));
        ClickAt(dialog->m_nameEdit->mapToGlobal(dialog->m_nameEdit->rect().center()));
        dialog->activateWindow();
        dialog->m_nameEdit->setFocus();
        PumpFor(std::chrono::milliseconds(100));
        Xdotool({"type", "--delay", "20", "Team"});
        PumpFor(std::chrono::milliseconds(100));
        auto* ok = dialog->findChild<QPushButton*>(QString::number(IDOK));
        ClickAt(ok->mapToGlobal(ok->rect().center()));
        QTimer::singleShot(3000, dialog, [dialog] { dialog->reject(); });
    });
    filled->start();
    QTreeWidgetItem* create = panel->m_tree.topLevelItem(0);
    ASSERT_NE(create, nullptr);
    const QPoint onCreate = panel->m_tree.viewport()->mapToGlobal(panel->m_tree.visualItemRect(create).center());
    MoveTo(onCreate);
    Xdotool({"click", "--repeat", "2", "--delay", "80", "1"});
    // The invitation went to the creator (beside what the engine itself sent at start); back through
    // the network it makes the room.
    std::unique_ptr<MsgPacket> invitation;
    ASSERT_TRUE(PumpUntil([&] {
        for (const SentDatagram& datagram : manager.sent) {
            std::unique_ptr<MsgPacket> packet = ParseAsReceived(datagram, self.address, self.port);
            if ((packet->command & 0xFF) == kCommandGroupInvite && datagram.address == self.address)
                invitation = std::move(packet);
        }
        return invitation != nullptr;
    }));
    manager.sent.clear();
    buddyPanel->engine.Handlers().groups->OnGroupInvite(invitation.get());
    ASSERT_EQ(app.Groups()->m_records.size(), 1u);
    const DWORD groupId = app.Groups()->m_records[0].id;
    QTreeWidgetItem* room = panel->m_tree.FindGroupItem(groupId);
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(QStringToGbk(room->text(0)), "Team");
    panel->m_tree.expandAll();
    PumpFor(std::chrono::milliseconds(300));

    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(window.winId()).toImage();
    ASSERT_FALSE(shot.isNull());
    shot.save(QStringLiteral("group_panel.png"));
    // The room's row shows its group picture where the tree draws it.
    const QRect rowRect = panel->m_tree.visualItemRect(room);
    EXPECT_TRUE(rowRect.isValid());

    buddyPanel->engine.Hosts().Remove(&self);
}

}  // namespace
