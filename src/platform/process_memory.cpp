/*
 * Returns free heap memory to the system through glibc's malloc_trim.
 */
#include "platform/process_memory.h"

#include <malloc.h>

void TrimWorkingSet()
{
    malloc_trim(0);
}
