/*
 * Checks which links in chat messages may open, and that an accepted address reaches the desktop's
 * handler as a single argument.
 */
#include "chat/chat_link_opening.h"

#include "support/recorded_program_starts.h"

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
    // Has to exist before the calls, so that the programs they start land in its list.
    RecordedProgramStarts started;
    EXPECT_TRUE(OpenMessageLink("http://example.com/a b;rm -rf ~"));
    EXPECT_FALSE(OpenMessageLink("file:///bin/sh"));
    // One start with two arguments: the blank and the semicolon stay inside the address, and the
    // refused file link adds no second start.
    EXPECT_EQ(started.calls, (std::vector<std::vector<std::string>>{{"xdg-open", "http://example.com/a b;rm -rf ~"}}));
}
