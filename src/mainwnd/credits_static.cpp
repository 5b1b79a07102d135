/*
 * Turns the steps of CreditsRoll into pixels. Each timer tick advances the roll, prepares an image
 * when a line starts, shifts m_work up by one row and draws the next row of that image at the
 * bottom; paintEvent lays m_work over the background. A line is rendered once and then shown row
 * by row. SetCredits does not start the timer, StartScrolling does, so the credits have to be set
 * first.
 */
#include "mainwnd/credits_static.h"

#include "controls/artwork.h"
#include "controls/color_math.h"
#include "platform/text_encoding.h"

#include <QPainter>

#include <algorithm>
#include <map>

namespace {

// The pictures the credit lines name.
const std::map<std::string, UINT> kCreditPictures = {{"IDB_BITMAP_LOGO", 353}, {"IDB_BITMAP_TEAM", 354}};

// Index into m_colors, where 0 is the background.
int ColorIndexOf(CreditLineKind kind)
{
    switch (kind) {
        case CreditLineKind::kBigHeading: return 1;
        case CreditLineKind::kMiddleHeading: return 2;
        case CreditLineKind::kSmallHeading: return 3;
        default: return 4;
    }
}

// The lowest row with ink, or -1 for none.
int LowestInkRow(const QImage& image)
{
    // Any alpha above zero counts, so the faint shadow is measured along with the glyphs.
    for (int y = image.height() - 1; y >= 0; --y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0) return y;
    return -1;
}

QImage DrawCreditText(const QString& text, const QFont& font, int width, int height, COLORREF colour)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setFont(font);
    const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine;
    // A faint shadow keeps light headings readable over the lighter parts of the pictures.
    painter.setPen(QColor(0, 0, 0, 110));
    painter.drawText(QRect(1, 1, width, height), flags, text);
    painter.setPen(ToQColor(colour));
    // Drawn after the shadow, so that the text covers it where the two overlap.
    painter.drawText(QRect(0, 0, width, height), flags, text);
    return image;
}

}  // namespace

// Tries font sizes from the line's height downwards until the ink ends above the last row. For a
// normal line of 16 rows the lowest ink may be in row 14. Text without ink gives -1 and passes at
// the first size.
QImage CreditLineImage(const CreditLine& line, int width, COLORREF colour)
{
    const int height = CreditLineHeight(line.kind);
    const QString text = GbkToQString(line.text);
    QFont font("Arial");
    font.setBold(line.kind != CreditLineKind::kNormal);
    // Drawn on a canvas twice the line's height, the glyphs show where they end.
    for (int size = height; size > 1; --size) {
        font.setPixelSize(size);
        // At least one pixel wide, as QPainter cannot draw on the null image that a width of 0
        // would give.
        const QImage tall = DrawCreditText(text, font, std::max(width, 1), 2 * height, colour);
        if (LowestInkRow(tall) < height - 1) return tall.copy(0, 0, tall.width(), height);
    }
    // No size fitted: the last one tried, 2 pixels, is cut off at the line's height.
    return DrawCreditText(text, font, std::max(width, 1), height, colour);
}

CCreditsStatic::CCreditsStatic(QWidget* parent) : QWidget(parent)
{
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { OnTick(); });
}

void CCreditsStatic::SetCredits(const char* text, char separator)
{
    // Null counts as an empty text, which becomes one empty line, so StartScrolling still
    // succeeds.
    m_roll.SetCredits(text != nullptr ? text : "", separator);
}

void CCreditsStatic::SetSpeed(int index, int intervalMs)
{
    m_roll.SetSpeed(index, intervalMs);
    // A stopped timer needs nothing here, since StartScrolling reads the interval again.
    if (m_timer.isActive()) m_timer.setInterval(m_roll.IntervalMs());
}

void CCreditsStatic::SetColor(int index, COLORREF color)
{
    if (index >= 0 && index < kColorCount) m_colors[index] = color;
}

void CCreditsStatic::SetTransparent(BOOL transparent)
{
    m_bTransparent = transparent;
}

BOOL CCreditsStatic::SetBackgroundBitmap(UINT id)
{
    m_background = LoadBitmapResource(id);
    update();
    return m_background.isNull() ? FALSE : TRUE;
}

BOOL CCreditsStatic::StartScrolling()
{
    if (m_roll.Empty()) return FALSE;
    // A null image makes the next OnTick allocate a clear one. m_textLine may keep its old image,
    // because Restart empties the current line's text and DrawBottomRow then skips it.
    m_work = QImage();
    m_picture = QImage();
    m_roll.Restart();
    m_timer.start(m_roll.IntervalMs());
    return TRUE;
}

QImage CCreditsStatic::PictureOfLine(const std::string& name) const
{
    const auto found = kCreditPictures.find(name);
    return found != kCreditPictures.end() ? LoadBitmapResource(found->second) : QImage();
}

void CCreditsStatic::OnTick()
{
    // Also taken after a resize: the rows rolled in so far are dropped, while the current text
    // line keeps the width it was rendered for.
    if (m_work.size() != size()) {
        m_work = QImage(size(), QImage::Format_ARGB32_Premultiplied);
        m_work.fill(Qt::transparent);
    }
    // The callback runs only when a picture line starts. The height it returns is the number of
    // ticks the picture takes; a null image returns 0.
    const bool started = m_roll.Tick([this](const std::string& name) {
        m_picture = PictureOfLine(name);
        if (!m_picture.isNull() && m_bTransparent) m_picture = MaskedBitmap(m_picture, 0xC0C0C0);
        return m_picture.height();
    });
    if (started && m_roll.Current().kind != CreditLineKind::kPicture) {
        m_picture = QImage();
        const CreditLine& line = m_roll.Current();
        m_textLine = line.text.empty()
                         ? QImage()
                         : CreditLineImage(line, m_work.width(), m_colors[ColorIndexOf(line.kind)]);
    }
    // Everything moves up a pixel; the uncovered bottom row shows the current line's next row.
    if (m_work.height() > 1) {
        // A copy, so that m_work is not read while it is being painted. The painter must end with
        // this block, because DrawBottomRow opens its own on the same image.
        QImage moved = m_work.copy(0, 1, m_work.width(), m_work.height() - 1);
        QPainter painter(&m_work);
        // Source mode copies transparent pixels too; blending would leave the old rows visible
        // beneath them.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, moved);
    }
    DrawBottomRow();
    update();
}

void CCreditsStatic::DrawBottomRow()
{
    const int bottom = m_work.height() - 1;
    if (bottom < 0) return;
    QPainter painter(&m_work);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // Over a background picture the band is left clear so that the picture shows through.
    const QColor fill = m_background.isNull() ? ToQColor(m_colors[0]) : QColor(Qt::transparent);
    painter.fillRect(0, bottom, m_work.width(), 1, fill);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Only one row may change. With the bottom row at 99 and 5 rows already in, the image is
    // placed at 94 and its row 5 lands on 99.
    painter.setClipRect(0, bottom, m_work.width(), 1);
    const CreditLine& line = m_roll.Current();
    const int top = bottom - m_roll.Scrolled();
    if (line.kind == CreditLineKind::kPicture) {
        // A picture wider than the panel gets a negative x and loses the same amount on both
        // sides.
        if (!m_picture.isNull()) painter.drawImage((m_work.width() - m_picture.width()) / 2, top, m_picture);
        return;
    }
    if (line.text.empty() || m_textLine.isNull()) return;
    painter.drawImage(0, top, m_textLine);
}

void CCreditsStatic::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_background.isNull())
        painter.fillRect(rect(), ToQColor(m_colors[0]));
    else
        painter.drawTiledPixmap(rect(), QPixmap::fromImage(m_background));
    if (!m_work.isNull()) painter.drawImage(0, 0, m_work);
}
