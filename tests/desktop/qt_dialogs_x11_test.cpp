// Qt's own file dialogs as the program opens them on a real X server: Chinese buttons and kinds of
// file, opened at home the first time and then in the folder the user chose last. The screenshot is kept beside the test
// program (qt_open_dialog.png).
#include "desktop/file_dialog.h"
#include "desktop/qt_translations.h"
#include "platform/text_encoding.h"
#include "support/pump_events.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeView>

#include <fstream>
#include <functional>

namespace {

// What the dialog showed when it came up.
struct SeenDialog {
    QString title;
    QString folder;
    QStringList buttons;
    QString suggestedName;
};

// Runs the user's part on the next dialog that comes up: notes what it shows, then acts on it.
void OnNextDialog(SeenDialog& seen, std::function<void(QFileDialog&)> act)
{
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, [poll, &seen, act] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible()) return;
        poll->stop();
        seen.title = dialog->windowTitle();
        seen.folder = dialog->directory().absolutePath();
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->isVisible()) seen.buttons << button->text();
        seen.suggestedName = dialog->selectedFiles().value(0);
        act(*dialog);
        poll->deleteLater();  // not before: the timer's connection holds this function
    });
    poll->start(50);
}

TEST(QtDialogs, SpeakChineseAndOpenWhereTheUserLastChose)
{
    ASSERT_TRUE(LoadQtTranslations()) << "Qt's translations are not installed";
    const QString home = QDir::homePath();
    const QString downloads = home + QStringLiteral("/下载");
    ASSERT_TRUE(QDir().mkpath(downloads));
    std::ofstream((downloads + "/a.txt").toStdString()) << "a";

    SeenDialog open;
    QString folderKind;
    OnNextDialog(open, [&](QFileDialog& dialog) {
        PumpFor(std::chrono::milliseconds(300));  // drawn
        QGuiApplication::primaryScreen()->grabWindow(0).save(QStringLiteral("qt_open_dialog.png"));
        // The kind column names a folder in Chinese too.
        const auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        const QAbstractItemModel* files = view->model();
        for (int row = 0; row < files->rowCount(view->rootIndex()); ++row)
            if (files->index(row, 0, view->rootIndex()).data().toString() == QStringLiteral("下载"))
                folderKind = files->index(row, 2, view->rootIndex()).data().toString();
        // The user types the file's path and presses the open button.
        dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(downloads + "/a.txt");
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            if (button->text().contains(QStringLiteral("打开"))) button->click();
    });
    const std::vector<std::string> chosen = ChooseOpenFiles(nullptr, false);
    EXPECT_EQ(QDir(open.folder), QDir(home));
    EXPECT_TRUE(open.buttons.filter(QStringLiteral("打开")).size() == 1)
        << open.buttons.join("|").toStdString();
    EXPECT_TRUE(open.buttons.filter(QStringLiteral("取消")).size() == 1)
        << open.buttons.join("|").toStdString();
    EXPECT_EQ(folderKind, QStringLiteral("文件夹"));
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(GbkToQString(chosen[0]), downloads + "/a.txt");

    // The next open dialog opens in that folder; cancelled, it gives nothing.
    SeenDialog again;
    OnNextDialog(again, [](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_TRUE(ChooseOpenFiles(nullptr, false).empty());
    EXPECT_EQ(QDir(again.folder), QDir(downloads));

    // A save dialog keeps its own folder: the file opened (as one picked to send) does not move where
    // the user saves; it opens there with the suggested name.
    SeenDialog save;
    OnNextDialog(save, [](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_FALSE(ChooseSaveFile(nullptr, {"报告.txt", "txt", "Text Files (*.txt)|*.txt||"}));
    EXPECT_EQ(save.title, QStringLiteral("另存为"));
    EXPECT_EQ(QDir(save.folder), QDir(home));
    EXPECT_EQ(save.suggestedName, home + QStringLiteral("/报告.txt"));
    EXPECT_TRUE(save.buttons.filter(QStringLiteral("保存")).size() == 1)
        << save.buttons.join("|").toStdString();
}

}  // namespace
