#pragma once
// Static controls painted as push buttons: CFOCustomStatic centres its text inside the frame;
// CFOImageStatic shows a row of images from its image list before the text, each block placed by its
// alignment flags (the more-colours dialog's screen-picker button).
#include "controls/image_list.h"
#include "platform/win_types.h"

#include <QLabel>
#include <QSize>

class CFOCustomStatic : public QLabel {
public:
    explicit CFOCustomStatic(QWidget* parent = nullptr);

    // The size that holds the content and the margins.
    QSize GetIdealSize() const;
    // One line of text; (0, 0) for an empty text.
    QSize GetTextExtent(const QString& text) const;

    int m_nMargin = 4;

protected:
    // Measuring: the content's extent from (0, 0); else where the content goes inside rect.
    virtual QRect CalcContentRect(const QRect& rect, BOOL measure) const;
    QRect CalcInnerRect(const QRect& rect) const;
    virtual void DrawContent(QPainter& dc, const QRect& rect) const;
    void DrawText(QPainter& dc, int x, int y, const QString& text) const;

    void paintEvent(QPaintEvent* event) override;
};

// Alignment flags of the image block and the text; 0 is left and top.
constexpr int kAlignHCentre = 1;
constexpr int kAlignRight = 2;
constexpr int kAlignVCentre = 4;
constexpr int kAlignBottom = 8;

class CFOImageStatic : public CFOCustomStatic {
public:
    explicit CFOImageStatic(QWidget* parent = nullptr);

    // Adds the bitmap's images (cut imageWidth wide; the whole bitmap for a negative width), with the
    // transparent colour masked. -1 when the bitmap cannot be loaded, else the first added index.
    int LoadImages(UINT bitmapId, int imageWidth, COLORREF transparent);
    int GetImageCount() const { return static_cast<int>(m_images.size()); }
    // Where the image block and the text go inside rect.
    void LayoutContent(const QRect& rect, QRect& imageRect, QRect& textRect) const;

    int m_nImageGap = 1;
    int m_nTextGap = 1;
    int m_nImageAlign = kAlignVCentre;
    int m_nTextAlign = kAlignVCentre;

protected:
    QRect CalcContentRect(const QRect& rect, BOOL measure) const override;
    void DrawContent(QPainter& dc, const QRect& rect) const override;

private:
    ImageList m_images;
};
