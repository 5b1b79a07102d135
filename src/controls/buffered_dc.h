#pragma once
// Double-buffered painting: draw on the object (a QPainter) in the target's own coordinates; when it
// goes out of scope the area is copied onto the target. Pixels left unpainted keep the target's.
#include <QImage>
#include <QPainter>
#include <QRect>

// Holds the off-screen image so that it exists before the painter begins on it.
class BufferedSurface {
protected:
    BufferedSurface(QPainter& target, const QRect& area);

    QPainter& m_target;
    QRect m_area;
    QImage m_image;  // covers (0, 0) to the area's far corner, so no offset is needed
};

class CBufferedDC : private BufferedSurface, public QPainter {
public:
    // An empty area means the target's clip box (its whole device when it does not clip).
    CBufferedDC(QPainter& target, const QRect& area);
    ~CBufferedDC();
    CBufferedDC(const CBufferedDC&) = delete;
    CBufferedDC& operator=(const CBufferedDC&) = delete;

    const QRect& Area() const { return m_area; }
};
