#pragma once
// For the tests of what a process does at the descriptor limit: in a child process (its descriptors are
// its own), the limit lowered to a few dozen and every descriptor below it taken.
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

// False when the limit could not be lowered or something but the limit stopped the taking.
inline bool TakeEveryDescriptor()
{
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = 64;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
    while (::dup(0) >= 0) {
    }
    return errno == EMFILE;
}
