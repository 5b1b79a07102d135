#pragma once
// The title strip at the top of every settings page: the caption artwork stretched over the whole
// control, its text in blue on top.
#include <QLabel>

class CPageCaptionStatic : public QLabel {
public:
    explicit CPageCaptionStatic(QWidget* parent = nullptr);
    explicit CPageCaptionStatic(const QString& text, QWidget* parent = nullptr);

    // The artwork at its own size, 12 x 32.
    static QImage CaptionBitmap();

protected:
    void paintEvent(QPaintEvent* event) override;
};
