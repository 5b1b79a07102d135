// The multi-person window paints its background in the skin colours read at every paint: the frame
// around the input box, and the side panel's three sections with the user's own data and the counts
// of listed buddies, chosen recipients and checked files.
#include "chat/multi_chat_dlg.h"

#include "chat/chat_file_panel.h"
#include "common/ip_address_text.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "controls/color_math.h"
#include "controls/gradient_fill.h"
#include "controls/ui_fonts.h"
#include "controls/skinned_caption.h"
#include "controls/win_rect.h"
#include "net/msg_manager.h"
#include "platform/text_encoding.h"

#include <QPaintEvent>
#include <QPainter>

#include <arpa/inet.h>

namespace {

// Height of a title band and of a text line; MultiChatCountLine uses the same 20 pixels.
constexpr int kBandHeight = 20;

// The text arrives as GBK bytes and becomes Unicode only here, at the moment of drawing.
void DrawTextLine(QPainter& dc, const QRect& rect, const std::string& text)
{
    dc.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, GbkToQString(text));
}

}  // namespace

// Works in thirds of the client height: each section gets a gradient title band, then its lines of
// text. The frames and dividing lines come last, or the bands would cover some of them.
void CMultiChatDlg::paintEvent(QPaintEvent*)
{
    const CSettings* settings = m_pSettings;
    if (settings == nullptr) return;
    QPainter dc(this);
    // Drawn in the client area's coordinates, beside an own caption's frame.
    const QRect client = ClientRectOf(*this);
    dc.translate(client.topLeft());
    const int P = m_nSidePanelWidth;
    const int M = client.width() - P;
    const int B = client.height();
    // Cut to a whole pixel just as in MultiChatCountLine, whose rectangles InvalidateCountArea
    // repaints; a different rounding here would leave parts of an old number standing.
    const int t = static_cast<int>(B / 3.0);
    dc.fillRect(QRect(QPoint(), client.size()), ToQColor(settings->ChatBkColor1));
    dc.setFont(StockFont(DEFAULT_GUI_FONT));
    dc.setPen(ToQColor(settings->ChatFontColor));

    const std::pair<int, const char*> bands[] = {
        {0, "自己资料"}, {t, "发送资料(按Ctrl键进行多选)"}, {2 * t, "发送文件"}};
    for (const auto& [top, title] : bands) {
        const QRect band(M + 3, top, P - 5, kBandHeight);
        GradientFillRect(dc, band, GRADIENT_VERTICAL, settings->ChatBkColor1, settings->ChatBkColor2);
        DrawTextLine(dc, band.translated(5, 0), title);
    }

    if (m_pMsgManager != nullptr) {
        // With B = 500 the step is 29 and t is 166: the user's own lines start at 20, 49, 78, 107
        // and 136, the counts at 186, 215 and 244.
        const int step = MultiChatLineStep(B);
        const LocalIdentity self = m_pMsgManager->Identity();
        const std::string own[] = {
            std::string("用户名:") + FormatOwnName(),
            "主  机:" + self.hostName,
            "登录名:" + self.userName,
            "组  名:" + std::string(FixedFieldText(settings->GROUPNAMESTR_STR)),
            "IP地址:" + FormatIpAddress(ntohl(self.address)),
        };
        for (int i = 0; i < 5; ++i) DrawTextLine(dc, QRect(M + 3, kBandHeight + i * step, P - 5, kBandHeight), own[i]);
        const int checked = m_filePanel != nullptr ? static_cast<int>(m_filePanel->CheckedSendPaths().size()) : 0;
        // The index is the line number InvalidateCountArea takes: AddUser repaints 0 and
        // RecountChosen 1, so reordering these would refresh the wrong line.
        const std::string counts[] = {"在线人数: " + std::to_string(m_listUsers.rowCount()),
                                      "发送人数: " + std::to_string(m_nChosenCount),
                                      "发送文件: " + std::to_string(checked)};
        for (int line = 0; line < 3; ++line)
            DrawTextLine(dc, QRect(M + 3, t + kBandHeight + line * step, P - 5, kBandHeight), counts[line]);
    }

    dc.setPen(ToQColor(settings->ChatMsgWndFrameClr));
    dc.setBrush(Qt::NoBrush);
    // Reaches two pixels past the input box at the left, right and bottom, so it has to follow the
    // kChatInput place in MultiChatPlacements.
    dc.drawRoundedRect(OutlineRect(RECT{1, B - m_nInputHeight + 2, M - 1, B - 30}), 1.5, 1.5);
    dc.drawRoundedRect(OutlineRect(RECT{M + 2, 1, M + P - 1, B - 5}), 2.5, 2.5);
    for (const int y : {kBandHeight, t + kBandHeight, t, 2 * t - 1, 2 * t + kBandHeight})
        dc.drawLine(M + 2, y, M + P - 2, y);
}
