/*
 * Paints into an off-screen image and copies it back when the object is destroyed. The constructor
 * settles the area, creates the image and begins painting on it; the destructor draws the area
 * onto the target, which must therefore still be active then.
 */
#include "controls/buffered_dc.h"

#include <QPaintDevice>

namespace {

QRect AreaOrClipBox(QPainter& target, const QRect& area)
{
    if (!area.isEmpty()) return area;
    if (target.hasClipping()) return target.clipBoundingRect().toAlignedRect();
    const QPaintDevice* device = target.device();
    return device != nullptr ? QRect(0, 0, device->width(), device->height()) : QRect();
}

QImage ImageUpTo(const QRect& area)
{
    // With a null image the painter is never begun here, and the destructor then copies nothing.
    if (area.isEmpty() || area.right() < 0 || area.bottom() < 0) return {};
    // An area spanning x 10 to 19 gets an image 20 pixels wide.
    QImage image(area.right() + 1, area.bottom() + 1, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

}  // namespace

BufferedSurface::BufferedSurface(QPainter& target, const QRect& area)
    : m_target(target), m_area(AreaOrClipBox(target, area)), m_image(ImageUpTo(m_area))
{
}

CBufferedDC::CBufferedDC(QPainter& target, const QRect& area) : BufferedSurface(target, area)
{
    if (m_image.isNull()) return;
    begin(&m_image);
    setFont(m_target.font());
    setClipRect(m_area);
}

CBufferedDC::~CBufferedDC()
{
    if (!isActive()) return;
    // Painting on the image has to finish before the image is drawn.
    end();
    m_target.drawImage(m_area.topLeft(), m_image, m_area);
}
