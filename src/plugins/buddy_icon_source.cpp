/*
 * Holds one replaceable callback that turns a list choice and index into a picture.
 */
#include "plugins/buddy_icon_source.h"

#include <utility>

namespace {
BuddyIconSource g_source;
}

void SetBuddyIconSource(BuddyIconSource source)
{
    g_source = std::move(source);
}

std::uintptr_t MakeBuddyIcon(bool firstList, int index)
{
    return g_source ? g_source(firstList, index) : 0;
}
