// The chat window paints its own background in the skin colours read at every paint: the title band
// over the framed message area, and the side panel's section titles, the peer's data and the
// send-progress strip between the controls that the layout placed.
#include "chat/chat_dlg.h"
#include "chat/chat_layout.h"
#include "chat/peer_info_text.h"
#include "common/settings.h"
#include "common/settings_keys.h"
#include "common/string_helpers.h"
#include "controls/app_settings.h"
#include "controls/color_math.h"
#include "controls/coloured_tip.h"
#include "controls/gradient_fill.h"
#include "controls/skinned_caption.h"
#include "controls/ui_fonts.h"
#include "controls/win_rect.h"
#include "net/buddy_identity.h"
#include "platform/text_encoding.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace {

// Draws the window in layers: background and title band, the side panel's titles and peer data,
// then frames, separator lines and progress marks on top. While painting it stores rectangles in
// members, and the mouse, tooltip and progress code use them later, so those handlers work with
// the geometry of the last paint. The progress methods change counters or percentages and ask for
// a repaint of their small area; the drawing itself stays in paintEvent. Stored rectangles are in
// client coordinates and are converted with ClientToWindow before update().
constexpr int kBandHeight = 20;
// Top of everything painted below the tool buttons; the rows of the title link in RecalcLayout are
// written for this value.
constexpr int kToolStrip = 35;
// One colour per dot, in COLORREF order with red in the low byte, so 0x0000FF is red. The counters
// wrap at 9, the number of entries here, and must follow if the table changes.
const COLORREF kDotColors[] = {0x00FF00, 0x0000FF, 0x00FFFF, 0xFF0000, 0xFF00FF,
                               0xFFFF80, 0x8000FF, 0xFF0080, 0x4080FF};
// In COLORREF order this is blue, and the bar below is red.
constexpr COLORREF kStripFrame = 0xFF0000;
constexpr COLORREF kStripBar = 0x0000FF;

// Cuts the fraction off, so a section height of 107.5 becomes 107.
int Trunc(double value)
{
    return static_cast<int>(value);
}

// One-line text, vertically centred, in a rectangle given as RECT.
void DrawLine(QPainter& dc, const RECT& r, const std::string& text)
{
    dc.drawText(ToQRect(r), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, GbkToQString(text));
}

// A section title: the gradient band with its text moved 5 pixels right; returns the text rectangle.
RECT DrawBand(QPainter& dc, const CSettings& settings, const RECT& band, const char* text)
{
    GradientFillRect(dc, ToQRect(band), GRADIENT_VERTICAL, settings.ChatBkColor1, settings.ChatBkColor2);
    const RECT textRect{band.left + 5, band.top, band.right + 5, band.bottom};
    if (text != nullptr) DrawLine(dc, textRect, text);
    return textRect;
}

}  // namespace

// The counters hold the index of the last dot drawn, so -1 means none and 8 means all nine.
int CChatDlg::s_nSendDots = -1;
int CChatDlg::s_nRemoteDots = -1;

void CChatDlg::paintEvent(QPaintEvent*)
{
    const CSettings* settings = m_pSettings;
    // Without settings there are no colours to paint with, and the stored rectangles keep their
    // former values.
    if (settings == nullptr) return;
    QPainter dc(this);
    // Everything below is drawn in the client area's coordinates, beside an own caption's frame.
    const QRect client = ClientRectOf(*this);
    dc.translate(client.topLeft());
    const int P = m_bSidePanelShown ? m_nSidePanelWidth : 0;
    const int M = client.width() - P;
    const int Y = kToolStrip;
    const int bottom = client.height();
    // The link row at the foot of the panel is taken off the height shared by the sections. With a
    // client height of 477 and a 20-pixel row, B is 457 and H is 422.
    const int B = bottom - (!m_bFilesListed && !m_strSideLinkText.empty() ? m_nSideLinkHeight : 0);
    // Kept as a double, so that thirds and quarters are cut to whole pixels only once, in Trunc.
    const double H = B - Y;

    dc.fillRect(QRect(QPoint(), client.size()), ToQColor(settings->ChatBkColor1));
    m_rcTitleBand = RECT{3, Y + 3, M, Y + kBandHeight};
    m_rcTitleText = RECT{21, Y + 3, M, Y + kBandHeight};
    GradientFillRect(dc, ToQRect(m_rcTitleBand), GRADIENT_VERTICAL, settings->ChatBkColor1, settings->ChatBkColor2);
    const RECT sideBand{M + 3, Y, M + P, Y + kBandHeight};
    if (m_bSidePanelShown)
        GradientFillRect(dc, ToQRect(sideBand), GRADIENT_VERTICAL, settings->ChatBkColor1, settings->ChatBkColor2);

    dc.setFont(StockFont(DEFAULT_GUI_FONT));
    dc.setPen(ToQColor(settings->ChatFontColor));
    const bool onePeer = m_peers.size() == 1 && m_peers.front() != nullptr;
    // Stays null for a window with several peers, which therefore gets no head picture and no data
    // title.
    const BuddyRecord* peer = onePeer ? m_peers.front() : nullptr;
    const bool noInfoWithFiles = settings->NoShowInfoHaveFile != 0;
    // With files listed and the peer data switched off, this row belongs to the receive title that
    // PaintSidePanel draws, so the data title is left out.
    if (m_bSidePanelShown && (!m_bFilesListed || !noInfoWithFiles) && peer != nullptr)
        DrawLine(dc, sideBand,
                 "对方资料(" + FormatIdentityForDisplay(FixedFieldText(peer->identity)) + ")");
    if (peer != nullptr)
        if (const ImageList* heads = AppHeadImages(FALSE)) {
            const int index = PeerHeadIconIndex(*peer, static_cast<int>(heads->size()));
            if (index < heads->size()) dc.drawPixmap(4, Y + 4, 16, 16, heads->at(index));
        }

    // PaintSidePanel assigns the whole list, so the line under the top title is added only after
    // that call. The lines are drawn later, over the bands and in the frame colour.
    std::vector<int> separators;
    if (m_bSidePanelShown) PaintSidePanel(dc, *settings, M, P, Y, H, separators);

    const QColor frame = ToQColor(settings->ChatMsgWndFrameClr);
    dc.setPen(frame);
    dc.setBrush(Qt::NoBrush);
    dc.drawRoundedRect(OutlineRect(RECT{2, Y + 2, M - 2, bottom - 30}), 2.5, 2.5);
    // QPainter::drawLine includes its end point, hence the extra -1: the line stops just before M
    // - 3.
    dc.drawLine(3, Y + 21, M - 3 - 1, Y + 21);
    // Follows the input area's height: with a client height of 477 and an input height of 100, the
    // line lies at 347.
    const int viewBottom = bottom - m_nInputHeight - 30;
    dc.drawLine(3, viewBottom, M - 3 - 1, viewBottom);
    if (m_bSidePanelShown) {
        dc.drawRoundedRect(OutlineRect(RECT{M + 2, Y + 2, M + P - 1, B - 5}), 2.5, 2.5);
        separators.push_back(Y + 20);
        for (int y : separators) dc.drawLine(M + 2, y, M + P - 1 - 1, y);
        // Must come after PaintSidePanel, which sets m_rcSendStrip for the current size.
        PaintSendStrip(dc);
    }
    // The assistance dots sit at the right end of the title band.
    m_rcRemoteDots = RECT{M - 52, Y + kBandHeight - 4, M - 6, Y + kBandHeight};
    if (m_bRemoteProgress) PaintDots(dc, ToQRect(m_rcRemoteDots), s_nRemoteDots);
    // The painter is closed before the picture calls, so they run with no open painter on this
    // window.
    dc.end();
    if (m_bSidePanelShown && m_bPictureExpanded) {
        if (m_bFilesListed && noInfoWithFiles)
            HidePeerPicture();
        else
            ShowPeerPicture(PeerPicturePath());
    }
}

// Draws the section titles for one of three arrangements and collects the separator lines for
// paintEvent to draw. It also fixes the areas of the send title, the progress strip and the peer
// data.
void CChatDlg::PaintSidePanel(QPainter& dc, const CSettings& settings, int M, int P, int Y, double H,
                              std::vector<int>& separators)
{
    const bool noInfoWithFiles = settings.NoShowInfoHaveFile != 0;
    RECT sendText{};
    // The lower edge for the peer data. It stays 0 in the files-only arrangement, which then skips
    // PaintPeerInfo.
    int infoLimit = 0;
    if (m_bFilesListed && !noInfoWithFiles) {
        // Four sections of a quarter each. With Y = 35 and H = 440, q is 110: the titles start at
        // 125, 255 and 365, and the peer data must end by 125.
        const int q = Trunc(H / 4);
        DrawBand(dc, settings, RECT{M, Y + q - 20, M + P, Y + q}, "要接收的文件");
        DrawBand(dc, settings, RECT{M, Y + 2 * q, M + P, Y + 2 * q + 20}, "已接收的文件");
        sendText = DrawBand(dc, settings, RECT{M, Y + 3 * q, M + P, Y + 3 * q + 20}, "发送文件");
        separators = {Y + q - 20, Y + q, Y + 2 * q + 20, Y + 2 * q - 1, Y + 3 * q - 1, Y + 3 * q + 20};
        infoLimit = Y + q - 20;
    } else if (m_bFilesListed) {
        // Three sections without peer data. With Y = 35 and H = 441, t is 147, so the second and
        // third titles start at 202 and 349.
        const int t = Trunc(H / 3);
        DrawBand(dc, settings, RECT{M + 3, Y, M + P, Y + 20}, "要接收的文件");
        DrawBand(dc, settings, RECT{M + 3, Y + t + 20, M + P, Y + t + 40}, "已接收的文件");
        sendText = DrawBand(dc, settings, RECT{M + 3, Y + 2 * t + 20, M + P, Y + 2 * t + 40}, "发送文件");
        separators = {Y + 20, Y + t + 20, Y + t + 39, Y + 2 * t + 19, Y + 2 * t + 40};
    } else {
        // Peer data, picture and send list share the height. With Y = 35 and H = 441, the picture
        // title covers 162 to 182 and the send title starts at 329.
        const int t = Trunc(H / 3);
        const RECT pictureText = DrawBand(dc, settings, RECT{M + 3, Y + t - 20, M + P, Y + t}, "对方形象照片");
        sendText = DrawBand(dc, settings, RECT{M + 3, Y + 2 * t, M + P, Y + 2 * t + 20}, "发送文件");
        separators = {Y + t - 20, Y + t, Y + 2 * t - 1, Y + 2 * t + 20};
        infoLimit = Y + t - 20;
        // The click area is the text rectangle returned by DrawBand, which lies 5 pixels to the
        // right of the band.
        m_rcPictureBand = pictureText;
        m_rcPicture = PeerPictureRect(SidePanelLayout::kInfoAndSend, SidePanelFrame{M + P, M, Y, 0, H});
        // The arrow occupies offsets 80 to 90, so it is drawn only where the title is wider than
        // that.
        if (pictureText.right - pictureText.left > 90) {
            const int l = pictureText.left;
            const int u = pictureText.top;
            // The point faces down while the picture is expanded and up while it is folded.
            const QPoint down[] = {{l + 80, u + 7}, {l + 90, u + 7}, {l + 85, u + 12}};
            const QPoint up[] = {{l + 85, u + 7}, {l + 80, u + 12}, {l + 90, u + 12}};
            // The text pen is put back after the arrow, since PaintPeerInfo still draws its lines
            // with it.
            const QPen pen = dc.pen();
            dc.setPen(Qt::black);
            dc.setBrush(ToQColor(settings.ChatMsgWndFrameClr));
            dc.drawPolygon(m_bPictureExpanded ? down : up, 3);
            dc.setBrush(Qt::NoBrush);
            dc.setPen(pen);
        }
    }
    // The progress strip is the lowest 4 rows of the send title, 46 pixels wide, enough for the
    // same nine dots.
    m_rcSendStrip = RECT{sendText.left, sendText.bottom - 4, sendText.left + 46, sendText.bottom};
    m_rcSendHint = sendText;
    if (infoLimit != 0 && m_peers.size() == 1 && m_peers.front() != nullptr)
        PaintPeerInfo(dc, settings, M, P, Y, H, infoLimit, !m_bFilesListed);
}

// Writes the peer's data from the top of the panel down to limit. The default template uses
// ready-made lines; other templates are filled in and split into lines. Lines that do not fit are
// not drawn but still go into the tooltip text, so the full data can be read there.
void CChatDlg::PaintPeerInfo(QPainter& dc, const CSettings& settings, int M, int P, int Y, double H, int limit,
                             bool infoAndSend)
{
    const BuddyRecord& peer = *m_peers.front();
    // With files listed, an expanded personal picture sits small beside the text.
    int x0 = M + 3;
    bool pictureBeside = false;
    if (!infoAndSend && m_bPictureExpanded && !PeerPicturePath().empty()) {
        m_rcPicture = PeerPictureRect(SidePanelLayout::kFilesAndInfo, SidePanelFrame{M + P, M, Y, 0, H});
        // Text starts at the picture's right edge, so the two do not overlap.
        x0 = m_rcPicture.right;
        pictureBeside = true;
    }
    const std::string customTemplate(FixedFieldText(settings.CustomShowUserInfo));
    // Cleared before the early return for a template without lines, so that no old tooltip text is
    // left behind.
    m_strPeerInfoTip.clear();
    if (customTemplate == kDefaultPeerInfoTemplate) {
        // The line step is a fifth of the section height less 40, with a minimum. In the first
        // arrangement H = 441 gives 107 * 0.2, cut to 21, while H = 240 would give 8 and is raised
        // to 16.
        const int step = infoAndSend ? std::max(16, Trunc((H / 3 - 40) * 0.2)) : std::max(13, Trunc((H / 4 - 40) * 0.2));
        RECT line{x0, Y + 20, x0 + P, Y + 40};
        // Starts with no height and grows with each line drawn, so the tooltip area covers only
        // visible text.
        m_rcPeerInfo = RECT{line.left, line.top, line.right, line.top};
        const std::vector<std::string> lines = BuiltInPeerInfoLines(peer, pictureBeside);
        for (const std::string& text : lines) {
            if (line.bottom <= limit) {
                DrawLine(dc, line, text);
                m_rcPeerInfo.bottom = line.bottom;
            }
            line.top += step;
            line.bottom += step;
            m_strPeerInfoTip += (m_strPeerInfoTip.empty() ? "" : "\r\n") + text;
        }
        return;
    }
    const std::string text = FillPeerTemplate(customTemplate);
    m_rcPeerInfo = infoAndSend ? RECT{M + 3, Y + 20, M + P + 3, limit} : RECT{x0, Y + 20, x0 + P, limit};
    // The two-character line end is replaced first; the other way round, a stray carriage return
    // would stay in each line.
    const std::string marked = ReplaceAll(ReplaceAll(text, "\r\n", "@#$!"), "\n", "@#$!");
    const std::vector<std::string> pieces = SplitString(marked, "@#$!", true, true);
    if (pieces.empty()) return;
    m_strPeerInfoTip = text;
    const int n = static_cast<int>(pieces.size());
    // The lines share the space evenly but never less than 13 pixels each. From 55 to a limit of
    // 162, five lines get 21 each; ten lines get 13, so eight are drawn and two are left to the
    // tooltip.
    const int step = std::max(13, (limit - (Y + 20)) / n);
    for (int i = 0; i < n; ++i) {
        const RECT line{m_rcPeerInfo.left, Y + 20 + i * step, m_rcPeerInfo.right, Y + 20 + (i + 1) * step};
        if (line.bottom <= limit) DrawLine(dc, line, pieces[i]);
    }
}

// Reads m_nSendProgress in three ways: 100 draws nothing, -1 draws the running dots, and other
// values draw a bar of that percentage.
void CChatDlg::PaintSendStrip(QPainter& dc)
{
    if (m_nSendProgress == 100 || IsRectEmpty(m_rcSendStrip)) return;
    const QRect strip = ToQRect(m_rcSendStrip);
    if (m_nSendProgress == -1) {
        PaintDots(dc, strip, s_nSendDots);
        return;
    }
    dc.fillRect(strip, ToQColor(kStripFrame));
    QRect inner = strip.adjusted(1, 1, -1, -1);
    // The width is scaled inside the one-pixel frame: 44 pixels at 50 percent give a bar of 22.
    inner.setWidth(inner.width() * m_nSendProgress / 100);
    dc.fillRect(inner, ToQColor(kStripBar));
}

// Draws the dots from 0 up to and including lastDot, so -1 draws none. The table size limits the
// loop as well.
void CChatDlg::PaintDots(QPainter& dc, const QRect& strip, int lastDot)
{
    dc.setPen(Qt::NoPen);
    for (int i = 0; i <= lastDot && i < static_cast<int>(std::size(kDotColors)); ++i) {
        dc.setBrush(ToQColor(kDotColors[i]));
        // QRect::bottom() is the last row inside the rectangle, so the +1 turns it into the edge
        // from which the 4 pixels are measured.
        dc.drawEllipse(QRect(strip.left() + 1 + 5 * i, strip.bottom() + 1 - 4, 4, 4));
    }
    // The brush is reset, but the pen stays at Qt::NoPen, so code that draws after this must set
    // its own.
    dc.setBrush(Qt::NoBrush);
}

// Switching on only starts the timer. Switching off stops it and repaints the dots' area, which
// paintEvent then leaves clear because the flag is already down. The shared count is not reset.
void CChatDlg::ShowRemoteProgress(BOOL on)
{
    m_bRemoteProgress = on;
    if (on) {
        SetTimer(kRemoteProgressTimer, kRemoteProgressPeriod);
        return;
    }
    KillTimer(kRemoteProgressTimer);
    if (GetSafeHwnd() != nullptr) update(ClientToWindow(*this, ToQRect(m_rcRemoteDots)));
}

void CChatDlg::DrawRemoteProgress()
{
    // A window that is not visible does not advance the shared count.
    if (!m_bRemoteProgress || GetSafeHwnd() == nullptr || !isVisible()) return;
    // One more dot each second, counted for all windows together: one to nine, then a cleared row.
    if (++s_nRemoteDots >= 9) s_nRemoteDots = -1;
    update(ClientToWindow(*this, ToQRect(m_rcRemoteDots)));
}

// Takes -1 for a step of the running dots, 100 for the end, and other values as a percentage for
// the bar.
void CChatDlg::DrawSendProgress(int percent)
{
    if (GetSafeHwnd() == nullptr || !isVisible()) return;
    if (percent == -1) {
        // The dots are counted for all windows together: one to nine, then a cleared strip.
        if (++s_nSendDots >= 9) {
            s_nSendDots = -1;
            // The step after the ninth dot is stored as 100, which makes PaintSendStrip draw
            // nothing and so shows the cleared strip.
            percent = 100;
        }
    } else if (percent == 100) {
        // The next run of dots starts from the first one again, in all windows, as they share the
        // counter.
        s_nSendDots = -1;
    }
    m_nSendProgress = percent;
    update(ClientToWindow(*this, ToQRect(m_rcSendStrip)));
}

// paintEvent reads the colours afresh, so a repaint is enough for the window itself, while the
// input splitter and the doodle board have to be handed theirs.
void CChatDlg::OnSkinColorChanged()
{
    if (m_pSettings != nullptr) m_splitterInput.SetColor(m_pSettings->ChatMsgWndFrameClr);
    m_doodle.TakeSkinColours(m_pSettings);
    update();
}

// A left click on the picture title folds or unfolds the peer's picture. Every press is still
// passed on to QWidget.
void CChatDlg::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = WindowToClient(*this, event->position().toPoint());
    if (event->button() == Qt::LeftButton && Contains(m_rcPictureBand, POINT{point.x(), point.y()})) {
        if (m_bPictureExpanded)
            HidePeerPicture();
        else
            ShowPeerPicture(PeerPicturePath());
        // The flag flips only after the branch above has used its old value; the title is then
        // repainted to turn the arrow.
        m_bPictureExpanded = !m_bPictureExpanded;
        update(ClientToWindow(*this, ToQRect(m_rcPictureBand)));
    }
    QWidget::mousePressEvent(event);
}

// Answers tooltip requests for areas painted on the window, which have no widget of their own. The
// peer data is tested before the send title.
bool CChatDlg::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QPoint at = WindowToClient(*this, help->pos());
        const POINT point{at.x(), at.y()};
        QString tip;
        if (!m_strPeerInfoTip.empty() && Contains(m_rcPeerInfo, point))
            tip = ColouredTip(m_strPeerInfoTip.c_str(), kChatTipColour, 400);
        else if (m_bSidePanelShown && Contains(m_rcSendHint, point))
            tip = ColouredTip(
                "如果您要发送文件，请点目录或文件按钮或把文件拖到下列表框中，再点击下面的 发送(S) 按钮发送文件！",
                kChatTipColour, 400);
        // Outside both areas a tip still on the screen is taken away.
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        // Marks the request as handled, so QWidget does not process it as well.
        return true;
    }
    return QWidget::event(event);
}

// Fills the template for the first peer and gives an empty string when there is none.
std::string CChatDlg::FillPeerTemplate(const std::string& templateText) const
{
    if (m_peers.empty() || m_peers.front() == nullptr) return std::string();
    // An empty set to refer to when there are no settings or the memo entries do not apply;
    // m_pSettings is then not dereferenced.
    static const KeyedTexts kNoMemos;
    // Memo information is the buddy's where its memo entries hold, not a copier's of its identity.
    const bool memos =
        m_pSettings != nullptr && MemoStandingOf(*m_peers.front(), *m_pSettings) != MemoStanding::kClaims;
    return FillPeerPlaceholders(templateText, *m_peers.front(),
                                memos ? m_pSettings->memoUsesInfos : kNoMemos);
}
