#pragma once
// The application's head-icon images, shared by every list that shows users. The application builds
// them at start-up (the built-in icons first, then the custom head pictures of buddies) and hands them
// here; controls attach them without owning them. Empty until then.
#include <QList>
#include <QPixmap>

// An image list: images of one size, addressed by index.
using ImageList = QList<QPixmap>;

struct HeadIconLists {
    ImageList small;  // 16 x 16
    ImageList large;  // 32 x 32
    int count = 0;    // head icons; image i + 1 of a list shows head icon i
};

const HeadIconLists& AppHeadIconLists();
void SetAppHeadIconLists(HeadIconLists lists);
