// Shortcuts to the program on the desktop and in the applications menu.
#include "platform/desktop_exec_line.h"
#include "platform/file_system.h"
#include "platform/program_shortcut.h"
#include "platform/text_encoding.h"
#include "support/config_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

namespace {

// HOME and XDG_DATA_HOME point into the test's own folder while it lives.
class ShortcutHome {
public:
    // HOME must be set here. An unset XDG_DATA_HOME is saved as empty and put back as empty, which
    // the XDG rules treat alike.
    ShortcutHome()
        : savedHome_(std::getenv("HOME")),
          savedData_(std::getenv("XDG_DATA_HOME") != nullptr ? std::getenv("XDG_DATA_HOME") : "")
    {
        setenv("HOME", config_.Path().c_str(), 1);
        setenv("XDG_DATA_HOME", (config_.Path() + "/data").c_str(), 1);
    }
    // Runs before config_ is destroyed, so the variables no longer name its folder by then.
    ~ShortcutHome()
    {
        setenv("HOME", savedHome_.c_str(), 1);
        setenv("XDG_DATA_HOME", savedData_.c_str(), 1);
    }
    const std::string& Path() const { return config_.Path(); }

private:
    FreshConfigHome config_;
    std::string savedHome_, savedData_;
};

TEST(ProgramShortcutTest, ShortcutsGoToTheDesktopOfTheUserDirsAndToTheApplicationsMenu)
{
    ShortcutHome home;
    // With no user-dirs.dirs yet, the desktop falls back to the Desktop folder under HOME.
    EXPECT_EQ(ShortcutFolder(ShortcutPlace::kDesktop), home.Path() + "/Desktop");
    EXPECT_EQ(ShortcutFolder(ShortcutPlace::kApplicationsMenu), home.Path() + "/data/applications");
    ASSERT_TRUE(WriteFileAtomically(home.Path() + "/user-dirs.dirs",
                                    "# written by xdg-user-dirs\nXDG_DESKTOP_DIR=\"$HOME/\xe6\xa1\x8c\xe9\x9d\xa2\"\n"));
    EXPECT_EQ(ShortcutFolder(ShortcutPlace::kDesktop), home.Path() + "/桌面");  // the file is UTF-8

    // The space makes FormatExecLine quote the program in the Exec line.
    const std::string program = "/opt/my tools/tovik";
    for (const ShortcutPlace place : {ShortcutPlace::kDesktop, ShortcutPlace::kApplicationsMenu}) {
        ASSERT_TRUE(WriteProgramShortcut(place, "tovik", program));
        const std::string path = ShortcutFolder(place) + "/tovik.desktop";
        std::string text;
        ASSERT_TRUE(ReadWholeFile(path, text));
        EXPECT_NE(text.find("[Desktop Entry]\nType=Application\nName=tovik\n"), std::string::npos);
        EXPECT_NE(text.find("Exec=" + FormatExecLine({program}) + "\n"), std::string::npos);
        struct stat info {};
        // The file system is given the name as UTF-8, while path is in the program's GBK.
        ASSERT_EQ(stat(GbkToUtf8(path).c_str(), &info), 0);
        // 0100 is the owner's execute bit: set on the desktop file, clear on the menu one.
        EXPECT_EQ((info.st_mode & 0100) != 0, place == ShortcutPlace::kDesktop);
    }
    // With "../x" the file would land one level above the desktop folder.
    EXPECT_FALSE(WriteProgramShortcut(ShortcutPlace::kDesktop, "../x", program));
}

}  // namespace
