/*
 * Paints the whole button itself: gradient face, frame, icon, then caption. The mouse events are
 * passed to QPushButton first and then to the tracker, whose hover state the next paint reads. The
 * skin colours are fetched at each paint, so a changed setting shows without being pushed to the
 * button.
 */
#include "controls/gradient_button.h"

#include "common/settings.h"
#include "controls/app_settings.h"
#include "controls/drawing_kit.h"

#include <QPaintEvent>

namespace {
constexpr int ICON_SIZE = 16;
}

CGradientButton::CGradientButton(QWidget* parent) : CGradientButton(QString(), parent)
{
}

CGradientButton::CGradientButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    m_tracker.Attach(this, TRACK_REPAINT);
}

void CGradientButton::ApplySkinColours()
{
    const CSettings* settings = AppSettings();
    // Without settings the colours keep their current values, at first the defaults in the class.
    if (settings == nullptr) return;
    m_crTop = settings->ChatBkColor1;
    m_crBottom = settings->ChatBkColor2;
    m_crFrame = settings->ChatMsgWndFrameClr;
    m_crText = settings->ChatFontColor;
}

void CGradientButton::paintEvent(QPaintEvent* event)
{
    ApplySkinColours();
    QPainter paintDc(this);
    // Declared after paintDc and before the selectors, so destruction runs backwards: the font is
    // restored, then the buffer ends, then the painter.
    CBufferedDC dc(paintDc, event->rect());
    CStockFontSelector font(dc, DEFAULT_GUI_FONT);

    const QRect item = rect();
    const bool enabled = isEnabled();
    const bool lit = enabled && (isDown() || m_tracker.IsHovering());
    GradientFillRect(dc, item, GRADIENT_VERTICAL, m_crTop, lit ? m_crHoverBottom : m_crBottom);
    {
        CPenSelector pen(dc, m_crFrame);
        CBrushSelector brush(dc, HOLLOW_BRUSH_COLOR);
        // With a 1-pixel pen drawRect covers one pixel more than the given width and height, hence
        // the -1.
        dc.drawRect(item.adjusted(0, 0, -1, -1));
    }

    QRect caption = item;
    if (!icon().isNull()) {
        dc.drawPixmap(item.topLeft(), icon().pixmap(ICON_SIZE, ICON_SIZE));
        // The caption is centred in what the icon leaves: on a 100-pixel button it spans 16 to 99,
        // centred near 58.
        caption.setLeft(caption.left() + ICON_SIZE);
    }
    CPenSelector textColour(dc, enabled ? m_crText : GetSysColor(COLOR_GRAYTEXT));
    dc.drawText(caption, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, text());
}

void CGradientButton::mouseMoveEvent(QMouseEvent* event)
{
    QPushButton::mouseMoveEvent(event);
    m_tracker.OnMouseMove();
}

void CGradientButton::leaveEvent(QEvent* event)
{
    QPushButton::leaveEvent(event);
    m_tracker.OnMouseLeave();
}
