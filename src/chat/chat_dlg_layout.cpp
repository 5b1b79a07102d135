// The chat window's layout: every control placed from the client size, the side-panel width and the
// input-area height whenever the window is sized, a splitter moves or the side panel is toggled.
#include "chat/chat_dlg.h"

#include "chat/chat_layout.h"
#include "common/settings.h"
#include "controls/coloured_tip.h"
#include "controls/skinned_caption.h"
#include "controls/win_rect.h"
#include "platform/text_encoding.h"

#include <QResizeEvent>

namespace {

// Turns the client size into geometry for the child controls. RecalcLayout runs on each resize and
// panel toggle: it fits the panel width, places the main column, then either hands over to
// LayoutSidePanel or hides the panel's controls, and last refreshes the tooltips. Controls are
// reached through Control() by numeric id. m_bSidePanelShown, m_nSidePanelWidth and m_nInputHeight
// are the inputs shared with the painting code, so they must be right before a layout starts.
struct TipText {
    UINT id;
    bool onlyWithSidePanel;
    const char* text;
};

// The tooltips of the controls; the Send button's depends on the send key and is added apart.
const TipText kTips[] = {
    {kChatSidePanel, false, "隐藏/显示右侧窗口内容"},
    {kChatCapture, false, "截取屏幕图像。\r\n点击旁边小箭头按钮还可以设置截屏时是否隐藏当前窗口。"},
    {kChatShake, true, "如对方长时间没有回复您的信息,可给对方发送闪屏振动以提醒对方."},
    {kChatSendCancel, true, "取消选中的文件"},
    {kChatReceiveAll, true, "接收此队列中的全部文件"},
    {kChatRejectAll, true, "拒绝接收此队列中的全部文件"},
    {kChatStopTransfer, true, "中断当前正接收的文件"},
    {kChatRecvClose, true,
     "当要接收的文件列表为空时,关闭接收框并清空列表中已接收完的文件(不会删除此文件)\r\n"
     "当要接收的文件列表不为空时,只清空列表中已接收完的文件(不会删除此文件)"},
    {kChatRecvFolder, true, "打开选择的文件(夹)所在目录"},
    {kChatRecvOpen, true, "打开选择的文件(夹)"},
    {kChatReceive, true, "接收选择的文件(夹)"},
    {kChatRecvCancel, true, "取消选择的文件(夹)"},
    {kChatSendPicture, false, "发送图片(支持gif、bmp、jpg格式)"},
    {kChatAddFolder, true, "增加要传送的文件夹(支持文件拖放功能)"},
    {kChatAddFile, true, "增加要传送的文件(支持文件拖放功能)"},
    {kChatMonitor, true, "监视发送文件传输状态"},
    {kChatLogButton, false, "查看聊天记录(可在设置中设置保存或不保存聊天记录和日志文件)"},
    {kChatAllLogs, false, "查看全部聊天记录(可在设置中设置保存或不保存聊天记录和日志文件)"},
    {kChatClose, false, "点击关闭按钮后,如果您正在接收文件,将继续在后台进行接收."},
    {kChatShareFiles, false,
     "您可以下载对方共享的文件(如果您有相应的权限).如果您要共享您的文件，请在设置里面的 文件共享设置 里进行设置。"},
    {kChatPlugin, false, "下载插件或运行插件中的功能"},
};

// Chosen by RebuildTooltips while SendMsgEnter is nonzero; the text below serves for zero and for
// a window without settings.
constexpr const char* kSendTipEnter =
    "发送消息内容、随手涂鸭图片、及右边发送列表框中要发送的文件。\r\n也可按Enter发送消息.\r\n"
    "点击发送按钮旁边小箭头还可以设置\r\n对方打开信息时进行通知、发送后关闭对话框、关闭对话框后清空内容";
constexpr const char* kSendTipCtrlEnter =
    "发送消息内容、随手涂鸭图片、及右边发送列表框中要发送的文件。\r\n也可按Ctrl+Enter发送消息.\r\n"
    "点击发送按钮旁边小箭头还可以设置\r\n对方打开信息时进行通知、发送后关闭对话框、关闭对话框后清空内容";

// The side panel's file controls: the receive sections first, then the send section.
const UINT kReceiveSection[] = {kChatStopTransfer, kChatReceiveAll, kChatRejectAll, kChatReceive, kChatRecvCancel,
                                kChatRecvFolder, kChatRecvOpen, kChatRecvClose, kChatProgress, kChatRecvList,
                                kChatReceivedList};
// Each id here and in kReceiveSection needs a direct child widget, because the layout calls show,
// hide and setVisible on the result of Control() without a null check.
const UINT kSendSection[] = {kChatSendList, kChatMonitor, kChatAddFolder, kChatAddFile, kChatSendCancel};

// The chat window's tips are blue and wrap at 400 pixels.
QString TipOf(const char* text)
{
    return ColouredTip(text, kChatTipColour, 400);
}

}  // namespace

// Returns the widget for a layout id, or nullptr when no direct child carries it. The const_casts
// let a const method hand out widgets that the layout then moves.
QWidget* CChatDlg::Control(UINT id) const
{
    // The two splitters are matched by their place ids before the search by name.
    if (id == kInputSplitterPlace) return const_cast<CSplitterBar*>(&m_splitterInput);
    if (id == kSideSplitterPlace) return const_cast<CSplitterBar*>(&m_splitterSide);
    // A control is found by its object name, which must be its id in decimal digits; a child
    // nested in another widget is not found.
    return findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

void CChatDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    RecalcLayout(TRUE);
}

// The BOOL argument is unnamed and has no effect: a call always does the whole layout.
void CChatDlg::RecalcLayout(BOOL)
{
    if (GetSafeHwnd() == nullptr) return;
    const QRect client = ClientRectOf(*this);
    const int W = client.width();
    const int H = client.height();
    // A hidden panel's width is left alone, so it is still there to be fitted when the panel comes
    // back.
    if (m_bSidePanelShown) m_nSidePanelWidth = FitSidePanelWidth(W, m_nSidePanelWidth);
    // P is 0 for a hidden panel, so the main column gets the full width. For example, W = 517 with
    // a fitted panel of 168 gives M = 349.
    const int P = m_bSidePanelShown ? m_nSidePanelWidth : 0;
    const int M = W - P;
    // The main column skips ids that have no widget. This loop must run before the doodle board is
    // placed, since the board takes its rectangle from m_editInput.geometry().
    for (const ControlPlacement& place : MainColumnPlacements(W, H, P, m_nInputHeight))
        if (QWidget* control = Control(place.id)) control->setGeometry(ClientToWindow(*this, ToQRect(place.rect)));
    m_editInput.setVisible(!m_bDoodleMode);
    // The board takes the input box's place; its buttons need 20 pixels beside the tool row.
    m_doodle.Place(m_bDoodleMode, m_editInput.geometry(), client.left() + M - 171, m_nInputHeight - 35 >= 20);
    PlaceSideWebPage();

    if (m_bSidePanelShown) {
        m_splitterSide.show();
        // Only the send section is shown here; whether the receive section appears depends on
        // m_bFilesListed and is decided in LayoutSidePanel.
        for (UINT id : kSendSection) Control(id)->show();
        LayoutSidePanel();
    } else {
        for (UINT id : kReceiveSection) Control(id)->hide();
        for (UINT id : kSendSection) Control(id)->hide();
        m_splitterSide.hide();
        m_linkSide.hide();
    }
    // Rows 38 to 55 are those of the title text in paintEvent (35 + 3 to 35 + 20), so both places
    // must change together.
    UpdateTitleLink(RECT{21, 38, M - 2, 55});
    // Tips depend on whether the panel is shown and on the send key, so each layout sets them
    // again.
    RebuildTooltips();
    update();
}

void CChatDlg::LayoutSidePanel()
{
    if (GetSafeHwnd() == nullptr) return;
    const QRect client = ClientRectOf(*this);
    const int W = client.width();
    const int H = client.height();
    // Fitted here as well, so the method does not rely on RecalcLayout having run just before.
    m_nSidePanelWidth = FitSidePanelWidth(W, m_nSidePanelWidth);
    const CSettings* settings = m_pSettings;
    const BOOL noInfoWithFiles = settings != nullptr && settings->NoShowInfoHaveFile != 0;
    const SidePanelFrame frame =
        MakeSidePanelFrame(W, H, m_nSidePanelWidth, m_bFilesListed, !m_strSideLinkText.empty());
    const SidePanelLayout layout = ChooseSidePanelLayout(m_bFilesListed, noInfoWithFiles);
    for (UINT id : kReceiveSection) Control(id)->setVisible(m_bFilesListed && id != kChatProgress);
    if (!m_bFilesListed) m_progress.hide();
    for (const ControlPlacement& place : SidePanelPlacements(layout, frame))
        Control(place.id)->setGeometry(ClientToWindow(*this, ToQRect(place.rect)));

    // The link row needs a text and an empty file list. paintEvent takes m_nSideLinkHeight off the
    // panel's height under the same two conditions, so they must stay alike.
    const bool linkRow = m_bSidePanelShown && !m_bFilesListed && !m_strSideLinkText.empty();
    if (linkRow) {
        m_linkSide.m_strTitle = m_strSideLinkText;
        m_linkSide.setText(GbkToQString(m_strSideLinkText));
        m_linkSide.m_nLinkNo = static_cast<int>(m_dwSideLinkId);
        m_linkSide.SetURL(m_strSideLinkUrl);
        m_linkSide.setGeometry(ClientToWindow(*this, ToQRect(SideLinkPlace(frame))));
        m_linkSide.SetUnderline(TRUE);
    }
    m_linkSide.setVisible(linkRow);
    // Section titles and peer data are painted on the window itself, so the panel's whole height
    // is repainted after its controls move.
    update(ClientToWindow(*this, QRect(frame.left, 0, frame.right - frame.left, H)));
    // The picture follows the new layout only if it is expanded and the first peer has one. The
    // files-only layout hides it without clearing m_bPictureExpanded here.
    if (m_bPictureExpanded && !m_peers.empty() && m_peers.front() != nullptr &&
        m_peers.front()->personalPictureLength != 0) {
        m_rcPicture = PeerPictureRect(layout, frame);
        if (layout == SidePanelLayout::kFilesOnly)
            HidePeerPicture();
        else
            ShowPeerPicture(PeerPicturePath());
    }
}

// Hiding narrows the window by the panel's width and remembers the full width; showing restores
// it. A 517-pixel window with a 168-pixel panel shrinks to 349 and later returns to 517.
void CChatDlg::OnToggleSidePanel()
{
    const QRect frame = geometry();
    if (m_bSidePanelShown) {
        // The flag changes before resize(), because the resize event can run RecalcLayout at once
        // and that reads it.
        m_bSidePanelShown = FALSE;
        m_nSavedWindowWidth = frame.width();
        resize(frame.width() - m_nSidePanelWidth, frame.height());
        if (m_bPictureExpanded) HidePeerPicture();
    } else {
        m_bSidePanelShown = TRUE;
        // A remembered width below 500 is replaced: 480 becomes 517, while 500 is kept.
        if (m_nSavedWindowWidth < 500) m_nSavedWindowWidth = 517;
        resize(m_nSavedWindowWidth, frame.height());
    }
    // OnInitDialog reads this value for the next window when SaveShowRightStatus is set.
    if (m_pSettings != nullptr) m_pSettings->ShowChatRightWnd = m_bSidePanelShown;
    // resize() sends no immediate event if the size is unchanged or the window is hidden, so the
    // layout is also run directly.
    RecalcLayout(TRUE);
}

void CChatDlg::RebuildTooltips()
{
    for (const TipText& tip : kTips) {
        const bool shown = !tip.onlyWithSidePanel || m_bSidePanelShown;
        // An empty string removes a tip set earlier, while the panel was still shown.
        Control(tip.id)->setToolTip(shown ? TipOf(tip.text) : QString());
    }
    const bool enterSends = m_pSettings != nullptr && m_pSettings->SendMsgEnter != 0;
    m_btnSend.setToolTip(TipOf(enterSends ? kSendTipEnter : kSendTipCtrlEnter));
}
