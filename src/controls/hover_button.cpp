/*
 * Draws a push button entirely by itself and gives its click one of three effects. Setters and
 * mouse, focus and window events change the state and ask for a repaint. The paint derives the
 * pressed, focused and disabled flags afresh, then draws face, border, image and caption in that
 * order. The image step narrows the rectangle that the caption step uses, so the two can't be
 * swapped. A click toggles the check, opens the menu or opens the address, and the first that
 * applies wins.
 */
#include "controls/hover_button.h"

#include "common/program_launch.h"
#include "common/settings.h"
#include "controls/app_settings.h"
#include "controls/artwork.h"
#include "controls/color_math.h"
#include "controls/frame_3d.h"
#include "controls/icon_menu.h"
#include "controls/system_colors.h"
#include "controls/ui_fonts.h"
#include "platform/message_window.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

#include <initializer_list>

namespace {

constexpr DWORD kCheckBoxBit = 0x2;
constexpr int kDefaultPushButton = 1;
constexpr int kCaptionIndent = 22;
constexpr int kStatusCaptionIndent = 2;
constexpr int kBitmapCaptionIndent = 4;
constexpr int kImageMargin = 3;
// A COLORREF keeps blue in its high byte, so this is blue, not red.
constexpr COLORREF kStatusHoverCaption = 0xFF0000;

// Connected 1-pixel lines through the points; the last point itself is left out.
void DrawPolyline(QPainter& dc, COLORREF color, std::initializer_list<QPoint> points)
{
    // Width 0 is Qt's cosmetic pen, one pixel wide under any scaling.
    dc.setPen(QPen(ToQColor(color), 0));
    const QPoint* from = points.begin();
    // The list must hold at least one point, since from + 1 would otherwise pass its end.
    for (const QPoint* to = from + 1; to != points.end(); from = to++) {
        QPoint end = *to;
        if (to + 1 == points.end()) {
            // QPainter draws the end point too, so the last line is shortened by one pixel along
            // its direction: (0, 0) to (20, 0) has step (1, 0) and ends at (19, 0).
            const QPoint step((end.x() > from->x()) - (end.x() < from->x()),
                              (end.y() > from->y()) - (end.y() < from->y()));
            end -= step;
        }
        dc.drawLine(*from, end);
    }
}

}  // namespace

CHoverButton::CHoverButton(QWidget* parent) : QPushButton(parent)
{
    SetDefaultColors(FALSE);
    // Without tracking, Qt sends move events only while a mouse button is held, and hovering would
    // not light the button.
    setMouseTracking(true);
    // Connected before any owner, so the button's own handling runs first.
    connect(this, &QAbstractButton::clicked, this, &CHoverButton::OnClicked);
}

CHoverButton::~CHoverButton()
{
    delete m_hMenu;
}

void CHoverButton::PreSubclassWindow(DWORD templateStyle)
{
    m_nTypeStyle = static_cast<int>(templateStyle & 0x1F);
    // Any type with this bit counts, such as 2, 3 or 6. The flag is only ever set here, so a later
    // call with a plain type leaves a check box a check box.
    if (templateStyle & kCheckBoxBit) m_bCheckBox = TRUE;
    // Type 1 is stored as 0 plus the default flag, so TypeStyle() reports a default button as
    // plain.
    if (m_nTypeStyle == kDefaultPushButton) {
        m_bDefault = TRUE;
        m_nTypeStyle = 0;
    }
    setDefault(m_bDefault);
    update();
}

void CHoverButton::SetButtonStyle(UINT type)
{
    // Only the default flag follows the new type; the check box flag and TypeStyle() keep their
    // values.
    m_bDefault = (type & 0x0F) == kDefaultPushButton;
    setDefault(m_bDefault);
    update();
}

void CHoverButton::FreeImages()
{
    m_images[0] = {};
    m_images[1] = {};
    m_imageCount = 0;
}

int CHoverButton::SetIcon(const QPixmap& iconIn, const QPixmap& iconOut)
{
    // The old images go first, so a call that fails leaves the button with none.
    FreeImages();
    if (iconIn.isNull()) {
        update();
        return 1;
    }
    // The icon mark matters twice later: icons are embossed when disabled, and their caption gets
    // the wider indent.
    m_images[0] = {iconIn.toImage(), TRUE};
    m_imageCount = 1;
    if (!iconOut.isNull()) {
        m_images[1] = {iconOut.toImage(), TRUE};
        m_imageCount = 2;
    }
    update();
    return 0;
}

int CHoverButton::SetBitmaps(const QImage& bitmapIn, COLORREF transparentIn, const QImage& bitmapOut,
                             COLORREF transparentOut)
{
    FreeImages();
    int result = 0;
    if (bitmapIn.isNull()) {
        result = 1;
    } else {
        m_images[0] = {MaskedBitmap(bitmapIn, transparentIn), FALSE};
        m_imageCount = 1;
        if (!bitmapOut.isNull()) {
            m_images[1] = {MaskedBitmap(bitmapOut, transparentOut), FALSE};
            m_imageCount = 2;
        }
        if (m_images[0].image.isNull() || (m_imageCount == 2 && m_images[1].image.isNull())) result = 2;
    }
    // A failed mask on either bitmap drops both, so a half-loaded pair is not shown.
    if (result != 0) FreeImages();
    update();
    return result;
}

int CHoverButton::SetBitmapsFromResource(UINT idIn, COLORREF transparentIn, UINT idOut,
                                         COLORREF transparentOut)
{
    return SetBitmaps(LoadBitmapResource(idIn), transparentIn,
                      idOut != 0 ? LoadBitmapResource(idOut) : QImage(), transparentOut);
}

int CHoverButton::SetColor(BYTE index, COLORREF color, BOOL repaint)
{
    // m_colors has six entries, and a BYTE can't be negative, so one check covers the range.
    if (index >= 6) return 3;
    m_colors[index] = color;
    if (repaint) update();
    return 0;
}

void CHoverButton::SetDefaultColors(BOOL repaint)
{
    for (int index : {0, 2, 4})
        m_colors[index] = GetSysColor(COLOR_BTNFACE);
    for (int index : {1, 3, 5})
        m_colors[index] = GetSysColor(COLOR_BTNTEXT);
    if (repaint) update();
}

void CHoverButton::SetURL(const char* url)
{
    // Clearing first makes null leave an empty address. It also means url must not be the pointer
    // from GetURL(), whose text is gone at this point.
    m_szURL[0] = '\0';
    if (url == nullptr) return;
    std::size_t length = 0;
    // Leaves room for the terminator: a 300-byte address stops at length 259, and the zero goes
    // into the last of the 260 bytes.
    while (length + 1 < sizeof(m_szURL) && url[length] != '\0')
        ++length;
    std::copy(url, url + length, m_szURL);
    m_szURL[length] = '\0';
}

void CHoverButton::DrawBackground(QPainter& dc, const QRect& rect)
{
    COLORREF face = m_colors[2];
    // Hovered or pressed wins over focused, and focused over idle.
    if (m_bMouseOver || m_bPressed)
        face = m_colors[0];
    else if (m_bFocused)
        face = m_colors[4];
    dc.fillRect(rect, ToQColor(face));
}

void CHoverButton::DrawBorder(QPainter& dc, const QRect& rect)
{
    // Swapping the light and dark edges makes the frame look sunken.
    if (m_bPressed)
        Draw3dRect(dc, rect, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    else
        Draw3dRect(dc, rect, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
}

void CHoverButton::paintEvent(QPaintEvent*)
{
    // With settings all three faces are equal, as are all three captions, so the states then
    // differ by border, image and offset, and by the hover caption of the status style.
    if (const CSettings* settings = AppSettings()) {
        for (int index : {0, 2, 4})
            m_colors[index] = settings->ChatBkColor1;
        for (int index : {1, 3, 5})
            m_colors[index] = settings->ChatFontColor;
    }
    // A checked box stays pressed after the mouse is released, and a menu button stays pressed
    // while its menu is open. These flags are set before any drawing because the helpers read
    // them.
    m_bPressed = m_bCheckBox ? (isDown() || m_nCheck != 0) : (isDown() || m_bMenuShown);
    m_bFocused = hasFocus();
    m_bDisabled = !isEnabled();

    QPainter dc(this);
    QRect item = rect();
    if (!m_bFlat && (m_bFocused || m_bDefault)) {
        dc.setPen(QPen(Qt::black, 0));
        dc.drawRect(item.adjusted(0, 0, -1, -1));
        item.adjust(1, 1, -1, -1);  // the frame stays visible around the face
    }
    if (!m_bTransparent) DrawBackground(dc, item);

    if (m_bPressed) {
        if (m_bFlat) {
            if (m_bDrawBorder) DrawBorder(dc, item);
        } else {
            dc.setPen(QPen(ToQColor(GetSysColor(COLOR_BTNSHADOW)), 0));
            dc.drawRect(item.adjusted(0, 0, -1, -1));
        }
    } else if (m_bFlat) {
        if (m_bMouseOver && m_bDrawBorder) DrawBorder(dc, item);
    } else {
        // r and b lie one past the last pixel, and DrawPolyline leaving out its last point keeps
        // the lines inside. At 20 by 10 the first line runs (0, 9), (0, 0), (19, 0) and the third
        // (0, 9), (19, 9), (19, 0).
        const int l = item.left(), t = item.top(), r = item.left() + item.width(),
                  b = item.top() + item.height();
        DrawPolyline(dc, GetSysColor(COLOR_BTNHIGHLIGHT), {{l, b - 1}, {l, t}, {r, t}});
        DrawPolyline(dc, GetSysColor(COLOR_3DLIGHT), {{l + 1, b - 1}, {l + 1, t + 1}, {r, t + 1}});
        // The dark lines come after the light ones and so take the corner pixels they share.
        DrawPolyline(dc, GetSysColor(COLOR_3DDKSHADOW), {{l, b - 1}, {r - 1, b - 1}, {r - 1, t - 1}});
        DrawPolyline(dc, GetSysColor(COLOR_BTNSHADOW), {{l + 1, b - 2}, {r - 2, b - 2}, {r - 2, t}});
    }

    // Must be set before DrawCaption, which measures the text with the painter's font.
    dc.setFont(UiFont(12));
    QRect caption = item;
    const ButtonImage* image = ChooseImage(m_bPressed);
    if (image != nullptr) DrawImage(dc, *image, m_bPressed, caption);
    // This indent comes on top of the shift made by DrawImage: on a flat button a 16-pixel bitmap
    // on the left puts the caption at 16 + 3 + 4 = 23.
    if (image != nullptr && !image->isIcon)
        caption.setLeft(caption.left() + kBitmapCaptionIndent);
    else
        caption.setLeft(caption.left() + (m_bStatusStyle ? kStatusCaptionIndent : kCaptionIndent));
    DrawCaption(dc, caption, m_bPressed);
}

const CHoverButton::ButtonImage* CHoverButton::ChooseImage(BOOL pressed) const
{
    if (m_imageCount == 0) return nullptr;
    if (pressed || (m_bMouseOver && !m_bCheckBox)) return &m_images[0];
    return m_imageCount > 1 ? &m_images[1] : &m_images[0];
}

void CHoverButton::DrawImage(QPainter& dc, const ButtonImage& image, BOOL pressed, QRect& caption)
{
    const int w = image.image.width(), h = image.image.height();
    // The image is placed by the whole widget, not by the rectangle shrunk for the focus frame.
    const int width = this->width(), height = this->height();
    const bool hasCaption = !text().isEmpty();
    int x = 0, y = 0;
    switch (m_nAlign) {
        case 1:
            x = (width - w) / 2;
            if (hasCaption) {
                y = kImageMargin;
                caption.setTop(caption.top() + h);
            } else {
                y = (height - h) / 2;
            }
            break;
        case 2:
            if (hasCaption) {
                x = width - w - kImageMargin;
                y = (height - h) / 2;
                const int oldLeft = caption.left();
                // The right limit of the text, just before the image. For width 100 and a 16-pixel
                // image it is 100 - 19 = 81, where the image starts; the caption then begins at 3
                // and is 78 wide.
                const int right = caption.left() + caption.width() - (oldLeft + w + kImageMargin);
                caption.setLeft(kImageMargin);
                // setLeft keeps the right edge and so changes the width, which is why the width is
                // set after it.
                caption.setWidth(right - kImageMargin);
            } else {
                x = (width - w) / 2;
            }
            break;
        default:
            y = (height - h) / 2;
            if (hasCaption) {
                x = kImageMargin;
                caption.setLeft(caption.left() + w + kImageMargin);
            } else {
                x = (width - w) / 2;
            }
            break;
    }
    // A pressed button shifts its image by one pixel, and DrawCaption shifts the text alike. A
    // check box stays put, as its pressed look can last.
    if (pressed && !m_bCheckBox) {
        x += 1;
        y += 1;
    }
    // Only icons get the style's disabled look; bitmaps are drawn the same when disabled.
    if (image.isIcon && m_bDisabled) {
        QStyleOption option;
        option.initFrom(this);
        const QPixmap embossed =
            style()->generatedIconPixmap(QIcon::Disabled, QPixmap::fromImage(image.image), &option);
        dc.drawPixmap(x, y, embossed);
    } else {
        dc.drawImage(x, y, image.image);
    }
}

void CHoverButton::DrawCaption(QPainter& dc, QRect caption, BOOL pressed)
{
    const QString caption_text = text();
    if (caption_text.isEmpty()) return;
    if (pressed && !m_bCheckBox) caption.translate(1, 1);
    // A caption too wide for its space is left out whole, not cut off; one that fits exactly is
    // drawn.
    if (dc.fontMetrics().horizontalAdvance(caption_text) > caption.width()) return;
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    if (m_bDisabled) {
        // A light copy one pixel down and right, under the shadow-coloured text, makes the caption
        // look engraved.
        dc.setPen(ToQColor(GetSysColor(COLOR_BTNHIGHLIGHT)));
        dc.drawText(caption.translated(1, 1), flags, caption_text);
        dc.setPen(ToQColor(GetSysColor(COLOR_BTNSHADOW)));
    } else if (m_bMouseOver || pressed) {
        dc.setPen(ToQColor(m_bStatusStyle ? kStatusHoverCaption : m_colors[1]));
    } else {
        dc.setPen(ToQColor(m_colors[3]));
    }
    dc.drawText(caption, flags, caption_text);
}

void CHoverButton::mouseMoveEvent(QMouseEvent* event)
{
    QPushButton::mouseMoveEvent(event);
    // With the left button held, hovering can end but not begin: dragging off puts the light out,
    // and dragging back doesn't restore it until a move after release.
    if ((event->buttons() & Qt::LeftButton) && !m_bMouseOver) return;
    if (!m_bFlat) return;
    // While pressed, the button receives moves from outside itself too, so the widget under the
    // pointer is looked up.
    const bool overMe = QApplication::widgetAt(event->globalPosition().toPoint()) == this;
    if (overMe && (m_bAlwaysTrack || QApplication::activeWindow() != nullptr)) {
        if (!m_bMouseOver) {
            m_bMouseOver = TRUE;
            update();
        }
    } else {
        CancelHover();
    }
}

void CHoverButton::enterEvent(QEnterEvent* event)
{
    QPushButton::enterEvent(event);
    // m_hCursor is a public field without a setter, so a new value takes effect at the next enter.
    if (m_hCursor)
        setCursor(*m_hCursor);
    else
        unsetCursor();
}

void CHoverButton::leaveEvent(QEvent* event)
{
    QPushButton::leaveEvent(event);
    CancelHover();
}

void CHoverButton::focusOutEvent(QFocusEvent* event)
{
    QPushButton::focusOutEvent(event);
    // Hover ends even with the mouse still over the button; the next accepted move can light it
    // again.
    CancelHover();
}

void CHoverButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    // Qt has already handed the focus on when the button was disabled.
    if ((event->type() == QEvent::ActivationChange && !isActiveWindow()) ||
        (event->type() == QEvent::EnabledChange && !isEnabled()))
        CancelHover();
}

void CHoverButton::CancelHover()
{
    // Repaints only when there is a hover to end, so the several events that call this cost
    // nothing extra.
    if (!m_bFlat || !m_bMouseOver) return;
    m_bMouseOver = FALSE;
    update();
}

void CHoverButton::OnClicked()
{
    if (m_bCheckBox) {
        // Any nonzero value set from outside turns to 0, and 0 turns to 1.
        m_nCheck = !m_nCheck;
        update();
        return;
    }
    if (m_hMenu != nullptr) {
        QMenu* popup = nullptr;
        // popup ends as the first submenu found, or null when no action has one; the click then
        // does nothing, and the address isn't tried either.
        for (QAction* action : m_hMenu->actions())
            if ((popup = action->menu()) != nullptr) break;
        if (popup == nullptr) return;
        m_bMenuShown = TRUE;
        // Paints the pressed look at once, before the menu opens.
        repaint();
        // exec runs its own event loop until the menu closes, at the button's lower left corner.
        // The button must outlive it, because members are written afterwards.
        const int command = CommandIdOf(popup->exec(mapToGlobal(QPoint(0, height()))));
        m_bMenuShown = FALSE;
        update();
        // The command is posted, not sent, so its handler runs after this click has been dealt
        // with. A command of 0 posts nothing.
        if (command != 0) ::PostMessage(m_hMenuOwner, WM_COMMAND, static_cast<WPARAM>(command), 0);
        return;
    }
    if (m_szURL[0] != '\0') OpenUrlInBrowser(m_szURL);
}
