// Shared entry point of the test programs: a private home for every run, and a Qt application
// (offscreen unless the program runs under a real X server). Programs of the layers below the windows
// run without Qt's widgets (TOVIK_TEST_WIDGETS unset).
#include <gtest/gtest.h>

#ifdef TOVIK_TEST_WIDGETS
#include "desktop/widget_message_boxes.h"

#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    char pattern[] = "/tmp/tovik-test-XXXXXX";
    const char* home = mkdtemp(pattern);
    if (home == nullptr) return 2;
    const std::string root = home;
    setenv("HOME", root.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/.local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root + "/.cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
    if (std::getenv("DISPLAY") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 0);

    int result;
    {
        TestApplication app(argc, argv);
#ifdef TOVIK_TEST_WIDGETS
        InstallWidgetMessageBoxes();
#endif
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return result;
}
