/*
 * Checks that a prompt script receives a message box's text, caption and type, and supplies its
 * answer.
 */
#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <vector>

TEST(MessageBox, ScriptSeesTheBoxAndAnswersIt)
{
    std::vector<PromptRecord> seen;
    SetPromptScript([&](const PromptRecord& r) {
        seen.push_back(r);
        return IDYES;
    });
    EXPECT_EQ(MessageBox(nullptr, "加密数据内容出错!", "消息", MB_YESNO | MB_ICONQUESTION), IDYES);
    // Cleared before the test ends, because the script refers to the local list.
    SetPromptScript({});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "加密数据内容出错!");
    EXPECT_EQ(seen[0].caption, "消息");
    EXPECT_EQ(seen[0].type, MB_YESNO | MB_ICONQUESTION);
}
