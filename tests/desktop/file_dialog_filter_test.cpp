// The stored "description|patterns|...||" filters as Qt's file dialogs read them.
#include "desktop/file_dialog.h"

#include <gtest/gtest.h>

namespace {

TEST(FileDialogFilter, EachFilterEndsWithAllOfItsPatterns)
{
    struct Case {
        const char* stored;
        const char* qt;
    };
    const Case cases[] = {
        {"BMP files(*.bmp)|*.bmp||", "BMP files(*.bmp)"},
        {"JPG(*.jpg);BMP(*.bmp)|*.jpg;*.bmp||", "JPG(*.jpg);BMP(*.bmp) (*.jpg *.bmp)"},
        {"Skins|*.skn|All|*.*||", "Skins (*.skn);;All (*.*)"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(QtFileDialogFilter(c.stored).toStdString(), c.qt) << c.stored;
}

}  // namespace
