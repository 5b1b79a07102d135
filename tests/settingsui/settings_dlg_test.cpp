// The settings dialog as its owner opens it: OK applies the pages the user looked at in their fixed
// order and saves once, a refusing page keeps the dialog open with nothing saved, Enter and Escape do
// nothing, and each page writes what it shows and tells the running program what changed.
#include "settingsui/settings_dlg.h"

#include "common/settings.h"
#include "common/string_helpers.h"
#include "controls/dialog_fields.h"
#include "mainwnd/buddy_commands.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"
#include "settingsui/display_page.h"
#include "settingsui/hot_key_edit.h"
#include "settingsui/network_page_rules.h"
#include "settingsui/settings_page.h"
#include "support/config_home.h"
#include "support/panel_over_test_engine.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Drives a real settings dialog without a user: the message boxes are scripted, and whatever the
// dialog tells its owner lands as text in `calls`, so that a test can compare a whole sequence in
// order. A test usually prepares `settings`, opens the dialog, shows a page, changes controls by
// their numbers and ends with OnOK or OnCancel. Pages write into `settings` before anything is
// saved, so the tests look at that object and at Stored() separately. The links are handed over by
// Open, and a test that changes them does so before opening. The dialog's lifetime is tested apart
// from this fixture, through the panel that creates it.
class SettingsDlgTest : public ::testing::Test {
protected:
    SettingsDlgTest()
    {
        // The emulated registry lives for the whole program: each test starts from the same stored port.
        settings.Load();
        settings.TovikPortNo = 2425;
        settings.Save(kSaveMainValues, TRUE, FALSE);
        // A test fills `answers` only where the choice matters; once the queue is empty, a box is
        // answered with IDOK. The text is recorded either way.
        SetPromptScript([this](const PromptRecord& box) {
            prompts.push_back(box.text);
            return answers.empty() ? IDOK : TakeAnswer();
        });
        // The links do nothing but log. Those with a parameter put its value in the text, so
        // "refresh timer 15" checks the call and its argument together.
        links.refreshBuddyList = [this] { calls.push_back("refresh"); };
        links.redrawBuddyTree = [this] { calls.push_back("redraw tree"); };
        links.rebuildListColumns = [this] { calls.push_back("columns"); };
        links.reloadTrayIcons = [this] { calls.push_back("tray icons"); };
        links.reregisterHotKey = [this](int pair) { calls.push_back("hot key " + std::to_string(pair)); };
        links.setAutoRefreshTimer = [this](int minutes) { calls.push_back("refresh timer " + std::to_string(minutes)); };
        links.setIdleCheck = [this](bool on) { calls.push_back(on ? "idle on" : "idle off"); };
        links.regroupBuddyView = [this] { calls.push_back("regroup"); };
        links.shrinkEnlargedTreeRow = [this] { calls.push_back("shrink"); };
        // One width for each of six columns; the -1 in second place stands for a column that the
        // list does not have.
        links.listColumnWidths = [] { return std::vector<int>{90, -1, 70, 60, 50, 110}; };
        // Set on the dialog itself and not among the links. As the last entry of `calls`, "closed"
        // shows that the dialog went away and that the other calls came before it.
        dialog->m_onClosed = [this] { calls.push_back("closed"); };
    }
    // The script holds `this` and is not owned by the fixture, so it must be cleared here; a later
    // prompt would otherwise call into a destroyed object.
    ~SettingsDlgTest() override { SetPromptScript({}); }

    // Hands out the answers first in, first out. The queue must not be empty, which the prompt
    // script checks before it calls this.
    int TakeAnswer()
    {
        const int answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    // The dialog gets the address of `settings`, so what the pages write is visible to the test at
    // once.
    void Open() { dialog->Open(&settings, links); }
    CSettingsPage* Page(int index) { return dialog->Page(index); }
    // A control number counts only within its page: 1086 is a button on the display page and
    // something else on the system page. The cast is unchecked, so the caller must name a type
    // that fits the control.
    template <class Control = QLineEdit>
    Control* Field(int page, int id)
    {
        return static_cast<Control*>(DialogControl(Page(page), id));
    }
    QCheckBox* Box(int page, int id) { return Field<QCheckBox>(page, id); }
    // The settings as the store holds them now.
    std::unique_ptr<CSettings> Stored()
    {
        // A new object that loads for itself sees only what was really saved, not the values that
        // pages have merely written into `settings`.
        auto stored = std::make_unique<CSettings>(0, 0);
        stored->Load();
        return stored;
    }

    // Members are built in this order and destroyed in reverse. The config home therefore exists
    // before the settings are loaded, and the dialog, which holds on to `settings` by address,
    // goes before it.
    FreshConfigHome home;
    CSettings settings{0, 0};
    SettingsDlgLinks links;
    std::unique_ptr<CSettingsDlg> dialog = std::make_unique<CSettingsDlg>();
    std::vector<std::string> prompts;
    std::vector<int> answers;
    std::vector<std::string> calls;
};

TEST_F(SettingsDlgTest, OkAppliesOnlyThePagesLookedAtAndSavesOnce)
{
    Open();
    ASSERT_TRUE(dialog->isVisible());
    // A page never shown keeps its edits out of the settings.
    Field(CSettingsDlg::kNetwork, 1219)->setText("3000");
    // Sets the box to the opposite of the stored value, so the edit is a real change whatever
    // StartRun was.
    Box(CSettingsDlg::kSystem, 1054)->setChecked(settings.StartRun == 0);
    dialog->OnOK();
    EXPECT_EQ(settings.TovikPortNo, 2425);
    EXPECT_EQ(Stored()->TovikPortNo, 2425);
    // No page reported a change; closing is all that the owner hears of.
    EXPECT_EQ(calls, std::vector<std::string>{"closed"});

    // A page shown and then left is applied; the result is in the store.
    calls.clear();
    Open();
    dialog->ShowPage(CSettingsDlg::kNetwork);
    Field(CSettingsDlg::kNetwork, 1219)->setText("3000");
    // Moves on to another page before OK, to show that it is enough to have visited a page; it
    // need not be the current one.
    dialog->ShowPage(CSettingsDlg::kDisplay);
    dialog->OnOK();
    EXPECT_EQ(settings.TovikPortNo, 3000);
    EXPECT_EQ(Stored()->TovikPortNo, 3000);
}

// Every page name of the tree shows its own 32 x 32 picture.
TEST_F(SettingsDlgTest, EveryPageOfTheTreeHasItsPicture)
{
    Open();
    auto* tree = static_cast<QTreeWidget*>(DialogControl(dialog.get(), 1253));
    ASSERT_EQ(tree->topLevelItemCount(), 12);
    // A set keeps equal hashes once, so twelve entries mean that no two pages share the same
    // pixels.
    std::set<size_t> pictures;
    for (int row = 0; row < tree->topLevelItemCount(); ++row) {
        const QImage picture = tree->topLevelItem(row)->icon(0).pixmap(32, 32).toImage();
        // Stops before hashing, as a null image has no pixels to read.
        ASSERT_FALSE(picture.isNull()) << row;
        pictures.insert(qHashBits(picture.constBits(), static_cast<size_t>(picture.sizeInBytes())));
    }
    EXPECT_EQ(pictures.size(), 12u) << "each page its own picture";
}

TEST_F(SettingsDlgTest, ARefusingPageKeepsTheDialogOpenAndSavesNothing)
{
    // Remembered now, because the system page will overwrite the value in `settings` even though
    // OK is refused.
    const int startRun = settings.StartRun;
    Open();
    dialog->ShowPage(CSettingsDlg::kSystem);
    Box(CSettingsDlg::kSystem, 1054)->setChecked(startRun == 0);
    dialog->ShowPage(CSettingsDlg::kNetwork);
    // One value below the lower limit, one just above the upper limit of 49150, and one that is no
    // number at all.
    for (const char* port : {"1", "49151", "x"}) {
        SCOPED_TRACE(port);
        // The prompts pile up over the rounds; without this the count of one would hold only for
        // the first port.
        prompts.clear();
        Field(CSettingsDlg::kNetwork, 1219)->setText(port);
        dialog->OnOK();
        EXPECT_TRUE(dialog->isVisible());
        ASSERT_EQ(prompts.size(), 1u);
        EXPECT_EQ(prompts[0], "请输入一个在 10 和 49150 之间的整数。");
    }
    // The system page, applied first, keeps what it wrote; nothing reached the store.
    EXPECT_EQ(settings.StartRun, startRun == 0 ? 1 : 0);
    EXPECT_EQ(Stored()->StartRun, startRun);
    // Not even "closed": a refused OK tells the owner nothing.
    EXPECT_TRUE(calls.empty());
    // Corrected, OK goes through.
    Field(CSettingsDlg::kNetwork, 1219)->setText("10");
    // 10 is the lower limit itself, so this also shows that the limit belongs to the range.
    dialog->OnOK();
    EXPECT_EQ(Stored()->TovikPortNo, 10);
}

// A save that fails says so and keeps the dialog open; OK once the store is writable closes it.
TEST_F(SettingsDlgTest, AFailedSaveSaysSoAndKeepsTheDialogOpen)
{
    // The settings file cannot be written where a file stands in place of its folder.
    std::ofstream(home.Path() + "/a.txt") << "data";
    // Set before opening, so that the save goes to the file named by xmlPath and not to the
    // emulated registry.
    settings.useXml = TRUE;
    std::snprintf(settings.xmlPath, sizeof settings.xmlPath, "%s/a.txt/settings.xml", home.Path().c_str());
    Open();
    dialog->ShowPage(CSettingsDlg::kNetwork);
    Field(CSettingsDlg::kNetwork, 1219)->setText("3000");
    dialog->OnOK();
    // Only the failure is reported. The notice about the new port has to wait, since nothing has
    // been stored yet.
    EXPECT_EQ(prompts, std::vector<std::string>{"设置失败！"});
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(calls.empty()) << "not closed";

    // The dialog is still open, so the path is mended underneath it and the next OK uses it
    // without another Open.
    std::snprintf(settings.xmlPath, sizeof settings.xmlPath, "%s/settings.xml", home.Path().c_str());
    prompts.clear();
    dialog->OnOK();
    EXPECT_EQ(prompts, std::vector<std::string>{PortChangeNotice(3000)}) << "said once saved";
    EXPECT_EQ(calls, std::vector<std::string>{"closed"});
    std::ifstream written(home.Path() + "/settings.xml");
    // The extra parentheses around the first iterator are needed: without them C++ reads this line
    // as the declaration of a function.
    const std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("3000"), std::string::npos);
}

TEST_F(SettingsDlgTest, EnterAndEscapeNeitherConfirmNorCancel)
{
    Open();
    dialog->ShowPage(CSettingsDlg::kNetwork);
    QLineEdit* port = Field(CSettingsDlg::kNetwork, 1219);
    port->setText("3000");
    // Return is the key of the main block and Enter that of the number pad; Qt reports them as
    // different keys. A plain QDialog would press its default button on these two and reject on
    // Escape.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
        QTest::keyClick(port, key);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(settings.TovikPortNo, 2425);
    EXPECT_TRUE(calls.empty());
}

TEST_F(SettingsDlgTest, OpeningAgainWhileShownKeepsTheEditsAndTheOpacityFollowsTheSettings)
{
    settings.OtherOpacity = 40;
    Open();
    // An OtherOpacity of 40 leaves 60 percent: 255 * 60 / 100 = 153, or 0.6. The tolerance allows
    // for rounding on the way to the window.
    EXPECT_NEAR(dialog->windowOpacity(), 153 / 255.0, 0.01);
    Field(CSettingsDlg::kNetwork, 1219)->setText("3000");
    // The dialog is visible, so this Open must not load the pages again; that would put 2425 back
    // over the typed 3000.
    Open();
    EXPECT_EQ(Field(CSettingsDlg::kNetwork, 1219)->text(), "3000");
    dialog->OnCancel();
    EXPECT_EQ(calls, std::vector<std::string>{"closed"});
    EXPECT_EQ(settings.TovikPortNo, 2425);
}

TEST_F(SettingsDlgTest, TheNetworkPageStoresItsValuesAsItsRulesSay)
{
    Open();
    dialog->ShowPage(CSettingsDlg::kNetwork);
    Field(CSettingsDlg::kNetwork, 1212)->setText("900");
    Field(CSettingsDlg::kNetwork, 1213)->setText("9");
    Field(CSettingsDlg::kNetwork, 1214)->setText("200");
    Field(CSettingsDlg::kNetwork, 1215)->setText("3");
    Box(CSettingsDlg::kNetwork, 1082)->setChecked(true);
    Field(CSettingsDlg::kNetwork, 1249)->setText("00-12-34-56-78-AB");
    SetIpAddressEdit(Field(CSettingsDlg::kNetwork, 1081), 0xE1020304);
    dialog->OnOK();
    // Values that are adjusted on the way in are not announced, and the port did not change, so
    // there is no notice either.
    EXPECT_TRUE(prompts.empty());
    // 900 and 9 are stored as the next multiple of 8: 904 = 113 * 8 and 16 = 2 * 8. 200 is raised
    // to 512, while 3 is kept as typed.
    EXPECT_EQ(settings.TRANSMAX_STR, 904);
    EXPECT_EQ(settings.RECVTRANSMAX_STR, 16);
    EXPECT_EQ(settings.BmpUdpSendSize, 512);
    EXPECT_EQ(settings.BmpUdpTrys, 3);
    EXPECT_EQ(settings.NeedMacAddress, 1);
    EXPECT_EQ(FixedFieldText(settings.MacAddressValue), "00-12-34-56-78-AB");
    EXPECT_EQ(settings.GroupIPAddress, 0xE1020304u);

    // Both bound choices at once, and a multicast address outside the range, are refused.
    Open();
    dialog->ShowPage(CSettingsDlg::kNetwork);
    // 1082 is still ticked from the first OK, so ticking 1079 makes both choices active at once.
    Box(CSettingsDlg::kNetwork, 1079)->setChecked(true);
    dialog->OnOK();
    EXPECT_TRUE(dialog->isVisible());
    Box(CSettingsDlg::kNetwork, 1079)->setChecked(false);
    SetIpAddressEdit(Field(CSettingsDlg::kNetwork, 1081), 0xEF000001);
    prompts.clear();
    dialog->OnOK();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(prompts, std::vector<std::string>{"组播地址范围必须是224.0.1.0~238.255.255.255"});
    EXPECT_EQ(ReadIpAddressEdit(Field(CSettingsDlg::kNetwork, 1081)), 0xE2510908u);
}

TEST_F(SettingsDlgTest, TheAddressShowsAsTypedAndAChangedPortIsSaidToWaitForTheNextStart)
{
    Open();
    dialog->ShowPage(CSettingsDlg::kNetwork);
    QLineEdit* group = Field(CSettingsDlg::kNetwork, 1081);
    group->clear();
    // Typed key by key, because setting the text would bypass the checks that the field makes
    // during input.
    QTest::keyClicks(group, "226.81.9.8");
    EXPECT_EQ(group->displayText(), "226.81.9.8");
    QTest::keyClicks(group, "99");  // 89 is a number of the last field, 899 is not
    EXPECT_EQ(group->displayText(), "226.81.9.89");
    // 0x59 is 89, so the number read back agrees with the text shown.
    EXPECT_EQ(ReadIpAddressEdit(group), 0xE2510959u);

    // The page says why users on another port are missing; OK with a new port says when it counts.
    bool lineShown = false;
    for (const QLabel* label : Page(CSettingsDlg::kNetwork)->findChildren<QLabel*>())
        lineShown = lineShown || label->text().contains(GbkToQString("同一端口"));
    EXPECT_TRUE(lineShown);
    Field(CSettingsDlg::kNetwork, 1219)->setText("2426");
    dialog->OnOK();
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_NE(prompts[0].find("2426"), std::string::npos) << prompts[0];
    EXPECT_NE(prompts[0].find("下次启动程序时生效"), std::string::npos) << prompts[0];
    EXPECT_EQ(Stored()->TovikPortNo, 2426);
    // The second round leaves the port alone: the notice belongs to a change and does not return
    // each time OK is pressed.
    prompts.clear();
    Open();
    dialog->ShowPage(CSettingsDlg::kNetwork);
    dialog->OnOK();
    EXPECT_TRUE(prompts.empty());
}

TEST_F(SettingsDlgTest, TheDisplayPageStoresItsOrdersAndSaysWhatToRedo)
{
    // Starts from "43" so that the "34" stored by OK is a difference; that difference is what
    // causes the "refresh" below.
    CopyStringN(settings.GetMacStryle_STR, "43", sizeof settings.GetMacStryle_STR);
    Open();
    dialog->ShowPage(CSettingsDlg::kDisplay);
    auto* display = static_cast<CDisplayPage*>(Page(CSettingsDlg::kDisplay));
    // Every field of the small-icon line unticked; "IP地址" moved above "用户名" in the list.
    QTreeWidget* small = display->Tree(CDisplayPage::kSmallLine);
    for (int row = 0; row < small->topLevelItemCount(); ++row)
        small->topLevelItem(row)->setCheckState(0, Qt::Unchecked);
    QTreeWidget* columns = display->Tree(CDisplayPage::kListColumns);
    columns->setCurrentItem(columns->topLevelItem(5));
    // Each press moves the current row up by one and the row stays current, so five presses take
    // it from index 5 to index 0.
    for (int step = 0; step < 5; ++step)
        static_cast<QPushButton*>(DialogControl(display, 1008))->click();
    EXPECT_EQ(columns->currentItem(), columns->topLevelItem(0));
    static_cast<QPushButton*>(DialogControl(display, 1086))->click();  // the default template
    dialog->OnOK();
    // With every field unticked the stored string is not empty but "1364". That counts as
    // unchanged, which is why no "redraw tree" follows.
    EXPECT_EQ(FixedFieldText(settings.TreeStryleSmallIcon_STR), "1364");
    // The digits name the columns and their places give the order: moving 6 from the end of
    // "123456" to the front gives "612345".
    EXPECT_EQ(FixedFieldText(settings.ListColStryle_STR), "612345");
    EXPECT_EQ(FixedFieldText(settings.GetMacStryle_STR), "34");
    EXPECT_EQ(FixedFieldText(settings.CustomShowUserInfo), kDefaultUserInfoTemplate);
    // The identity order changed (refresh), the columns changed; tree strings stayed (no redraw).
    EXPECT_EQ(calls, (std::vector<std::string>{"refresh", "columns", "closed"}));
}

TEST_F(SettingsDlgTest, SavingTheColumnWidthsHappensAtOnceEvenWhenCancelled)
{
    Open();
    dialog->ShowPage(CSettingsDlg::kDisplay);
    static_cast<QPushButton*>(DialogControl(Page(CSettingsDlg::kDisplay), 1002))->click();
    dialog->OnCancel();
    EXPECT_EQ(prompts, std::vector<std::string>{"保存列宽度成功!"});
    const std::unique_ptr<CSettings> stored = Stored();
    // The first width, 90, and the last, 110, reach the store; the -1 in second place is skipped
    // and leaves the host name column at its earlier width.
    EXPECT_EQ(stored->SENDNICKNAME_STR, 90);
    EXPECT_EQ(stored->SENDHOSTNAME_STR, settings.SENDHOSTNAME_STR);  // a column the list lacks
    EXPECT_EQ(stored->SENDIPADDR_STR, 110);
}

TEST_F(SettingsDlgTest, TheFunctionPageOwnsFiveStatusBitsAndReArmsTheTimers)
{
    // A bit that is set beforehand has to survive: the unticked box adds 0x10, and 0x40 + 0x10
    // gives the 0x50 checked below.
    settings.StatusValue = 0x40;
    settings.IsAutoRefresh = 0;
    settings.AutoChangeStatus = 0;
    Open();
    dialog->ShowPage(CSettingsDlg::kFunction);
    Box(CSettingsDlg::kFunction, 1165)->setChecked(false);  // no faces and pictures
    // click() acts as a user would and also emits clicked, which setChecked does not; the minutes
    // field must become enabled in response.
    Box(CSettingsDlg::kFunction, 1254)->click();            // automatic refresh
    EXPECT_TRUE(Field(CSettingsDlg::kFunction, 1255)->isEnabled());
    Field(CSettingsDlg::kFunction, 1255)->setText("5");
    dialog->OnOK();
    EXPECT_TRUE(dialog->isVisible());  // 5 minutes are refused by the range
    Field(CSettingsDlg::kFunction, 1255)->setText("15");
    Box(CSettingsDlg::kFunction, 1270)->click();  // idle status
    dialog->OnOK();
    EXPECT_EQ(settings.StatusValue, 0x50u);
    EXPECT_EQ(settings.IsAutoRefresh, 1);
    EXPECT_EQ(settings.AutoRefreshTime, 15);
    EXPECT_EQ(settings.AutoChangeStatus, 1);
    // The list holds a single round of calls, so the refused OK with 5 minutes started no timer
    // and reported nothing.
    EXPECT_EQ(calls, (std::vector<std::string>{"refresh timer 15", "idle on", "refresh", "closed"}));
}

TEST_F(SettingsDlgTest, TheSendAndGroupPagesMoveTheirValues)
{
    settings.StatusValue = 0x41;
    // Starts at 1, so that the click below turns the box off and greys box 1070, which depends on
    // it.
    settings.NOPOPUPCHECK_STR = 1;
    Open();
    dialog->ShowPage(CSettingsDlg::kSendRecv);
    QCheckBox* noPopup = Box(CSettingsDlg::kSendRecv, 1069);
    EXPECT_TRUE(Box(CSettingsDlg::kSendRecv, 1070)->isEnabled());
    noPopup->click();
    EXPECT_FALSE(Box(CSettingsDlg::kSendRecv, 1070)->isEnabled());
    SetEditText(Field(CSettingsDlg::kSendRecv, 1238), "稍后回复");
    dialog->ShowPage(CSettingsDlg::kGroupChat);
    Box(CSettingsDlg::kGroupChat, 1199)->setChecked(true);
    Field<QRadioButton>(CSettingsDlg::kGroupChat, 1205)->setChecked(true);
    dialog->OnOK();
    EXPECT_EQ(settings.NOPOPUPCHECK_STR, 0);
    EXPECT_EQ(settings.StrReply, "稍后回复");
    EXPECT_EQ(settings.QunNoAdd, 1);
    // 0x20 is added and the 0x41 from the start is kept: 0x41 + 0x20 = 0x61.
    EXPECT_EQ(settings.StatusValue, 0x61u);
    EXPECT_EQ(settings.QunMsgOpt, 3);
}

TEST_F(SettingsDlgTest, ThePersonalizePageRegroupsAndShrinksAtOnce)
{
    // These start at 1 so that unticking the boxes below is a real change; the page would
    // otherwise have nothing to report.
    settings.MyFriendsAutoGroup = 1;
    settings.SmallIconSelShowLarge = 1;
    settings.NoShowHostIfMemo = 1;
    settings.MembersShowMode = 1;
    Open();
    dialog->ShowPage(CSettingsDlg::kPersonalize);
    Box(CSettingsDlg::kPersonalize, 1244)->setChecked(false);
    Box(CSettingsDlg::kPersonalize, 1241)->setChecked(false);
    Box(CSettingsDlg::kPersonalize, 1046)->setChecked(false);
    Field(CSettingsDlg::kPersonalize, 1266)->setText("9");
    dialog->OnOK();
    EXPECT_EQ(settings.MyFriendsAutoGroup, 0);
    EXPECT_EQ(settings.InfoDelayTime[7], 9);
    // The order is part of the check: the enlarged row is shrunk before the view is regrouped and
    // redrawn.
    EXPECT_EQ(calls, (std::vector<std::string>{"shrink", "regroup", "redraw tree", "closed"}));
}

TEST_F(SettingsDlgTest, TheSystemPageReRegistersChangedHotKeysWithTheCrossedNames)
{
    Open();
    dialog->ShowPage(CSettingsDlg::kSystem);
    auto* boss = static_cast<CHotKeyEdit*>(DialogControl(Page(CSettingsDlg::kSystem), 1077));
    QTest::keyClick(boss, Qt::Key_B, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(boss->text(), "Ctrl + Alt + B");
    dialog->OnOK();
    // The two arrays are used crosswise to their names, and swapping them would break the stored
    // hot keys. Control and Alt give 2 + 4 = 6, and 0x42 is the code of the letter B.
    EXPECT_EQ(settings.virtualcode[1], 6);     // the flags
    EXPECT_EQ(settings.modifiers[1], 0x42);    // the key
    // Only the pair with index 1 was edited, so only that one is registered again.
    EXPECT_EQ(calls, (std::vector<std::string>{"hot key 1", "closed"}));
}

TEST_F(SettingsDlgTest, AChangedWorkDirectoryOffersToMoveTheChatLog)
{
    // Copied before OK, which replaces the work directory in `settings`.
    const std::string oldWork(FixedFieldText(settings.SYSWORKDIR_STR));
    const std::string log = oldWork + "/tovik/tovik.tql";
    CopyStringN(settings.LOGFILE_STR, log.c_str(), sizeof settings.LOGFILE_STR);
    // The log has to exist with known content, so that the copy can be told from a newly created
    // empty file.
    ASSERT_TRUE(WriteFileAtomically(log, "old chat"));
    const std::string newWork = home.Path() + "/work";
    Open();
    dialog->ShowPage(CSettingsDlg::kSystem);
    SetEditText(Field(CSettingsDlg::kSystem, 1169), newWork);
    // Create the folder, move the log, copy it, keep the old one; the XML settings file stays.
    answers = {IDYES, IDYES, IDYES, IDNO, IDNO};
    dialog->OnOK();
    // The fifth question, about the XML file, comes only if the settings are kept there; with the
    // registry the last answer stays unused in the queue.
    ASSERT_EQ(prompts.size(), settings.useXml ? 5u : 4u);
    EXPECT_EQ(prompts[1], "由于您更改了工作目录，您是否将聊天记录路径(" + log + ")，更改成(" + newWork +
                              "/tovik/tovik.tql)？");
    EXPECT_EQ(FixedFieldText(settings.SYSWORKDIR_STR), newWork);
    EXPECT_EQ(FixedFieldText(settings.LOGFILE_STR), newWork + "/tovik/tovik.tql");
    std::string copied;
    EXPECT_TRUE(ReadWholeFile(newWork + "/tovik/tovik.tql", copied));
    EXPECT_EQ(copied, "old chat");
    // The fourth answer was IDNO, so the old log remains beside its copy.
    EXPECT_TRUE(PathExists(log));
}

TEST_F(SettingsDlgTest, SwitchingTheStorageFromTheXmlFileToTheRegistryAsksNothing)
{
    const std::string xml = home.Path() + "/TovikCfg.xml";
    settings.useXml = TRUE;
    CopyStringN(settings.xmlPath, xml.c_str(), sizeof settings.xmlPath);
    // Sets up both the storage choice and the values, as if an earlier run had used the XML file.
    // The assertion that the file exists gives meaning to the later check that it stays.
    settings.WriteStorageChoice();
    settings.Save(kSaveMainValues, TRUE, FALSE);
    ASSERT_TRUE(PathExists(xml));
    Open();
    dialog->ShowPage(CSettingsDlg::kSystem);
    Field<QRadioButton>(CSettingsDlg::kSystem, 1162)->click();
    EXPECT_FALSE(Field(CSettingsDlg::kSystem, 1086)->isEnabled());
    dialog->OnOK();
    EXPECT_TRUE(prompts.empty());
    EXPECT_FALSE(settings.useXml);
    EXPECT_TRUE(PathExists(xml));  // the file stays
    // Checked through a fresh load as well, since the choice itself must be stored and not only
    // changed in memory.
    EXPECT_FALSE(Stored()->useXml);
}

}  // namespace

namespace {

TEST(SettingsDlgOfThePanel, TheSettingsCommandMakesOneDialogThatGoesWithCancelOrWithTheEngine)
{
    FreshConfigHome home;
    CSettings settings{0, 0};
    settings.Load();
    PanelOverTestEngine panel;
    panel.engine.SetSettings(&settings);
    // The window must exist before commands can be sent to it.
    panel.CreateWindowHandle();
    panel.SendMessage(WM_COMMAND, ID_SETTINGS_BUTTON);
    // A QPointer turns null when its object is destroyed, which lets the test follow the dialog's
    // end without touching freed memory.
    const QPointer<CSettingsDlg> first = panel.m_pSettingsDlg;
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    // A second press while it shows neither makes another nor reloads the pages.
    SetEditText(static_cast<QLineEdit*>(DialogControl(first->Page(CSettingsDlg::kNetwork), 1219)), "3000");
    // The other command for the same dialog; both must lead to the one that already exists.
    panel.SendMessage(WM_COMMAND, ID_SETTINGS);
    EXPECT_EQ(panel.m_pSettingsDlg, first);
    EXPECT_EQ(static_cast<QLineEdit*>(DialogControl(first->Page(CSettingsDlg::kNetwork), 1219))->text(), "3000");
    first->OnCancel();
    // The panel forgets the dialog at once, while the object itself lives on until its deferred
    // deletion.
    EXPECT_EQ(panel.m_pSettingsDlg, nullptr);
    // No event loop runs here, so the deferred deletion has to be delivered by hand before the
    // pointer can turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(first, nullptr);

    // The next press makes a fresh dialog; the engine's end takes it along.
    panel.SendMessage(WM_COMMAND, ID_SETTINGS_BUTTON);
    const QPointer<CSettingsDlg> second = panel.m_pSettingsDlg;
    ASSERT_NE(second, nullptr);
    panel.DestroySettingsDialog();
    // No events are delivered in between: on this path the dialog must be gone by the time the
    // call returns.
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(panel.m_pSettingsDlg, nullptr);
}

}  // namespace

namespace {

TEST_F(SettingsDlgTest, TheSystemPagesShareButtonOpensTheMySharesDialogOfItsOwnerOrIsGreyed)
{
    Open();
    dialog->ShowPage(CSettingsDlg::kSystem);
    auto* shares = Field<QPushButton>(CSettingsDlg::kSystem, 1001);
    ASSERT_NE(shares, nullptr);
    // The fixture leaves openMyShares unset, and a button without its link is greyed.
    EXPECT_FALSE(shares->isEnabled());
    dialog->OnOK();

    // Set while the dialog is closed, because the next Open passes the links on and decides
    // whether the button is enabled.
    links.openMyShares = [this] { calls.push_back("my shares"); };
    calls.clear();
    Open();
    dialog->ShowPage(CSettingsDlg::kSystem);
    // The pointer from the first opening is used again: closing and reopening keeps the page and
    // its controls.
    ASSERT_TRUE(shares->isEnabled());
    shares->click();
    // The click reaches the owner directly, with no OK needed; "closed" from the first round was
    // cleared above.
    EXPECT_EQ(calls, std::vector<std::string>{"my shares"});
}

}  // namespace
