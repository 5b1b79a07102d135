// The group chat window paints its background in the skin colours read at every paint: the title
// strip with the group icon and introduction, the column header "群栏目", the notice, the member header
// with its count and the frames around the conversation and the member column.
#include "groups/group_chat_dlg.h"

#include "common/settings.h"
#include "controls/app_settings.h"
#include "controls/color_math.h"
#include "controls/gradient_fill.h"
#include "controls/ui_fonts.h"
#include "controls/skinned_caption.h"
#include "controls/win_rect.h"
#include "groups/group_chat_texts.h"
#include "platform/text_encoding.h"

#include <QPaintEvent>
#include <QPainter>

namespace {

// Each paint works out the strips from the client size and the member-column width, stores them in
// the window's rectangles and then draws from back to front: background, gradient bands, texts,
// frames. InvalidateCountArea reuses three of the stored rectangles to ask for the next repaint,
// so they describe what was last painted. Without settings there are no colours, and the paint
// leaves both the window and those rectangles as they were.
constexpr int kGroupImage = 85;

void DrawTextLine(QPainter& dc, const QRect& rect, const std::string& text)
{
    dc.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, GbkToQString(text));
}

}  // namespace

void CGroupChatDlg::paintEvent(QPaintEvent*)
{
    const CSettings* settings = m_pSettings;
    if (settings == nullptr) return;
    QPainter dc(this);
    // Drawn in the client area's coordinates, beside an own caption's frame.
    const QRect client = ClientRectOf(*this);
    dc.translate(client.topLeft());
    const int W = client.width();
    const int H = client.height();
    const int S = m_nMemberWidth;
    // C is the left edge of the member column and Y the top of the input area: a client 560 wide
    // with a column of 160 gives C = 400.
    const int C = W - S;
    const int Y = H - m_nInputHeight;
    const GroupChatStrips strips = GroupChatStripsFor(W, H, S);
    // Taken so that 35 + Q is the top of the member header again: a header at 200 gives Q = 165,
    // and the lines below fall at 55, 220 and 200.
    const int Q = strips.memberHeader.top - 35;
    m_rcTitle = strips.title;
    m_rcTitleCopy = strips.title;
    m_rcMemberCount = strips.memberCount;
    m_rcNotice = strips.notice;

    dc.fillRect(QRect(QPoint(), client.size()), ToQColor(settings->ChatBkColor1));
    for (const RECT& band : {strips.title, strips.columnHeader, strips.memberHeader})
        GradientFillRect(dc, ToQRect(band), GRADIENT_VERTICAL, settings->ChatBkColor1, settings->ChatBkColor2);

    dc.setFont(StockFont(DEFAULT_GUI_FONT));
    dc.setPen(ToQColor(settings->ChatFontColor));
    DrawTextLine(dc, QRect(QPoint(C + 8, 40), QPoint(W + 5, 55)), "群栏目");
    const std::string introduction = RecordText(m_group.introduction);
    // A QRect made from two points includes its right and bottom edges, while a RECT excludes
    // them, hence the two subtractions of 1.
    const QRect introRect(QPoint(21, strips.title.top), QPoint(strips.title.right - 1, strips.title.bottom - 1));
    DrawTextLine(dc, introRect, introduction);
    if (const ImageList* small = AppHeadImages(FALSE); small != nullptr && small->size() > kGroupImage)
        dc.drawPixmap(QRect(4, 38, 16, 16), small->at(kGroupImage));
    const RECT& count = strips.memberHeader;
    // The first number is the rows now in the tree, the second the count stored by SetMemberCount.
    DrawTextLine(dc, QRect(QPoint(C + 8, count.top), QPoint(W + 5, count.bottom - 1)),
                 GroupMemberCountText(true, m_treeMembers.topLevelItemCount(), m_group.memberCount));
    const QRect noticeRect = ToQRect(strips.notice);
    dc.drawText(noticeRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, GbkToQString(RecordText(m_group.notice)));

    dc.setPen(ToQColor(settings->ChatMsgWndFrameClr));
    // Without a brush the rounded frames stay hollow; a filled one would cover the texts already
    // painted.
    dc.setBrush(Qt::NoBrush);
    dc.drawRoundedRect(QRect(QPoint(2, 37), QPoint(C - 3, H - 31)), 2.5, 2.5);
    dc.drawLine(3, 56, C - 4, 56);
    dc.drawLine(3, Y - 30, C - 4, Y - 30);
    dc.drawRoundedRect(QRect(QPoint(C + 2, 37), QPoint(W - 2, H - 6)), 2.5, 2.5);
    for (const int y : {55, 55 + Q, 35 + Q}) dc.drawLine(C + 2, y, W - 2, y);
}
