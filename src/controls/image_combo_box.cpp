#include "controls/image_combo_box.h"

#include "controls/head_icon_lists.h"

CImageComboBox::CImageComboBox(QWidget* parent) : QComboBox(parent)
{
}

void CImageComboBox::FillWithAppImages()
{
    const HeadIconLists& lists = AppHeadIconLists();
    if (!lists.large.isEmpty()) setIconSize(lists.large.first().size());
    for (int i = 0; i < lists.count; ++i) {
        // A list shorter than the count leaves the item without a picture rather than reading past it.
        const QIcon image = i + 1 < lists.large.size() ? QIcon(lists.large[i + 1]) : QIcon();
        insertItem(i, image, QString());
    }
}
