// The group chat window's object: its controls, its command route, the engine links, activation,
// keys, links in the view, the splitters and closing.
#include "groups/group_chat_dlg.h"

#include "chat/chat_font_qt.h"
#include "chat/chat_window_core.h"
#include "chat/own_name.h"
#include "chat/view_links.h"
#include "common/settings.h"
#include "controls/coloured_tip.h"
#include "controls/plugin_menus.h"
#include "controls/skinned_caption.h"
#include "controls/win_rect.h"
#include "groups/group_chat_links.h"
#include "net/msg_manager.h"
#include "platform/text_encoding.h"
#include "platform/window_messages.h"

#include <QCloseEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>

#include <ctime>

namespace {

// The window cannot be made smaller than this.
constexpr int kMinWidth = 400;
constexpr int kMinHeight = 260;

}  // namespace

// Only the controls are made here; the rest of the setup waits for WM_CREATE. The engine pointers
// stay null until Attach, which is why later methods test m_pSettings.
CGroupChatDlg::CGroupChatDlg(QWidget* parent)
    : QWidget(parent), m_windowFont(QFontOfChatFont(DefaultChatFont()))
{
    setWindowTitle(GbkToQString("群"));
    setMinimumSize(kMinWidth, kMinHeight);
    CreateControls();
}

CGroupChatDlg::~CGroupChatDlg()
{
    // The view's viewport sends events while the view member is torn down; the filter must not see them.
    m_viewMsg.viewport()->removeEventFilter(this);
    // Leaves the window list while the object is still whole, so a walk of the list cannot meet a
    // half-destroyed window.
    CNodeList::Unlink(this);
    // After OnCloseButton has ended in deleteLater, this is the second DestroyWindow on the same
    // object.
    DestroyWindow();
}

void CGroupChatDlg::CreateControls()
{
    CreateCommandButtons(*this, *this, {
        {&m_btnSend, kChatSend, "发送(&S)"},
        {&m_btnSendOptions, kChatSendOptions, "↓"},
        {&m_btnClose, kChatClose, "关闭(&C)"},
        {&m_btnChatLog, kChatLogButton, "聊天记录"},
        {&m_btnAllLogs, kChatAllLogs, "全部记录"},
        {&m_btnPlugin, kGroupPlugin, "插件"},
        {&m_btnFaces, kChatFaces, "表情"},
        {&m_btnFont, kChatFont, "字体"},
        {&m_btnCapture, kChatCapture, "截图"},
        {&m_btnCaptureOptions, kChatCaptureOptions, "↓"},
        {&m_btnSendPicture, kChatSendPicture, "发送图片"},
        {&m_btnDoodleMode, kChatDoodleMode, "随手涂鸦"},
        {&m_btnModifyData, kGroupModifyData, "修改群资料"},
        {&m_btnManageMembers, kGroupManageMembers, "管理成员"},
        {&m_btnRefreshMembers, kGroupRefreshMembers, "刷新成员"},
    });
    const std::pair<QWidget*, UINT> others[] = {
        {&m_viewMsg, kChatMessageView}, {&m_editInput, kChatInput}, {&m_treeMembers, kGroupMemberTree},
        {&m_webStrip, kGroupWebStrip}};
    for (const auto& [widget, id] : others) {
        widget->setParent(this);
        // The decimal id as object name is what Control searches for; a control without it would
        // not be found.
        widget->setObjectName(QString::number(id));
        widget->show();
    }
    m_webStrip.hide();  // until a page loads
    m_treeMembers.setHeaderHidden(true);
    m_treeMembers.setRootIsDecorated(false);
    m_treeMembers.setIconSize(QSize(16, 16));
    QObject::connect(&m_treeMembers, &QTreeWidget::itemDoubleClicked, this,
                     [this](QTreeWidgetItem* item) { OnMemberDblClk(item); });
    m_splitterInput.setParent(this);
    m_splitterSide.setParent(this);
    m_splitterInput.show();
    m_splitterSide.show();
    // The filter sits on the viewport because a Qt scroll area receives its mouse events there,
    // not on the outer widget.
    m_viewMsg.viewport()->installEventFilter(this);
}

QWidget* CGroupChatDlg::Control(UINT id) const
{
    // The splitters get no object name in CreateControls, so they are answered by their place ids
    // before the search.
    if (id == kInputSplitterPlace) return const_cast<CSplitterBar*>(&m_splitterInput);
    if (id == kSideSplitterPlace) return const_cast<CSplitterBar*>(&m_splitterSide);
    // Gives null when no direct child bears the id.
    return findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

LRESULT CGroupChatDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        case WM_CREATE:
            OnInitDialog();
            return 0;
        case WM_COMMAND:
            // The low word holds the command id: 0x00010400 gives 0x0400, which is 1024, the send
            // button. The result is 0 for a handled command and 1 for an unknown one.
            return OnCommand(static_cast<UINT>(wParam & 0xFFFF)) ? 0 : 1;
        case WM_TIMER:
            OnTimer(static_cast<UINT_PTR>(wParam));
            return 0;
        case WM_SPLITTER_MOVE:
            OnSplitterMoved(reinterpret_cast<const POINT*>(wParam), lParam != 0);
            return 1;
        case WM_DOODLE_TOOL:
            m_doodle.OnToolChanged(static_cast<int>(wParam));
            return 0;
        case WM_DOODLE_SHRUNK:
            // A COLORREF keeps red in its lowest byte, so 0x0000FF is red.
            AddNoticeLine("粘贴的图片尺寸大于随手涂鸦画板大小,图片已自动缩放.您可调节随手涂鸦画板大小后重试.", 0x0000FF);
            return 0;
        default:
            return MessageWindow::WindowProc(message, wParam, lParam);
    }
}

BOOL CGroupChatDlg::OnCommand(UINT id)
{
    switch (id) {
        case kChatSend:
            OnSend();
            return TRUE;
        case kChatClose:
            OnCloseButton();
            return TRUE;
        case kChatSendPicture:
            OnSendPicture();
            return TRUE;
        case kGroupModifyData:
            OnModifyGroupInfo();
            return TRUE;
        case kGroupManageMembers:
            OnManageMembers();
            return TRUE;
        case kGroupRefreshMembers:
            OnRefreshMembers();
            return TRUE;
        case kChatFaces:
            OnFace();
            return TRUE;
        case kChatFont:
            // In doodle mode the font button serves the board's text, and the input box's font
            // stays as it is.
            if (m_bDoodleMode) {
                m_doodle.Board().ChooseTextFont();
                return TRUE;
            }
            ChooseInputFont(*this, m_editInput, m_pSettings, m_pSettings ? m_pSettings->chatFont : m_chatFont,
                            m_chatFont);
            return TRUE;
        // The handlers are asked in turn and the first TRUE ends the chain, so their order decides
        // who gets an id that two of them know. The plug-in menu's callback enters OnCommand again
        // with the chosen id.
        default:
            // The room's plug-in items carry no selection, as the main window's do.
            return OnSendOptionCommand(id) || OnComposeCommand(id) || OnChatLogCommand(id) || OnDoodleCommand(id) ||
                   m_pluginMenu.OnCommand(id, m_pSettings, [this](UINT chosen) { OnCommand(chosen); }) ||
                   RunPluginMenuCommand(id, {TK_MenuGroupQuickReply, TK_MenuGroupSendOptions, TK_MenuGroupPlugins});
    }
}

void CGroupChatDlg::OnTimer(UINT_PTR id)
{
    if (id == kSideNoticeTimer) OnWebTimer();
    if (id == kGroupRefreshLockTimer) {
        // The flag is set before UpdateAdminButtons so that the refresh button comes back in the
        // same pass. Killing the timer makes the rest period a single one.
        m_bRefreshAllowed = TRUE;
        UpdateAdminButtons();
        KillTimer(kGroupRefreshLockTimer);
    }
}

void CGroupChatDlg::Attach(const ChatEngineContext& engine)
{
    m_pMsgManager = engine.manager;
    m_pBuddyList = engine.hosts;
    m_pSettings = engine.settings;
    m_pMessageHook = engine.hook;
    m_pFileShareManager = engine.shares;
    // Each Attach with a manager draws a fresh number; without one the previous number stays.
    if (m_pMsgManager != nullptr) m_dwLastPacketNo = m_pMsgManager->NextPacketNumber();
}

BOOL CGroupChatDlg::IsInitialized() const
{
    // Looks at the file-share manager alone, so TRUE does not promise that the settings or the
    // message manager are set.
    return m_pFileShareManager != nullptr ? TRUE : FALSE;
}

void CGroupChatDlg::SetRecvPacket(const MsgPacket* packet)
{
    // The time is this machine's clock at arrival, not one taken from the packet.
    m_recvTime = static_cast<std::int64_t>(std::time(nullptr));
    // The packet is copied, so the caller's may go before ShowRecvMessage runs. Null stores an
    // empty packet, yet still marks one as received.
    m_recvPacket = packet != nullptr ? *packet : MsgPacket{};
    m_bReceived = TRUE;
}

BOOL CGroupChatDlg::IsWindowVisible() const
{
    return isVisible() ? TRUE : FALSE;
}

void CGroupChatDlg::SetGroupRecord(const GroupRecord& record)
{
    m_group = record;
    // The buttons depend on whether the room is held, so they follow each new record; the repaint
    // then shows its texts.
    UpdateAdminButtons();
    update();
}

void CGroupChatDlg::SetTitle(const std::string& title)
{
    setWindowTitle(GbkToQString(title));
}

std::vector<GroupMember> CGroupChatDlg::GroupMembers() const
{
    // The caller gets a copy, so members added or removed later do not disturb its loop.
    return m_groupMembers;
}

void CGroupChatDlg::ShowAndActivate(int force)
{
    // A hidden window that comes up tells it from showEvent; one already up only when brought forward.
    const bool broughtForward = force != 0 && isVisible();
    // Visibility was read before this call because the call may show the window. Read afterwards,
    // a window just shown would be reported twice, here and from showEvent.
    BringChatWindowForward(*this, m_viewMsg, m_editInput, force);
    if (broughtForward) TellRoomSeen();
}

void CGroupChatDlg::TellRoomSeen()
{
    const GroupChatLinks& links = GetGroupChatLinks();
    // The link is optional; while it is unset, nobody is told.
    if (links.roomSeen) links.roomSeen(this);
}

BOOL CGroupChatDlg::ReplacePicturePlaceholder(DWORD picId, const QImage& bitmap)
{
    return m_viewMsg.ReplacePicture(picId, bitmap);
}

void CGroupChatDlg::ReplacePicturePlaceholderFile(const std::string& path, DWORD picId)
{
    m_viewMsg.ReplacePictureWithFile(path, picId);
}

void CGroupChatDlg::ShowPictureLost(DWORD picId)
{
    m_viewMsg.ShowPictureLost(picId);
}

void CGroupChatDlg::OnCloseButton()
{
    const GroupChatLinks& links = GetGroupChatLinks();
    if (links.isPending && links.isPending(this)) {
        // The unread queue still points at the window: it is only hidden and keeps its content.
        hide();
        return;
    }
    hide();
    DestroyWindow();
    // releaseWindow takes over the freeing, so nothing here may touch the object after it. Without
    // that link deleteLater waits for the event loop, since this method can be running inside the
    // window's own closeEvent.
    if (links.releaseWindow)
        links.releaseWindow(this);
    else
        deleteLater();
}

void CGroupChatDlg::OnSkinColorChanged()
{
    if (m_pSettings != nullptr) {
        m_splitterInput.SetColor(m_pSettings->ChatMsgWndFrameClr);
        m_splitterSide.SetColor(m_pSettings->ChatBkColor1);
    }
    // Runs without settings too, so the doodle area must accept a null pointer, while the
    // splitters keep their colours.
    m_doodle.TakeSkinColours(m_pSettings);
    update();
}

void CGroupChatDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // TRUE also arranges the doodle options; a splitter drag passes FALSE.
    RecalcLayout(TRUE);
}

void CGroupChatDlg::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    UpdateAdminButtons();
    m_editInput.setFocus();
    // Covers a window that was hidden; ShowAndActivate reports one that was already up.
    TellRoomSeen();
}

void CGroupChatDlg::closeEvent(QCloseEvent* event)
{
    // The window's frame closes it as its close button does; the object decides what goes.
    event->ignore();
    OnCloseButton();
}

void CGroupChatDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Escape is consumed even when the setting is off or no settings are attached, so it never
        // reaches the base class.
        if (m_pSettings != nullptr && m_pSettings->EscCloseDlg != 0) OnCloseButton();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool CGroupChatDlg::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    // The areas are compared in client coordinates, so the widget position is converted first.
    const QPoint point = WindowToClient(*this, help->pos());
    const POINT at{point.x(), point.y()};
    std::string tip;
    if (Contains(m_rcTitle, at)) tip = RecordText(m_group.introduction);
    // Tested second, so the notice wins where both areas contain the point.
    if (Contains(m_rcNotice, at)) tip = RecordText(m_group.notice);
    if (tip.empty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), ColouredTip(tip.c_str(), kChatTipColour, 400), this);
    return true;
}

bool CGroupChatDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true keeps an event that followed a link from reaching the view as well.
    if (watched == m_viewMsg.viewport() && FollowViewLink(m_viewMsg, event)) return true;
    return QWidget::eventFilter(watched, event);
}

void CGroupChatDlg::OnSplitterMoved(const POINT* point, BOOL horizontal)
{
    if (point == nullptr) return;
    // The point (-1, -1) is no position but a request for a full new layout.
    if (point->x == -1 && point->y == -1) {
        RecalcLayout(TRUE);
        return;
    }
    // The point arrives in screen coordinates and goes through widget to client coordinates, to
    // match the client size passed below.
    const QPoint local = WindowToClient(*this, mapFromGlobal(QPoint(point->x, point->y)));
    const QSize client = ClientRectOf(*this).size();
    // The new member width or input height is written straight into the two members; the layout
    // runs again only when the call reports a change.
    if (MoveGroupChatSplitter(horizontal, POINT{local.x(), local.y()}, client.width(), client.height(), &m_nMemberWidth,
                              &m_nInputHeight))
        RecalcLayout(FALSE);
}

const char* CGroupChatDlg::GetOwnDisplayName()
{
    // Built anew at each call, so a changed name or absence text shows at once. The returned
    // pointer lies in m_ownName and holds only until the next call.
    m_ownName = FormatOwnDisplayName(m_pSettings, m_pMsgManager);
    return m_ownName.c_str();
}
