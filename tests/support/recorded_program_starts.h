#pragma once
// While it lives, the programs the code would start are recorded (program, then its arguments)
// instead of started.
#include "platform/shell.h"

#include <string>
#include <vector>

class RecordedProgramStarts {
public:
    RecordedProgramStarts()
    {
        SetProgramStarter([this](const std::string& program, const std::vector<std::string>& arguments) {
            std::vector<std::string> call{program};
            call.insert(call.end(), arguments.begin(), arguments.end());
            calls.push_back(call);
            return ProgramStartResult{};
        });
    }
    ~RecordedProgramStarts() { SetProgramStarter({}); }
    RecordedProgramStarts(const RecordedProgramStarts&) = delete;
    RecordedProgramStarts& operator=(const RecordedProgramStarts&) = delete;

    std::vector<std::vector<std::string>> calls;
};
