// The folder-bar object: a plug-in's window becomes a folder of the main window's bar, and goes back
// to the plug-in before the plug-ins are released.
#include "mainwnd/tk_folder_bar.h"

#include "platform/com_ptr.h"
#include "platform/com_text.h"
#include "support/create_by_clsid.h"
#include "tray_main_dlg_fixture.h"

namespace {

ComPtr<ITKFolderBar> FolderBarObject()
{
    RegisterFolderBarClass();
    return CreateByClsid<ITKFolderBar>(CLSID_TKFolderBar, IID_ITKFolderBar);
}

std::uintptr_t AddressOf(const void* object)
{
    return reinterpret_cast<std::uintptr_t>(object);
}

TEST(TKFolderBar, NothingWithoutAMainWindow)
{
    auto object = FolderBarObject();
    ASSERT_TRUE(object);
    QWidget plugin;
    std::int32_t index = -1;
    EXPECT_EQ(object->AddFolder(ScopedBstr("插件"), AddressOf(&plugin), &index), S_FALSE);
    EXPECT_EQ(index, -1);
}

class TKFolderBarTest : public TrayMainDlgTest {};

TEST_F(TKFolderBarTest, APluginWindowBecomesAFolderUntilThePluginsGo)
{
    auto object = FolderBarObject();
    CGfxOutBarCtrl& bar = window->FolderBar();
    const int before = bar.GetFolderCount();
    auto* plugin = new QWidget;  // the plug-in's, shown on its own until now
    plugin->show();
    std::int32_t index = -1;
    EXPECT_EQ(object->AddFolder(ScopedBstr("黑白棋"), AddressOf(plugin), &index), S_OK);
    EXPECT_EQ(index, before);
    EXPECT_EQ(bar.GetFolderText(index), "黑白棋");
    EXPECT_EQ(plugin->parentWidget(), &bar);
    EXPECT_FALSE(plugin->isVisible());
    bar.SetSelFolder(index);
    EXPECT_EQ(bar.GetFolderChild(), plugin);

    TakeBackPluginFolders(bar);
    EXPECT_EQ(bar.GetFolderCount(), before);
    EXPECT_EQ(plugin->parentWidget(), nullptr);
    EXPECT_FALSE(plugin->isVisible());
    EXPECT_EQ(bar.GetSelFolder(), 0);
    delete plugin;
}

TEST_F(TKFolderBarTest, RefusesWhatIsNoPluginWindow)
{
    auto object = FolderBarObject();
    CGfxOutBarCtrl& bar = window->FolderBar();
    const int before = bar.GetFolderCount();
    int notAWidget = 0;
    std::int32_t index = -1;
    for (const std::uintptr_t address : {std::uintptr_t{0}, AddressOf(&notAWidget), AddressOf(static_cast<QWidget*>(window.get())),
                                         AddressOf(&bar), AddressOf(bar.GetFolderChild(0))})
        EXPECT_EQ(object->AddFolder(ScopedBstr("x"), address, &index), S_FALSE) << address;
    EXPECT_EQ(index, -1);
    EXPECT_EQ(bar.GetFolderCount(), before);
}

// A plug-in may delete its window while the folder shows it: the folder goes with it.
TEST_F(TKFolderBarTest, AWindowThePluginDeletesTakesItsFolder)
{
    auto object = FolderBarObject();
    CGfxOutBarCtrl& bar = window->FolderBar();
    const int before = bar.GetFolderCount();
    auto* first = new QWidget;
    auto* second = new QWidget;
    std::int32_t index = -1;
    ASSERT_EQ(object->AddFolder(ScopedBstr("p1"), AddressOf(first), &index), S_OK);
    ASSERT_EQ(object->AddFolder(ScopedBstr("p2"), AddressOf(second), &index), S_OK);
    bar.SetSelFolder(before);
    delete first;
    ASSERT_EQ(bar.GetFolderCount(), before + 1);
    EXPECT_EQ(bar.GetFolderText(before), "p2");
    EXPECT_EQ(bar.GetSelFolder(), 0);
    bar.resize(bar.width() + 10, bar.height());
    TakeBackPluginFolders(bar);
    EXPECT_EQ(bar.GetFolderCount(), before);
    delete second;
}

}  // namespace
