// The appearance dialogs as the panel and the main menu open them: what the skin colour, transparency
// and tree-style dialogs leave in the settings and on the windows after OK, Apply and Cancel.
#include "common/string_helpers.h"
#include "controls/fo_drop_color_button.h"
#include "mainwnd/buddy_commands.h"
#include "mainwnd/buddy_tree_ctrl.h"
#include "controls/dialog_fields.h"
#include "mainwnd/modal_answer.h"
#include "mainwnd/panel_tool_bar.h"
#include "desktop/file_dialog.h"
#include "platform/message_box.h"
#include "support/test_folder.h"
#include "settingsui/opacity_dlg.h"
#include "settingsui/skin_colour_dlg.h"
#include "settingsui/tree_style_dlg.h"
#include "tray_main_dlg_fixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

namespace {

// Fixture that gives each test the purple skin as its starting state and records the text of each
// message box, answering it with IDOK so that no test waits for a user.
class AppearanceDialogsTest : public TrayMainDlgTest {
protected:
    void SetUp() override
    {
        panel->CreateWindowHandle();
        panel->OnInitDialog();
        window->SendMessage(WM_COMMAND, 33117);  // 贵族紫, so the defaults differ from what is set
        // Installed after the skin command, so prompts holds only what the test's own steps raise.
        // The script captures this fixture and must not outlive it, hence the reset in TearDown.
        SetPromptScript([this](const PromptRecord& box) {
            prompts.push_back(box.text);
            return IDOK;
        });
    }
    void TearDown() override { SetPromptScript({}); }

    // Reads the colours back from the settings, not from widgets; what the windows show is checked
    // separately through the tool strip.
    SkinDialogColours Skin() const { return SkinDialogColoursOf(settings); }
    // The cast is unchecked, so the id must belong to a push button. click() runs the connected
    // slots before it returns, so callers can inspect the result on the next line.
    static void Click(QWidget* dialog, int id) { static_cast<QPushButton*>(DialogControl(dialog, id))->click(); }
    static void Pick(QWidget* dialog, int id, COLORREF colour)
    {
        static_cast<CFODropColorButton*>(DialogControl(dialog, id))->SetColor(colour);
    }

    std::vector<std::string> prompts;
};

// The second entry is the top-left fill, the one the tool strip shows. A COLORREF is 0xBBGGRR, so
// 0xD490E5 is red E5, green 90, blue D4, and the 0x0000FF picked below is pure red.
constexpr SkinDialogColours kPurple{0xD490E5, 0xFAE8FF, 0xF8DDFF, 0x933E1E};
constexpr int kTopLeft = 1228, kFont = 1234, kWeekly = 1239;
// These button ids belong to the skin colour dialog alone; the tree-style dialog below is driven
// with IDOK for OK and 3 for its apply button.
constexpr int kOk = 1006, kCancel = 1233, kApply = 1231, kDefaults = 1232;

// Runs each row through the real menu command: the steps work on the open dialog, the state is
// sampled, then Cancel must bring everything back to purple. The row that only picks a colour
// expects purple even while open, since nothing reaches the settings before Apply.
TEST_F(AppearanceDialogsTest, SkinColoursTriedInTheDialogAreTakenBackByCancel)
{
    const struct {
        const char* what;
        std::function<void(CSkinColorDlg&)> steps;
        SkinDialogColours shownWhileOpen;  // on the tool strip and in the settings before Cancel
    } cases[] = {
        {"apply a new fill",
         [](CSkinColorDlg& d) {
             Pick(&d, kTopLeft, 0x123456);
             Click(&d, kApply);
         },
         {0xD490E5, 0x123456, 0xF8DDFF, 0x933E1E}},
        {"restore the defaults", [](CSkinColorDlg& d) { Click(&d, kDefaults); }, DefaultSkinDialogColours()},
        {"apply, then set the button back",
         [](CSkinColorDlg& d) {
             // After Apply the button returns to the opening fill 0xFAE8FF, but the settings still
             // hold 0x123456. A Cancel that only compared the buttons with the opening colours
             // would see no change and leave 0x123456 stored.
             Pick(&d, kTopLeft, 0x123456);
             Click(&d, kApply);
             Pick(&d, kTopLeft, 0xFAE8FF);
         },
         {0xD490E5, 0x123456, 0xF8DDFF, 0x933E1E}},
        {"change without applying", [](CSkinColorDlg& d) { Pick(&d, kFont, 0x0000FF); }, kPurple},
    };
    for (const auto& c : cases) {
        SkinDialogColours whileOpen{};
        COLORREF stripWhileOpen = 0;
        // The callback has to be registered before the command that opens the dialog. The
        // expectations after SendMessage rely on it having run and closed the dialog by then.
        WhenDialogShows<CSkinColorDlg>([&](CSkinColorDlg& dialog) {
            c.steps(dialog);
            whileOpen = Skin();
            stripWhileOpen = panel->m_toolStrip->GetBkColor();
            Click(&dialog, kCancel);
        });
        window->SendMessage(WM_COMMAND, ID_CUSTOM_SKIN_COLOUR);
        EXPECT_EQ(whileOpen, c.shownWhileOpen) << c.what;
        EXPECT_EQ(stripWhileOpen, c.shownWhileOpen.topLeft) << c.what;
        EXPECT_EQ(Skin(), kPurple) << c.what;
        EXPECT_EQ(settings.MainBarRightBtm2Color, 0xF8DDFFu) << c.what;
        EXPECT_EQ(settings.ChatBkColor1, 0xFAE8FFu) << c.what;
        EXPECT_EQ(settings.ChatBkColor2, 0xF8DDFFu) << c.what;
        EXPECT_EQ(settings.ChatMsgWndFrameClr, 0xD490E5u) << c.what;
        // The strip keeps a background colour of its own, so correct settings alone would not
        // prove that Cancel recoloured it.
        EXPECT_EQ(panel->m_toolStrip->GetBkColor(), 0xFAE8FFu) << c.what;
    }
}

TEST_F(AppearanceDialogsTest, OkKeepsTheChosenColoursAndTheWeeklyChange)
{
    EXPECT_TRUE(window->OnUpdateCommand(ID_CUSTOM_SKIN_COLOUR).enabled);
    // Starts from 0 so that the 1 expected below can only come from the ticked box.
    settings.SkinWeekChange = 0;
    WhenDialogShows<CSkinColorDlg>([](CSkinColorDlg& dialog) {
        static_cast<QCheckBox*>(DialogControl(&dialog, kWeekly))->setChecked(true);
        Click(&dialog, kOk);
    });
    panel->SendMessage(WM_COMMAND, ID_CUSTOM_SKIN_COLOUR);
    EXPECT_EQ(Skin(), kPurple);
    EXPECT_EQ(settings.SkinWeekChange, 1);

    // Only the text colour chosen: it is stored, and a pressed caption's bottom follows the fill.
    settings.MainBarRightBtm2Color = 0;
    WhenDialogShows<CSkinColorDlg>([](CSkinColorDlg& dialog) {
        Pick(&dialog, kFont, 0x0000FF);
        Click(&dialog, kOk);
    });
    panel->SendMessage(WM_COMMAND, ID_CUSTOM_SKIN_COLOUR);
    EXPECT_EQ(settings.ChatFontColor, 0x0000FFu);
    // The field was zeroed before the dialog opened, so this value shows that OK wrote it although
    // only the text colour was picked.
    EXPECT_EQ(settings.MainBarRightBtm2Color, 0xF8DDFFu);
    EXPECT_EQ(settings.SkinWeekChange, 1);
}

// The settings hold transparency in percent, while the sliders count in 255ths: 204 / 255 is 80 %,
// which leaves the window an opacity of 51 / 255. The stored 20 % likewise means 204 / 255 opaque.
TEST_F(AppearanceDialogsTest, TransparencySlidersShowAtOnceAndCancelGivesTheStoredAlphaBack)
{
    app.SetMainWindow(window.get());
    settings.MainOpacity = 20;
    // No slider position gives -1, so the check also fails if the dialog never appeared.
    int shownPercent = -1;
    double alphaWhileOpen = 0;
    WhenDialogShows<COpacityDlg>([&](COpacityDlg& dialog) {
        static_cast<QSlider*>(DialogControl(&dialog, 1206))->setValue(204);
        shownPercent = static_cast<QLineEdit*>(DialogControl(&dialog, 1078))->text().toInt();
        alphaWhileOpen = window->windowOpacity();
        dialog.reject();
    });
    window->SendMessage(WM_COMMAND, 33088);  // the main menu's item
    EXPECT_EQ(shownPercent, 80);
    EXPECT_NEAR(alphaWhileOpen, 51 / 255.0, 0.01);
    EXPECT_NEAR(window->windowOpacity(), 204 / 255.0, 0.01);  // 20 % stored
    EXPECT_EQ(settings.MainOpacity, 20);

    // OK after a slider moved stores all four as the edits hold them.
    WhenDialogShows<COpacityDlg>([](COpacityDlg& dialog) {
        // 102 / 255 is 40 %, the value expected in ChatOpacity; the typed 30 goes to MsgOpacity.
        // The main window's control is left alone, so its stored 20 must survive OK.
        static_cast<QSlider*>(DialogControl(&dialog, 1207))->setValue(102);
        static_cast<QLineEdit*>(DialogControl(&dialog, 1081))->setText("30");
        dialog.OnOK();
    });
    panel->SendMessage(WM_COMMAND, ID_OPACITY);
    EXPECT_EQ(settings.ChatOpacity, 40);
    EXPECT_EQ(settings.MsgOpacity, 30);
    EXPECT_EQ(settings.MainOpacity, 20);

    // A typed value outside 0 to 80 keeps the dialog open with a message.
    bool stillOpen = false;
    WhenDialogShows<COpacityDlg>([&](COpacityDlg& dialog) {
        static_cast<QSlider*>(DialogControl(&dialog, 1206))->setValue(10);
        static_cast<QLineEdit*>(DialogControl(&dialog, 1080))->setText("95");
        dialog.OnOK();
        // Sampled before reject(), which hides the dialog itself. The reject is needed because the
        // refused OK leaves the dialog open and the command would not return.
        stillOpen = dialog.isVisible();
        dialog.reject();
    });
    panel->SendMessage(WM_COMMAND, ID_OPACITY);
    EXPECT_TRUE(stillOpen);
    // The list is not cleared in this test, so a count of one also shows that the two earlier
    // rounds raised no message.
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(settings.OtherOpacity, 0);
    // Takes the fixture's window back out of the application object, which was given only a plain
    // pointer to it.
    app.SetMainWindow(nullptr);
}

TEST_F(AppearanceDialogsTest, TreeStyleCancelAfterApplyRestoresAndAMissingPictureFallsBack)
{
    // The tree-style command is enabled in this mode; the end of the test switches to 0 and
    // expects it disabled.
    settings.MembersShowMode = 1;
    EXPECT_TRUE(panel->BuddyCommandState(ID_TREE_STYLE_DIALOG).enabled);
    settings.TreeBkStyle = 2;
    CopyStringN(settings.TreeBmpPath, "/nowhere/tree.bmp", static_cast<int>(sizeof settings.TreeBmpPath));
    // Both flags are stored as 0, so the checked boxes seen on opening can only result from the
    // missing picture.
    settings.TreeDefaultPic = 0;
    settings.TreeBmpStretch = 0;
    // Opening with a picture that is gone shows the built-in one, stretched.
    int builtInShown = -1, stretchShown = -1;
    WhenDialogShows<CTreeStyleDlg>([&](CTreeStyleDlg& dialog) {
        builtInShown = static_cast<QCheckBox*>(DialogControl(&dialog, 1205))->isChecked();
        stretchShown = static_cast<QRadioButton*>(DialogControl(&dialog, 1059))->isChecked();
        static_cast<QRadioButton*>(DialogControl(&dialog, 1162))->setChecked(true);
        static_cast<CFODropColorButton*>(DialogControl(&dialog, 1007))->SetColor(0x0000FF);
        Click(&dialog, 3);  // 应用
        dialog.reject();
    });
    window->SendMessage(WM_COMMAND, 33091);  // the main menu's item
    EXPECT_EQ(builtInShown, 1);
    EXPECT_EQ(stretchShown, 1);
    // Apply came before the reject, so these values show a restore and not merely an unsaved edit.
    // The two flags return to 0 even though the dialog displayed both as set.
    EXPECT_EQ(settings.TreeBkStyle, 2);
    EXPECT_EQ(settings.TreeNickClr, 0u);
    EXPECT_EQ(settings.TreeDefaultPic, 0);
    EXPECT_EQ(settings.TreeBmpStretch, 0);
    // "应用" names the stored path that is gone, whichever picture is chosen.
    EXPECT_EQ(prompts, (std::vector<std::string>{"/nowhere/tree.bmp  不存在"}));
    prompts.clear();

    // OK with a picture path that names nothing: the message, then the built-in picture, stretched.
    WhenDialogShows<CTreeStyleDlg>([](CTreeStyleDlg& dialog) {
        static_cast<QRadioButton*>(DialogControl(&dialog, 1163))->setChecked(true);
        // Unticking the built-in picture makes the typed path the chosen one, so OK has to deal
        // with its absence.
        static_cast<QCheckBox*>(DialogControl(&dialog, 1205))->setChecked(false);
        SetEditText(static_cast<QLineEdit*>(DialogControl(&dialog, 1078)), "/nowhere/other.bmp");
        Click(&dialog, IDOK);
    });
    panel->SendMessage(WM_COMMAND, ID_TREE_STYLE_DIALOG);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0], "/nowhere/other.bmp  不存在");
    // OK closes the dialog despite the message, unlike the transparency dialog with a bad number.
    // The typed path is stored as it stands while the two flags switch to the fallback.
    EXPECT_EQ(settings.TreeBkStyle, 1);
    EXPECT_EQ(settings.TreeDefaultPic, 1);
    EXPECT_EQ(settings.TreeBmpStretch, 1);
    EXPECT_EQ(std::string(settings.TreeBmpPath), "/nowhere/other.bmp");

    // The list view has no tree to style.
    settings.MembersShowMode = 0;
    EXPECT_FALSE(panel->BuddyCommandState(ID_TREE_STYLE_DIALOG).enabled);
}

TEST_F(AppearanceDialogsTest, ASkinPackExportedFromThePanelMenuIsImportedThroughTheMainMenu)
{
    const std::string pack = FreshTestFolder() + "/purple.skn";
    // Stands in for the save dialog and returns the path at once. It refers to the local pack, so
    // it is removed as soon as the export is done.
    SetSaveFileScript([&pack](const SaveFileRequest& request) -> std::optional<std::string> {
        EXPECT_EQ(request.defaultExtension, "skn");
        return pack;
    });
    EXPECT_TRUE(panel->BuddyCommandState(ID_EXPORT_SKIN_PACK).enabled);
    panel->SendMessage(WM_COMMAND, ID_EXPORT_SKIN_PACK);  // the panel hands it to the main window
    SetSaveFileScript({});
    EXPECT_EQ(prompts, (std::vector<std::string>{"成功导出皮肤包!"}));

    // Moves to another skin first; otherwise the purple expected after the import would already be
    // there. The ASSERT on the strip confirms the change took effect.
    window->SendMessage(WM_COMMAND, 33120);  // 苹果绿
    ASSERT_EQ(panel->m_toolStrip->GetBkColor(), 0xE8FFF0u);
    SetOpenPathsScript([&pack](bool) { return std::vector<std::string>{pack}; });
    window->SendMessage(WM_COMMAND, ID_IMPORT_SKIN_PACK);
    SetOpenPathsScript({});
    EXPECT_EQ(Skin(), kPurple);
    EXPECT_EQ(panel->m_toolStrip->GetBkColor(), 0xFAE8FFu);
    // The export's message is still first in the list, so the import's is looked for at the end.
    EXPECT_EQ(prompts.back(), "成功导入皮肤包!");
}

}  // namespace
