/*
 * Sets the two default colours and cuts the picture strip into square tiles, emptying the list
 * first so that a repeated load does not append them twice.
 */
#include "settingsui/skin.h"

#include "controls/artwork.h"

namespace {

constexpr UINT kSmallImageStrip = 152;
constexpr COLORREF kSmallImageMask = 0x0000FF;
constexpr int kSmallImageSize = 16;

}  // namespace

BOOL CSkin::Load(const std::string&)
{
    m_color1 = 0xC45224;
    m_color2 = 0xF7CEAD;
    m_smallImages.clear();
    const QImage strip = MaskedBitmap(LoadBitmapResource(kSmallImageStrip), kSmallImageMask);
    // A strip 40 wide gives tiles at 0 and 16 and drops the last 8 columns; a null image has width
    // 0 and gives none.
    for (int x = 0; x + kSmallImageSize <= strip.width(); x += kSmallImageSize)
        m_smallImages.append(QPixmap::fromImage(strip.copy(x, 0, kSmallImageSize, kSmallImageSize)));
    return TRUE;
}
