/*
 * Holds the lists in a function-local static, built on first use. Setting them assigns into that
 * same object, so a reference from AppHeadIconLists stays valid and shows the new lists.
 */
#include "controls/head_icon_lists.h"

namespace {
HeadIconLists& Lists()
{
    static HeadIconLists lists;
    return lists;
}
}  // namespace

const HeadIconLists& AppHeadIconLists()
{
    return Lists();
}

void SetAppHeadIconLists(HeadIconLists lists)
{
    Lists() = std::move(lists);
}
