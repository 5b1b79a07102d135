#include "controls/image_combo_box.h"

#include "controls/app_settings.h"

CImageComboBox::CImageComboBox(QWidget* parent) : QComboBox(parent)
{
}

void CImageComboBox::FillWithAppImages()
{
    const ImageList* large = AppHeadImages(TRUE);
    if (large == nullptr) return;
    const ImageList& images = *large;
    if (!images.isEmpty()) setIconSize(images.first().size());
    for (int i = 0; i < AppHeadIconCount(); ++i) {
        // A list shorter than the count leaves the item without a picture rather than reading past it.
        const QIcon image = i + 1 < images.size() ? QIcon(images[i + 1]) : QIcon();
        insertItem(i, image, QString());
    }
}
