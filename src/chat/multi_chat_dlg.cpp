// The multi-person window's object: its controls, its command route, opening and hiding.
#include "chat/multi_chat_dlg.h"

#include "chat/chat_log_access.h"

#include "chat/chat_dlg.h"
#include "chat/chat_file_panel.h"
#include "chat/chat_font_qt.h"
#include "chat/chat_window_core.h"
#include "chat/multi_chat_owner.h"
#include "chat/plugin_user_keys.h"
#include "controls/plugin_menus.h"
#include "chat/tagged_view_insert.h"
#include "common/settings.h"
#include "controls/skinned_caption.h"
#include "net/font_tag.h"
#include "net/buddy_list.h"
#include "platform/text_encoding.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QResizeEvent>

namespace {

// The window cannot be made smaller than this.
constexpr int kMinWidth = 400;
constexpr int kMinHeight = 260;

struct ButtonText {
    QAbstractButton* button;
    UINT id;
    const char* text;
};

}  // namespace

// Only makes the controls and connects the buttons. Fonts, colours, lists and the file panel
// follow in OnInitDialog on WM_CREATE, which reads m_pSettings, so SetLinks has to run between the
// two for the settings to take effect.
CMultiChatDlg::CMultiChatDlg(QWidget* parent)
    : QWidget(parent), m_windowFont(QFontOfChatFont(DefaultChatFont()))
{
    setWindowTitle(GbkToQString("与多人聊天中"));
    setMinimumSize(kMinWidth, kMinHeight);
    m_boldFont = QFont(GbkToQString("宋体"));
    m_boldFont.setPixelSize(12);
    m_boldFont.setBold(true);
    CreateControls();
}

CMultiChatDlg::~CMultiChatDlg()
{
    // The shared picture box pointer may refer to this window's input box. It is cleared while
    // that member still exists, so it is not left dangling; a pointer to some other box is left
    // alone.
    if (MultiChatPictureBox() == &m_editInput) SetMultiChatPictureBox(nullptr);
    // The file panel was built with this window and its file list as arguments, so it goes first,
    // while both are still whole.
    m_filePanel.reset();
    DestroyWindow();
}

void CMultiChatDlg::CreateControls()
{
    const ButtonText buttons[] = {
        {&m_btnPlugin, kMultiPlugin, "插件菜单"},
        {&m_btnSendOptions, kChatSendOptions, "↓"},
        {&m_btnCaptureOptions, kMultiCaptureOptions, "↓"},
        {&m_btnCapture, kMultiCapture, "截图"},
        {&m_btnMonitor, kChatMonitor, "监视"},
        {&m_btnDoodleMode, kMultiDoodleMode, "随手涂鸦"},
        {&m_btnPicture, kMultiPicture, "图片"},
        {&m_btnFont, kMultiFont, "字体"},
        {&m_btnFaces, kMultiFaces, "表情"},
        {&m_btnAddFile, kChatAddFile, "文件"},
        {&m_btnAddFolder, kChatAddFolder, "目录"},
        {&m_btnSendCancel, kChatSendCancel, "取消"},
        {&m_btnClose, kChatClose, "关闭(&C)"},
        {&m_btnSend, kChatSend, "发送(&S)"},
    };
    // The send-file buttons belong to the file panel, which connects them itself.
    const UINT panelButtons[] = {kChatMonitor, kChatAddFile, kChatAddFolder, kChatSendCancel};
    for (const ButtonText& entry : buttons) {
        // The controls are members and also Qt children. Members are destroyed before the QWidget
        // base, and each takes itself off its parent's child list, so the parent does not delete
        // them a second time.
        entry.button->setParent(this);
        entry.button->setObjectName(QString::number(entry.id));
        entry.button->setText(GbkToQString(entry.text));
        entry.button->show();
        // The lambda needs its own copy: entry refers to the local table, which is gone by the
        // time a click arrives.
        const UINT id = entry.id;
        if (std::find(std::begin(panelButtons), std::end(panelButtons), id) != std::end(panelButtons)) continue;
        // A click takes the same road as a menu command: WM_COMMAND reaches WindowProc, which
        // passes the id to OnCommand.
        QObject::connect(entry.button, &QAbstractButton::clicked, this, [this, id] { SendMessage(WM_COMMAND, id, 0); });
    }
    const std::pair<QWidget*, UINT> others[] = {
        {&m_listUsers, kMultiRecipientList}, {&m_listSend, kChatSendList}, {&m_editInput, kChatInput}};
    for (const auto& [widget, id] : others) {
        widget->setParent(this);
        widget->setObjectName(QString::number(id));
        widget->show();
    }
    m_splitterInput.setParent(this);
    m_splitterSide.setParent(this);
    m_splitterInput.show();
    m_splitterSide.show();
}

LRESULT CMultiChatDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        case WM_CREATE:
            OnInitDialog();
            return 0;
        case WM_COMMAND:
            // The id is in the low 16 bits, so command ids must not exceed 65535;
            // kMultiSelectNone, 33149, fits. The result is turned round: 0 for a command that was
            // handled, 1 for one that nobody took.
            return OnCommand(static_cast<UINT>(wParam & 0xFFFF)) ? 0 : 1;
        case WM_SPLITTER_MOVE:
            OnSplitterMoved(reinterpret_cast<const POINT*>(wParam), lParam != 0);
            return 1;
        case WM_DOODLE_TOOL:
            m_doodle.OnToolChanged(static_cast<int>(wParam));
            return 0;
        default:
            return MessageWindow::WindowProc(message, wParam, lParam);
    }
}

// A const at namespace scope is normally local to its file. The extern declaration in the header
// gives this one external linkage, so the header has to be included before it.
const SendOptionSet kMultiChatOptions = {&CSettings::MutiChatCloseWnd, true, false};

// Offers the id to its takers in a fixed order: the cases here, the doodle and capture commands,
// the plug-in button's menu, the plug-in commands and last the send options. The first to accept
// ends the search, so a new id must not collide with one that is claimed earlier.
BOOL CMultiChatDlg::OnCommand(UINT id)
{
    switch (id) {
        case kChatSend:
            OnSend();
            return TRUE;
        case kChatClose:
            close();
            return TRUE;
        case kChatSendOptions:
            ShowSendOptions();
            return TRUE;
        case kMultiPicture:
            OnSendPictureFile();
            return TRUE;
        case kMultiFaces:
            OnFacePicker();
            return TRUE;
        case kMultiFont:
            // The font button serves two targets: in doodle mode it sets the font for text on the
            // drawing board and leaves the input font alone.
            if (m_bDoodleMode) {
                m_doodle.Board().ChooseTextFont();
                return TRUE;
            }
            ChooseInputFont(*this, m_editInput, m_pSettings, m_chatFont, m_chatFont);
            return TRUE;
        case kMultiTransferMonitor:
            if (m_pOwner != nullptr) m_pOwner->ShowTransferMonitor();
            return TRUE;
        case kMultiAllChatLogs:
            // The id counts as handled even when no viewer is set, so it does not go on to the
            // plug-in menus. The same holds for the commands below that need an owner.
            if (const ChatLogAccess& access = GetChatLogAccess(); access.openViewer) access.openViewer();
            return TRUE;
        case kMultiSelectAll:
            m_listUsers.selectAll();
            // Selecting from code raises no cellClicked, the signal that SetUpLists ties to the
            // recount, so the count is refreshed by hand.
            RecountChosen();
            return TRUE;
        case kMultiSelectNone:
            m_listUsers.clearSelection();
            RecountChosen();
            return TRUE;
        case kMultiLargeIcons:
        case kMultiSmallIcons:
            UseLargeIcons(id == kMultiLargeIcons);
            return TRUE;
        case kMultiSearch:
            if (m_pOwner != nullptr) m_pOwner->FindInList(&m_listUsers);
            return TRUE;
        case kMultiRefresh:
            if (m_engine.HasEngine() && m_pOwner != nullptr) m_pOwner->RefreshBuddies();
            return TRUE;
        default:
            if (OnDoodleCommand(id)) return TRUE;
            // The entry picked in the button's menu comes back through OnCommand and is routed
            // like any other command.
            if (m_pluginMenu.OnCommand(id, m_pSettings, [this](UINT chosen) { OnCommand(chosen); })) return TRUE;
            // The plug-in learns the users highlighted in the list, in its order.
            if (RunPluginMenuCommand(id, {TK_MenuMultiChatUsers, TK_MenuMultiSendOptions, TK_MenuMultiPlugins},
                                     [this](std::int32_t) {
                                         const std::vector<BuddyRecord*> users = SelectedRecipients();
                                         return MakePluginUserSelection({users.begin(), users.end()});
                                     }))
                return TRUE;
            break;
    }
    // The send options change what every chat window does; only the close-after-send value is saved.
    if (m_pSettings == nullptr || !SwitchSendOption(*m_pSettings, kMultiChatOptions, id)) return FALSE;
    if (id == kSendOptionEnterSends || id == kSendOptionCtrlEnterSends) RebuildTooltips();
    if (id == kSendOptionCloseAfterSend) SaveMainValues();
    return TRUE;
}

void CMultiChatDlg::SetLinks(MultiChatEngineContext engine, MultiChatOwner* owner)
{
    // The parameter is empty after the move, so everything below has to read m_engine instead.
    m_engine = std::move(engine);
    m_pOwner = owner;
    // The five links come from one context. Without an engine a default context is used, so
    // pointers from an earlier opening are not kept.
    const ChatEngineContext now = m_engine.HasEngine() ? m_engine.chatContext() : ChatEngineContext{};
    m_pHosts = now.hosts;
    m_pMsgManager = now.manager;
    m_pSettings = now.settings;
    m_pMessageHook = now.hook;
    m_pFileShareManager = now.shares;
}

BOOL CMultiChatDlg::Activate(BOOL)
{
    RecalcLayout(TRUE);
    m_editInput.setFocus();
    // showNormal would take a maximised window out of that state, so the two cases are kept apart.
    if (isMaximized())
        showMaximized();
    else
        showNormal();
    raise();
    activateWindow();
    return TRUE;
}

int CMultiChatDlg::QueueSendFiles(const std::vector<DroppedFile>& files)
{
    return AppendUnlistedFiles(m_sendFiles, files);
}

void CMultiChatDlg::TakeForwardedMessage(const std::string& body, const std::vector<std::string>& receivedPaths)
{
    // ReadFontTrailer works on a copy because body is const. The text is appended as that call
    // leaves it, so the trailer has to be read first.
    std::string text = body;
    const ChatFont font = ReadFontTrailer(text, FontTrailerForm::Bare, m_defaultFont);
    AppendTaggedText(m_editInput, nullptr, m_pSettings, font, text, kTagPicturesReceived);
    if (receivedPaths.empty()) return;
    QueueSendFiles(GatherDroppedFiles(receivedPaths));
    AddFilesToList();
}

void CMultiChatDlg::AddFilesToList()
{
    // The panel does not exist before OnInitDialog. Files queued earlier wait in m_sendFiles and
    // appear when OnInitDialog fills the list.
    if (m_filePanel != nullptr) m_filePanel->FillSendFileList();
    InvalidateCountArea(2);
}

void CMultiChatDlg::OnSkinColorChanged()
{
    if (m_pSettings != nullptr) m_splitterInput.SetColor(m_pSettings->ChatMsgWndFrameClr);
    m_doodle.TakeSkinColours(m_pSettings);
    update();
}

void CMultiChatDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    RecalcLayout(TRUE);
}

void CMultiChatDlg::closeEvent(QCloseEvent* event)
{
    // Closing hides the window; the object and its rows stay for the next opening.
    event->accept();
}

void CMultiChatDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Without settings Escape closes the window; with them EscCloseDlg decides. Either way the
        // key stops here and is not passed to QWidget.
        if (m_pSettings == nullptr || m_pSettings->EscCloseDlg != 0) close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CMultiChatDlg::OnSplitterMoved(const POINT* point, BOOL horizontal)
{
    if (point == nullptr) return;
    // The point (-1, -1) is not a position but a request for a full layout, so it must be caught
    // before the coordinates are converted.
    if (point->x == -1 && point->y == -1) {
        RecalcLayout(TRUE);
        return;
    }
    // The point arrives in screen coordinates. It is mapped to the widget and then to the client
    // area, the same area whose width and height are passed on below.
    const QPoint local = WindowToClient(*this, mapFromGlobal(QPoint(point->x, point->y)));
    const QSize client = ClientRectOf(*this).size();
    // The new panel width or input height is written through the two pointers, and the window is
    // laid out again only when the call reports success. FALSE leaves out the placing of the
    // doodle buttons, unlike the full layout above.
    if (MoveMultiChatSplitter(horizontal, POINT{local.x(), local.y()}, client.width(), client.height(), &m_nSidePanelWidth,
                              &m_nInputHeight))
        RecalcLayout(FALSE);
}
