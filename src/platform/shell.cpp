#include "platform/shell.h"

#include "platform/text_encoding.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <fcntl.h>
#include <mutex>
#include <signal.h>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace {

std::mutex g_starterMutex;
ProgramStarter g_starter;

ProgramStartResult Failure(int error)
{
    return ProgramStartResult{error, SystemErrorText(error)};
}

// Hears the exit status of a started program (-1 when a signal ended it), on the waiting thread.
using ProgramEnded = std::function<void(int exitStatus)>;

ProgramStartResult SpawnDetached(const std::string& program, const std::vector<std::string>& arguments,
                                 ProgramEnded ended = {})
{
    std::vector<std::string> utf8;
    utf8.push_back(GbkToUtf8(program));
    for (const std::string& a : arguments)
        utf8.push_back(GbkToUtf8(a));
    std::vector<char*> argv;
    for (std::string& a : utf8)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // The child must not inherit our sockets (a browser would keep the messenger's port busy),
    // our terminal or our signal settings.
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&files, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    // posix_spawnp reports a failing exec (missing program, no right to run it) as its result.
    const int error = posix_spawnp(&pid, argv[0], &files, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    if (error != 0) return Failure(error);
    std::thread([pid, ended = std::move(ended)] {
        int status = 0;
        if (waitpid(pid, &status, 0) != pid) return;
        if (ended) ended(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }).detach();
    return {};
}

ProgramStartResult StartProgramThen(const std::string& program, const std::vector<std::string>& arguments,
                                    ProgramEnded ended)
{
    ProgramStarter starter;
    {
        std::lock_guard lock(g_starterMutex);
        starter = g_starter;
    }
    if (starter) return starter(program, arguments);
    if (program.empty()) return Failure(ENOENT);
    return SpawnDetached(program, arguments, std::move(ended));
}

}  // namespace

ProgramStartResult StartProgram(const std::string& program, const std::vector<std::string>& arguments)
{
    return StartProgramThen(program, arguments, {});
}

ProgramStartResult OpenWithDesktopHandler(const std::string& target, HandlerFailed failed)
{
    // xdg-open would take a leading '-' as an option of its own.
    const std::string argument = target.starts_with('-') ? "./" + target : target;
    ProgramEnded ended;
    QPointer<QCoreApplication> application = QCoreApplication::instance();
    if (failed && application) {
        // The handler ends on the waiting thread; its failure is told on the application's thread.
        ended = [application, failed = std::move(failed)](int status) {
            const std::string reason = DesktopHandlerFailure(status);
            if (reason.empty() || !application) return;
            QMetaObject::invokeMethod(application, [failed, reason] { failed(reason); }, Qt::QueuedConnection);
        };
    }
    ProgramStartResult started = StartProgramThen("xdg-open", {argument}, std::move(ended));
    if (started.error == ENOENT) started.reason = "系统中没有桌面的打开程序 xdg-open";
    return started;
}

std::string DesktopHandlerFailure(int exitStatus)
{
    // xdg-open's documented exit statuses.
    switch (exitStatus) {
        case 0:
            return {};
        case 2:
            return "它已不存在";
        case 3:
            return "桌面上没有能打开它的程序";
        case 4:
            return "打开它的程序报告失败";
        default:
            return "打开它的程序异常结束(" + std::to_string(exitStatus) + ")";
    }
}

std::string SystemErrorText(int error)
{
    char buffer[256];
    // The GNU strerror_r gives the text in the locale's character set.
    std::string text = QStringToGbk(QString::fromLocal8Bit(strerror_r(error, buffer, sizeof buffer)));
    while (!text.empty() && std::string_view(" \t\r\n").find(text.back()) != std::string_view::npos) {
        text.pop_back();
    }
    return text;
}

std::string SystemProgramFolder()
{
    return "/usr/bin";
}

void SetProgramStarter(ProgramStarter starter)
{
    std::lock_guard lock(g_starterMutex);
    g_starter = std::move(starter);
}
