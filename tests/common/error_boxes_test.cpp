/*
 * Checks the boxes that report a failed step with the current errno: the general one prints the
 * code in hex, the socket one in decimal, so 110 appears as 6e or 110.
 */
#include "common/error_boxes.h"

#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

namespace {

TEST(ErrorBoxes, ShowTheStepAndTheErrorCode)
{
    std::vector<PromptRecord> shown;
    SetPromptScript([&](const PromptRecord& r) {
        shown.push_back(r);
        return IDOK;
    });
    errno = ETIMEDOUT;  // 110
    EXPECT_EQ(ShowLastErrorBox("CryptImportKey"), IDOK);
    // Set anew for each call, because showing a box may itself change errno.
    errno = ETIMEDOUT;
    ShowSocketErrorBox("bind()");
    errno = ETIMEDOUT;
    ShowLastErrorBox(nullptr);
    SetPromptScript({});

    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].text, "CryptImportKey error = 6e");
    EXPECT_EQ(shown[1].text, "bind() error = 110");
    EXPECT_EQ(shown[2].text, " error = 6e");
    for (const auto& box : shown) {
        EXPECT_EQ(box.caption, "消息");
        EXPECT_EQ(box.type, MB_OK);
    }
}

}  // namespace
