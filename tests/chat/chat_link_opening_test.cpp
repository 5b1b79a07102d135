#include "chat/chat_link_opening.h"

#include "platform/shell.h"

#include <gtest/gtest.h>

TEST(ChatLinkOpening, OnlyWebFtpAndMailAddressesOpen)
{
    struct Case {
        const char* link;
        const char* opened;
    };
    for (const Case& c : {Case{"http://example.com/a?b=1", "http://example.com/a?b=1"},
                          Case{"HTTPS://example.com", "HTTPS://example.com"},
                          Case{"ftp://files.example.com/x", "ftp://files.example.com/x"},
                          Case{"mailto:li@example.com", "mailto:li@example.com"},
                          Case{"www.example.com", "http://www.example.com"},
                          Case{"file:///etc/passwd", ""},
                          Case{"news://x", ""},
                          Case{"http://", ""},
                          Case{"-x http://a", ""},
                          Case{"javascript:alert(1)", ""}})
        EXPECT_EQ(OpenableMessageLink(c.link), c.opened) << c.link;
}

TEST(ChatLinkOpening, TheAddressIsOneArgumentOfTheHandler)
{
    std::vector<std::vector<std::string>> started;
    SetProgramStarter([&](const std::string& program, const std::vector<std::string>& arguments) {
        std::vector<std::string> call{program};
        call.insert(call.end(), arguments.begin(), arguments.end());
        started.push_back(call);
        return ProgramStartResult{};
    });
    EXPECT_TRUE(OpenMessageLink("http://example.com/a b;rm -rf ~"));
    EXPECT_FALSE(OpenMessageLink("file:///bin/sh"));
    SetProgramStarter({});
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], (std::vector<std::string>{"xdg-open", "http://example.com/a b;rm -rf ~"}));
}
