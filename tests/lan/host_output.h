#pragma once
// What the test hosts print: a line at a time, flushed at once for the test that reads it, and each
// question the engine asks ("asked: <caption>"), which is answered Yes.
#include "platform/message_box.h"
#include "platform/text_encoding.h"

#include <cstdio>
#include <string>

inline void Say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

inline void AgreeToEveryQuestion()
{
    SetPromptScript([](const PromptRecord& prompt) {
        Say("asked: " + GbkToUtf8(prompt.caption));
        return IDYES;
    });
}
