/*
 * Defines the shared counter; at its initial zero, nothing is held back.
 */
#include "net/list_update_count.h"

int ListUpdateCount = 0;
