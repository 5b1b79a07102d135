/*
 * Gives the same constant on each call, without asking the system.
 */
#include "controls/os_version.h"

int GetOsVersionClass()
{
    return OS_CLASS_NT_LATEST;
}
