/*
 * Maps the Windows-style error calls onto errno, which is per thread.
 */
#include "platform/last_error.h"

#include <cerrno>

DWORD GetLastError()
{
    return static_cast<DWORD>(errno);
}

void SetLastError(DWORD error)
{
    errno = static_cast<int>(error);
}

int WSAGetLastError()
{
    return errno;
}
