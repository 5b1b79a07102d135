#pragma once
// Where buddy snapshots get their pictures: the shared head-icon lists belong to the windows, which
// register the source at start. Without one a snapshot has no picture to give.
#include <cstdint>
#include <functional>

// The address of a new QIcon of image index in the first or the second list, which the caller
// deletes; 0 when the list has no such image.
using BuddyIconSource = std::function<std::uintptr_t(bool firstList, int index)>;

void SetBuddyIconSource(BuddyIconSource source);
std::uintptr_t MakeBuddyIcon(bool firstList, int index);
