/*
 * Has glibc release free heap memory, keeping only its minimum.
 */
#include "platform/memory_trim.h"

#include <malloc.h>

void TrimProcessMemory()
{
    malloc_trim(0);
}
