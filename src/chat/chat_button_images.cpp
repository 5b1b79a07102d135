/*
 * Takes one picture from the skin's small image list for a button, which stays unchanged while
 * there is no list.
 */
#include "chat/chat_button_images.h"

#include "controls/app_settings.h"
#include "controls/artwork.h"
#include "controls/hover_button.h"

namespace {

constexpr COLORREF kSkinImageMask = 0x0000FF;

}  // namespace

void GiveSkinImage(CHoverButton& button, int index)
{
    const ImageList* images = AppSkinSmallImages();
    if (images != nullptr) button.SetBitmaps(GetImageListBitmap(*images, index, kSkinImageMask), kSkinImageMask);
}
