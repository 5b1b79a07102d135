#include "controls/image_combo_box.h"

#include "mainwnd/messenger_app.h"

CImageComboBox::CImageComboBox(QWidget* parent) : QComboBox(parent)
{
}

void CImageComboBox::FillWithAppImages()
{
    const CMessengerApp* app = CMessengerApp::Current();
    if (app == nullptr) return;
    const ImageList& images = app->m_imageListLarge;
    if (!images.isEmpty()) setIconSize(images.first().size());
    for (int i = 0; i < app->m_nHeadIconCount; ++i) {
        // A list shorter than the count leaves the item without a picture rather than reading past it.
        const QIcon image = i + 1 < images.size() ? QIcon(images[i + 1]) : QIcon();
        insertItem(i, image, QString());
    }
}
