#pragma once
// The shell services: starting programs (always with an argument list, never through a shell command
// line) and opening files or addresses with the desktop's handler. Texts are GBK.
#include <functional>
#include <string>
#include <vector>

// The outcome of starting a program: error 0 when it runs, else the system's error number and its text.
struct ProgramStartResult {
    int error = 0;
    std::string reason;  // GBK, no trailing white space; empty when started
    bool Started() const { return error == 0; }
};

// Starts program (a path, or a name looked up on PATH) with the arguments, detached from this
// process: it gets no terminal, its own session and none of our open files; it is reaped when it ends.
ProgramStartResult StartProgram(const std::string& program, const std::vector<std::string>& arguments);

// Called on the application's thread when the desktop's handler has said that it could not open the
// target, with its reason (GBK).
using HandlerFailed = std::function<void(const std::string& reason)>;

// Opens a file, folder or address with the desktop's handler (xdg-open). The result tells whether the
// handler started (its reason names the missing handler); when it started and then fails (nothing on
// the desktop opens that kind of item), failed hears of it later.
ProgramStartResult OpenWithDesktopHandler(const std::string& target, HandlerFailed failed = {});

// The reason behind a desktop handler's exit status; empty for success.
std::string DesktopHandlerFailure(int exitStatus);

// The system's text for an error number, in GBK, trailing white space removed.
std::string SystemErrorText(int error);

// The folder that stands in for the system folder of programs.
std::string SystemProgramFolder();

// While a starter is installed, StartProgram hands every start to it instead of the system,
// so tests see what would be started. An empty function restores the real starter.
using ProgramStarter =
    std::function<ProgramStartResult(const std::string& program, const std::vector<std::string>& arguments)>;
void SetProgramStarter(ProgramStarter starter);
