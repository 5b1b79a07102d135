#pragma once
// A combo box of the application's head icons, one picture per item and no text.
#include <QComboBox>

class CImageComboBox : public QComboBox {
public:
    explicit CImageComboBox(QWidget* parent = nullptr);

    // Item i shows image i + 1 of the application's 32 x 32 head icons, for every head icon; image 0 is
    // never shown. Without an application object the box stays as it is.
    void FillWithAppImages();
};
