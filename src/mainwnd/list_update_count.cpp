/*
 * Defines the global ListUpdateCount counter, which starts at zero.
 */
#include "mainwnd/list_update_count.h"

int ListUpdateCount = 0;
