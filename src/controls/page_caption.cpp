/*
 * Paints a label as a strip: the artwork is stretched to the control's current size without
 * keeping its proportions, then the label's own text is drawn over it. The artwork is asked for
 * again at each paint, so a resize needs no extra bookkeeping.
 */
#include "controls/page_caption.h"

#include "controls/artwork.h"
#include "controls/color_math.h"

#include <QPainter>

namespace {
// A COLORREF holds its bytes as 0x00BBGGRR, so the high byte FF here is blue, not red.
constexpr COLORREF CAPTION_TEXT_COLOUR = 0xFF0000;  // blue
}

CPageCaptionStatic::CPageCaptionStatic(QWidget* parent) : CPageCaptionStatic(QString(), parent)
{
}

CPageCaptionStatic::CPageCaptionStatic(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    // The strip paints every pixel itself; nothing is erased beforehand.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QImage CPageCaptionStatic::CaptionBitmap()
{
    return LoadArtwork(QStringLiteral("controls/page_caption"), QSize(12, 32));
}

void CPageCaptionStatic::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    const QImage bitmap = CaptionBitmap();
    if (!bitmap.isNull())
        dc.drawImage(rect(), bitmap.scaled(size(), Qt::IgnoreAspectRatio, Qt::FastTransformation));
    dc.setPen(ToQColor(CAPTION_TEXT_COLOUR));
    // An "&" in the text is not shown itself but underlines the character after it.
    dc.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, text());
}
