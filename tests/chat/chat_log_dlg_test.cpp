/*
 * Drives the chat log window through its handlers and reads the outcome back from its Qt controls,
 * its record list or the log file. The fixture writes log files with the program's own writer,
 * registers the callbacks through which the window finds the file, and lets tests script the
 * answers to message boxes and save dialogs. A typical test writes entries, calls LoadLog, chooses
 * users or searches, and then checks what is shown. The writer puts a dated separator record
 * before a peer's first entry of a day, so a log holds more records than the entries written.
 */
#include "chat/chat_log_dlg.h"

#include "chat/chat_log_access.h"
#include "chat/chat_log_writer.h"
#include "desktop/file_dialog.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The registered callbacks capture this fixture, so they work on its counters and its path. The
// window is the last member: it is built after the file path and writer state exist and is
// destroyed before them.
class ChatLogDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        state->path = path;
        ChatLogAccess access;
        // Returns the fixture's path on each call, so the window and the writer state work on the
        // same file.
        access.path = [this] { return path; };
        // Counting both sides lets a test check that each pause of the writer is matched by a
        // resume.
        access.pause = [this] {
            ++pauses;
            return TRUE;
        };
        access.resume = [this] { ++resumes; };
        access.pending = [this] { return &pending; };
        // The address is kept with its first byte lowest: 0x0201A8C0 holds C0 A8 01 02 in memory
        // and reads 192.168.1.2.
        access.ownHost = [] { return ChatLogOwnHost{"MYPC", 0x0201A8C0}; };
        RegisterChatLogAccess(std::move(access));
    }
    void TearDown() override
    {
        // The callbacks and scripts refer to the fixture or to locals of a test, so they are
        // replaced by empty ones before the fixture goes away.
        RegisterChatLogAccess({});
        SetPromptScript({});
        SetSaveFileScript({});
    }
    void Write(const char* login, const std::string& text, const ChatFont& font = DefaultChatFont())
    {
        // The login name doubles as the display name and the identity stays empty, so such a peer
        // is told apart by its names and address.
        WriteAs(login, login, "", text, font);
    }
    void WriteAs(const char* login, const char* name, const char* identity, const std::string& text,
                 const ChatFont& font = DefaultChatFont())
    {
        HostId peer;
        std::strcpy(peer.userName, login);
        std::strcpy(peer.hostName, "PC");
        peer.address = 0x0501A8C0;
        state->queue.push_back({MakeChatLogHeader(peer, name, "", identity, font), text});
        WriteChatLogQueue(*state);
    }
    QString UserCell(int row, int column)
    {
        return Control<QTableView>(CChatLogDlg::kUserList)->model()->index(row, column).data().toString();
    }
    std::vector<std::string> Shown() const
    {
        // Copies the texts of the current page in display order, separators included.
        std::vector<std::string> texts;
        for (const std::uint32_t index : viewer.ShownRecords())
            texts.emplace_back(viewer.Log().View(index).text);
        return texts;
    }
    template <typename T>
    T* Control(int id)
    {
        // The window's controls carry their numeric id as Qt object name; findChild gives null
        // when no child of type T has that name.
        return viewer.findChild<T*>(QString::number(id));
    }
    void ChooseUserRows(const std::vector<int>& rows)
    {
        auto* users = Control<QTableView>(CChatLogDlg::kUserList);
        // Starts from an empty selection, since each select call below adds a row to what is
        // already chosen.
        users->clearSelection();
        for (const int row : rows)
            users->selectionModel()->select(users->model()->index(row, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // Selecting rows through the model is not a click, so the handler is called by hand to
        // bring the shown records up to date.
        viewer.OnClickUserList();
    }

    ClockOverride clock{0, 1772884800};
    const std::string path = FreshTestFolder() + "/tovik.tql";
    std::shared_ptr<ChatLogWriterState> state = std::make_shared<ChatLogWriterState>();
    std::vector<ChatLogEntry> pending;
    int pauses = 0, resumes = 0;
    CChatLogDlg viewer{nullptr};
};

TEST_F(ChatLogDlgTest, PagesOfAllRecordsStartAtTheNewest)
{
    for (int i = 0; i < 44; ++i)
        Write("li", std::to_string(i) + "\n");  // with the separator: 45 records
    viewer.LoadLog();
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(resumes, 1);
    // 45 records at 20 a page give pages of 5, 20 and 20, the short one first.
    EXPECT_EQ(viewer.PageCount(), 3);
    EXPECT_EQ(viewer.CurrentPage(), 3);
    // Page 3 holds records 25 to 44. Record 0 is the separator, so record 25 carries the text of
    // entry 24.
    EXPECT_EQ(Shown().front(), "24\n");
    EXPECT_EQ(Shown().back(), "43\n");
    EXPECT_EQ(Control<QLabel>(CChatLogDlg::kPageLabel)->text(), GbkToQString("当前第 3/3 页"));
    EXPECT_EQ(Control<QComboBox>(CChatLogDlg::kPageChooser)->count(), 3);

    viewer.OnFirstPage();
    EXPECT_EQ(Shown().size(), 5u);
    viewer.OnPrevPage();
    EXPECT_EQ(viewer.CurrentPage(), 1) << "上页 on the first page stays";
    // The argument is the row in the page chooser, counted from 0, so 1 means page 2. That page
    // starts at record 5, which is entry 4.
    viewer.OnSelectPage(1);
    EXPECT_EQ(Shown().front(), "4\n");
    viewer.OnLastPage();
    viewer.OnNextPage();
    EXPECT_EQ(viewer.CurrentPage(), 3) << "下页 on the last page stays";
}

TEST_F(ChatLogDlgTest, UsersSearchAndTheFoundRecordsPage)
{
    Write("li", "li hello\n");
    Write("wang", "wang hello\n");
    for (int i = 0; i < 30; ++i)
        Write("li", "li " + std::to_string(i) + "\n");
    viewer.LoadLog();
    ASSERT_EQ(Control<QTableView>(CChatLogDlg::kUserList)->model()->rowCount(), 2);

    ChooseUserRows({1});
    // The first shown record is compared with itself, so this checks that two records are shown,
    // wang's separator and then the message, without spelling out the separator's text.
    EXPECT_EQ(Shown(), (std::vector<std::string>{std::string(Shown().front()), "wang hello\n"}));
    // The chosen rows in list order, each user's records in file order: li's, then wang's.
    ChooseUserRows({1, 0});
    // Both users together have 34 records: li's at 0 to 31 and wang's at 32 and 33. The last page
    // holds 14 to 33, so place 17 is record 31, li's last message, and place 19 is record 33.
    ASSERT_EQ(Shown().size(), 20u);
    EXPECT_EQ(Shown()[17], "li 29\n");
    EXPECT_EQ(Shown()[19], "wang hello\n");

    Control<QLineEdit>(CChatLogDlg::kFindText)->setText(QStringLiteral("hello"));
    viewer.OnFind();
    EXPECT_TRUE(viewer.ShowsResults());
    auto* results = Control<QTableView>(CChatLogDlg::kResultList);
    ASSERT_EQ(results->model()->rowCount(), 2);
    // Column 3 holds the message text, in which the closing line break appears as a blank.
    EXPECT_EQ(results->model()->index(1, 3).data().toString(), QStringLiteral("wang hello "));

    // li's first message is on the first of li's two pages (33 records with its separator).
    viewer.OnDblClkResultList(0);
    EXPECT_FALSE(viewer.ShowsResults());
    EXPECT_EQ(viewer.PageCount(), 2);
    EXPECT_EQ(viewer.CurrentPage(), 1);
    EXPECT_EQ(Shown()[1], "li hello\n");

    // An empty search does nothing.
    Control<QLineEdit>(CChatLogDlg::kFindText)->clear();
    viewer.OnFind();
    EXPECT_FALSE(viewer.ShowsResults());
}

TEST_F(ChatLogDlgTest, AFoundMessageTheUserSentIsListedUnderTheUsersOwnName)
{
    // A message is logged as a header line with name and time, followed by its text. The record
    // itself names wang in both directions, so the colour of the header line has to tell who sent
    // the text.
    ChatFont ownHeader = DefaultChatFont(), received = DefaultChatFont();
    ownHeader.color = 0x428200;  // the colour of the user's own header lines
    received.color = 0xFF0000;
    Write("wang", "wang 10:00:00\n", received);
    Write("wang", "  hello\n");
    Write("wang", "小李 10:01:00\n", ownHeader);
    Write("wang", "  hello back\n");
    Write("wang", "  hello in the same green\n", ownHeader);  // a text in that colour is no header
    viewer.LoadLog();
    Control<QLineEdit>(CChatLogDlg::kFindText)->setText(QStringLiteral("hello"));
    viewer.OnFind();
    const QAbstractItemModel* results = Control<QTableView>(CChatLogDlg::kResultList)->model();
    // The header lines do not contain the word, so the three hits are the three text records.
    ASSERT_EQ(results->rowCount(), 3);
    // The first three columns are name, host and address; the lambda joins them so that a row is
    // compared in one step.
    const auto row = [results](int at) {
        QStringList cells;
        for (int column = 0; column < 3; ++column)
            cells << results->index(at, column).data().toString();
        return cells;
    };
    const QStringList peer{QStringLiteral("wang"), QStringLiteral("PC"), QStringLiteral("192.168.1.5")};
    EXPECT_EQ(row(0), peer);
    // The name comes from the header line before the text, while host and address come from the
    // registered ownHost callback.
    EXPECT_EQ(row(1), (QStringList{GbkToQString("小李"), QStringLiteral("MYPC"), QStringLiteral("192.168.1.2")}));
    // This hit has the colour of an own header line, but the record directly before it is a text
    // and no header, so it stays with wang.
    EXPECT_EQ(row(2), peer);
}

// A colleague who changed its name is one row under its latest name, and choosing or deleting it takes
// the records of every name it had; a user without identity is told apart by its names as before.
TEST_F(ChatLogDlgTest, AColleagueUnderSeveralNamesIsOneRow)
{
    WriteAs("li", "小李", "00E04C112233", "first\n");
    WriteAs("wang", "wang", "", "wang one\n");
    WriteAs("li", "李工", "00E04C112233", "second\n");
    WriteAs("li", "li", "", "no identity\n");
    WriteAs("li", "李经理", "00E04C112233", "third\n");
    viewer.LoadLog();
    // Three rows in order of first appearance: the three entries that share an identity, then
    // wang, then the li without identity. That last one has the same login, host and address as
    // the first and still gets a row of its own.
    ASSERT_EQ(Control<QTableView>(CChatLogDlg::kUserList)->model()->rowCount(), 3);
    EXPECT_EQ(UserCell(0, 0), GbkToQString("李经理"));
    // Column 4 shows the identity in pairs joined by dashes.
    EXPECT_EQ(UserCell(0, 4), QStringLiteral("00-E0-4C-11-22-33"));
    EXPECT_EQ(UserCell(2, 0), QStringLiteral("li"));

    ChooseUserRows({0});
    // Separators are left out, so the check covers just the messages written under the three
    // names.
    std::vector<std::string> shown;
    for (const std::uint32_t index : viewer.ShownRecords())
        if (viewer.Log().View(index).font.color != kChatLogSeparatorColor)
            shown.emplace_back(viewer.Log().View(index).text);
    EXPECT_EQ(shown, (std::vector<std::string>{"first\n", "second\n", "third\n"}));

    SetPromptScript([](const PromptRecord&) { return IDYES; });
    viewer.OnDeleteLogs();
    ASSERT_EQ(Control<QTableView>(CChatLogDlg::kUserList)->model()->rowCount(), 2);
    EXPECT_EQ(UserCell(0, 0), QStringLiteral("wang"));
    EXPECT_EQ(UserCell(1, 0), QStringLiteral("li"));
}

TEST_F(ChatLogDlgTest, DeletionAsksFirstAndKeepsWhatCameAfterTheLoad)
{
    Write("li", "li one\n");
    Write("wang", "wang one\n");
    viewer.LoadLog();
    // Written after the load, so the file now holds an entry that the window has not read.
    Write("li", "li after\n");

    std::vector<std::string> questions;
    // Captured by reference, so changing it later changes the reply of the same script.
    int answer = IDNO;
    SetPromptScript([&](const PromptRecord& prompt) {
        questions.push_back(prompt.text);
        return answer;
    });
    const std::string before = [&] {
        std::string bytes;
        ReadWholeFile(path, bytes);
        return bytes;
    }();
    // Row 0 is li, the first user in the file.
    ChooseUserRows({0});
    viewer.OnDeleteLogs();
    std::string after;
    ReadWholeFile(path, after);
    EXPECT_EQ(after, before) << "No changes nothing";

    answer = IDYES;
    // The row is still chosen after the refusal, so the same question about one person comes
    // again.
    viewer.OnDeleteLogs();
    EXPECT_EQ(questions, (std::vector<std::string>{"您是否真的要删除这 1 个人的日志？", "您是否真的要删除这 1 个人的日志？"}));
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < viewer.Log().Count(); ++i)
        if (viewer.Log().View(i).font.color != kChatLogSeparatorColor) texts.emplace_back(viewer.Log().View(i).text);
    // li's loaded entry is gone, but the one added after the load survives although it belongs to
    // the same user. It also shows up in the window, so the log was read again after the deletion.
    EXPECT_EQ(texts, (std::vector<std::string>{"wang one\n", "li after\n"}));
    EXPECT_EQ(pauses, resumes);

    // With no row chosen the deletion covers the whole log, and the question changes accordingly.
    Control<QTableView>(CChatLogDlg::kUserList)->clearSelection();
    viewer.OnDeleteLogs();
    EXPECT_EQ(questions.back(), "您是否真的要删除所有日志？");
    EXPECT_EQ(viewer.Log().Count(), 0u);
}

TEST_F(ChatLogDlgTest, ExportsWhatTheWindowShows)
{
    Write("li", "你好\n");
    Write("wang", "wang\n");
    viewer.LoadLog();
    const std::string folder = FreshTestFolder();
    std::string target = folder + "/log";
    // The script captures target by reference, so the second export below gets another file name
    // from the same script.
    SetSaveFileScript([&](const SaveFileRequest&) { return std::optional<std::string>(target); });
    ChooseUserRows({0});
    viewer.OnExport();
    std::string text;
    // The name was given without an extension, and the export added .txt.
    ASSERT_TRUE(ReadWholeFile(target + ".txt", text));
    // The file is UTF-8 while the log is GBK. The shown separator is exported along with the
    // message.
    EXPECT_EQ(text, GbkToUtf8("-----------------------------------------\n日期:2026-03-07\n"
                              "-----------------------------------------\n你好\n"));

    // With .html in the name the export writes a web page.
    target = folder + "/found.html";
    Control<QLineEdit>(CChatLogDlg::kFindText)->setText(QStringLiteral("wang"));
    // li is still the chosen user, yet the search finds wang's message: it goes through the whole
    // log, and the export then takes the found records.
    viewer.OnFind();
    viewer.OnExport();
    std::string html;
    ASSERT_TRUE(ReadWholeFile(target, html));
    EXPECT_NE(html.find(">wang<br>"), std::string::npos) << html;
    EXPECT_EQ(html.find(GbkToUtf8("你好")), std::string::npos) << html;
}

TEST_F(ChatLogDlgTest, ADamagedLogOpensWithANote)
{
    Write("li", "one\n");
    Write("li", "two\n");
    std::string bytes;
    ReadWholeFile(path, bytes);
    // Dropping two bytes cuts into the text of the last record, whose stored length then reaches
    // past the end of the file.
    ASSERT_TRUE(WritePrivateFileAtomically(path, bytes.substr(0, bytes.size() - 2)));
    viewer.LoadLog();
    EXPECT_EQ(Shown().back(), "one\n");
    // isHidden looks at the label's own state; isVisible would also depend on the window being on
    // screen.
    EXPECT_FALSE(Control<QLabel>(CChatLogDlg::kDamageNote)->isHidden());
    EXPECT_TRUE(Control<QLabel>(CChatLogDlg::kDamageNote)->text().contains(GbkToQString("截去")));
}

}  // namespace

namespace {

// Without a log file the user is asked whether to switch saving on in the settings; Yes opens them.
TEST_F(ChatLogDlgTest, WithoutALogFileTheUserIsOfferedTheSettings)
{
    // The folder is new and nothing has been written yet, so the log file does not exist at this
    // point.
    int settingsOpened = 0;
    ChatLogAccess access;
    access.path = [this] { return path; };
    access.openSettings = [&] { ++settingsOpened; };
    // Replaces the callbacks from SetUp; the path is the same, but there is now a callback for
    // opening the settings.
    RegisterChatLogAccess(std::move(access));
    std::vector<PromptRecord> prompts;
    int answer = IDNO;
    SetPromptScript([&](const PromptRecord& prompt) {
        prompts.push_back(prompt);
        return answer;
    });
    EXPECT_FALSE(ChatLogFileExistsOrAsk(nullptr, "提示"));
    answer = IDYES;
    // Yes also returns false, because opening the settings does not create a log file.
    EXPECT_FALSE(ChatLogFileExistsOrAsk(nullptr, "提示"));
    EXPECT_EQ(settingsOpened, 1);
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts[0].text, "无聊天记录和日志文件!如果您没有设置保存聊天记录和日志文件,请按 是 进行设置。");
    EXPECT_EQ(prompts[0].caption, "提示");

    Write("li", "a\n");
    // Now that the file exists the answer is true at once, and the prompt count below stays at
    // two.
    EXPECT_TRUE(ChatLogFileExistsOrAsk(nullptr, "提示"));
    EXPECT_EQ(prompts.size(), 2u);
}

}  // namespace
