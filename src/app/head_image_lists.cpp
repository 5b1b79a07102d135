/*
 * Fills the large and the small head-image list from the program's numbered bitmaps. Append adds
 * one picture to both lists at a time, so an image number means the same head in either. The order
 * of the calls in BuildHeadImageLists is what gives each picture its number.
 */
#include "app/head_image_lists.h"

#include "controls/artwork.h"

#include <QString>

namespace {

constexpr int kHeadIconCount = 84;
constexpr unsigned kDefaultPicture = 251;
constexpr unsigned kFirstHeadIcon = 166;
constexpr unsigned kGroupRoomPictures[] = {312, 313, 314, 324};

struct MarkerPictures {
    unsigned large;
    unsigned small;
};
// The header markers have their own small pictures instead of scaled copies.
constexpr MarkerPictures kExpandedMarker{331, 328};
constexpr MarkerPictures kCollapsedMarker{329, 330};

QPixmap Picture(unsigned id, int size)
{
    return QPixmap::fromImage(LoadArtwork(QStringLiteral("bitmaps/%1").arg(id), QSize(size, size)));
}

void Append(ImageList& large, ImageList& small, unsigned largeId, unsigned smallId)
{
    large.append(Picture(largeId, 32));
    small.append(Picture(smallId, 16));
}

}  // namespace

void BuildHeadImageLists(ImageList& large, ImageList& small)
{
    // Emptied first, so that a repeated call numbers from 0 again.
    large.clear();
    small.clear();
    Append(large, small, kDefaultPicture, kDefaultPicture);
    // The default picture holds image 0, so icon 0 (bitmap 166) becomes image 1 and icon 83
    // (bitmap 249) image 84.
    for (int icon = 0; icon < kHeadIconCount; ++icon)
        Append(large, small, kFirstHeadIcon + icon, kFirstHeadIcon + icon);
    for (unsigned room : kGroupRoomPictures)
        Append(large, small, room, room);
    Append(large, small, kExpandedMarker.large, kExpandedMarker.small);
    Append(large, small, kCollapsedMarker.large, kCollapsedMarker.small);
}
