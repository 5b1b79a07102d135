// What the chat window does once per creation of its window: fonts and colours from the settings,
// the message view and the input box set up, the first layout and the first place on the screen.
#include "chat/chat_dlg.h"

#include "chat/chat_button_images.h"
#include "chat/chat_font_qt.h"
#include "chat/chat_layout.h"
#include "chat/chat_core_defaults.h"
#include "chat/chat_window_core.h"
#include "chat/own_name.h"
#include "chat/window_cascade.h"
#include "common/settings.h"
#include "common/settings_keys.h"
#include "common/string_helpers.h"
#include "controls/app_settings.h"
#include "controls/artwork.h"
#include "controls/skinned_caption.h"
#include "controls/ui_fonts.h"
#include "desktop/window_opacity.h"
#include "desktop/work_area.h"
#include "net/msg_manager.h"
#include "platform/text_encoding.h"


#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

constexpr int kTemplateWidth = 517;       // dialog 141 in pixels
constexpr int kTemplateHeight = 477;
constexpr int kMinChatHeight = 260;
constexpr int kMaxChatHeight = 600;
constexpr int kNarrowWindowWidth = 349;  // without the side panel
constexpr int kDefaultStoredHeight = 477;

const char* const kFileListColumns[] = {"名称", "类型", "大小", "保存路径名", "接收到的时间"};
const int kFileListWidths[] = {115, 45, 70, 300, 100};
const char* const kSendListColumns[] = {"名称", "类型", "大小", "路径"};

void SetUpFileList(CSkinListCtrl& list, bool sendList)
{
    DWORD style = LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_ONECLICKACTIVATE | LVS_EX_UNDERLINEHOT;
    if (sendList) style |= LVS_EX_CHECKBOXES;
    list.SetExtendedStyle(style);
    const int columns = sendList ? 4 : 5;
    list.setColumnCount(columns);
    QStringList headings;
    for (int i = 0; i < columns; ++i) {
        headings << GbkToQString(sendList ? kSendListColumns[i] : kFileListColumns[i]);
        list.setColumnWidth(i, sendList ? 38 : kFileListWidths[i]);
    }
    list.setHorizontalHeaderLabels(headings);
    // The empty send list's narrow columns take their headings' widths, as its refill does.
    if (sendList) list.resizeColumnsToContents();
}

}  // namespace

BOOL CChatDlg::OnInitDialog()
{
    // The opener may create the window before it attaches it: the application's settings are the
    // ones it would attach.
    if (m_pSettings == nullptr) m_pSettings = EditAppSettings();
    CSettings* settings = m_pSettings;
    setFont(m_windowFont);
    if (settings != nullptr) m_chatFont = settings->chatFont;
    m_pictureCtrl.SetBorderColor(0xFFFFFF);

    SetUpMessageBoxes(m_viewMsg, m_editInput, settings, m_chatFont, m_windowFont);
    ConnectMessageFlow();
    CreateDoodleArea();

    m_splitterInput.SetColor(settings != nullptr ? settings->ChatMsgWndFrameClr : kSkinFirstColor);
    m_splitterInput.SetHorizontal(TRUE);
    m_nInputHeight = kStartInputHeight;
    m_splitterSide.SetColor(settings != nullptr ? settings->ChatBkColor1 : kSkinFirstColor);
    m_splitterSide.SetHorizontal(FALSE);
    m_nSidePanelWidth = kStartPanelWidth;
    m_doodle.TakeSkinColours(settings);

    // The tool buttons with their pictures of the skin's small list (the doodle button has its own).
    const std::pair<CHoverButton*, int> toolButtons[] = {
        {&m_btnRemoteAssist, 8}, {&m_btnRequestControl, 15}, {&m_btnVoice, 1},     {&m_btnShareFiles, 20},
        {&m_btnFont, 3},         {&m_btnFaces, 2},           {&m_btnCapture, 4},   {&m_btnSendPicture, 19},
        {&m_btnDoodleMode, -1},  {&m_btnSidePanel, 18},
    };
    for (const auto& [button, image] : toolButtons) {
        button->setFont(m_windowFont);
        if (image >= 0) GiveSkinImage(*button, image);
        const COLORREF face = settings != nullptr ? settings->ChatBkColor1 : kSkinSecondColor;
        for (BYTE index : {BYTE{0}, BYTE{2}, BYTE{4}}) button->SetColor(index, face, FALSE);
    }
    m_btnDoodleMode.SetBitmapsFromResource(kDoodleButtonBitmap, 0x000000);
    m_btnRequestControl.setEnabled(false);
    setWindowIcon(LoadIconResourceSizes(128));
    AddOwnCaption(*this, [this] { return m_pSettings; });

    SetUpFileList(m_listRecv, false);
    SetUpFileList(m_listReceived, false);
    SetUpFileList(m_listSend, true);

    for (CGradientButton* button : {&m_btnStopTransfer, &m_btnReceiveAll, &m_btnRejectAll, &m_btnRecvCancel,
                                    &m_btnReceive})
        button->setEnabled(false);
    for (CGradientButton* button : {&m_btnRecvOpen, &m_btnRecvFolder, &m_btnRecvClose}) button->setEnabled(true);
    m_progress.hide();
    m_progress.m_nMin = 0;
    m_progress.m_nMax = 100;
    m_progress.SetPos(0, QString());
    m_linkSide.hide();
    // The title line has a 12-pixel row above the message view: the small GUI font fits it.
    m_linkTitle.setFont(StockFont(DEFAULT_GUI_FONT));

    CSideNoticePage::StartTimer(*this, settings);
    if (settings != nullptr && settings->ChatOpacity != 0)
        m_nAlpha = OpacityPercentToAlpha(settings->ChatOpacity);
    if (m_nAlpha != 255) SetOpacity(m_nAlpha);
    std::srand(static_cast<unsigned>(std::time(nullptr)));

    // Initial placement: centred in the work area, then somewhat left and down, so that windows
    // opened one after another do not cover each other exactly.
    if (settings != nullptr && settings->SaveShowRightStatus != 0)
        m_bSidePanelShown = settings->ShowChatRightWnd != 0 ? TRUE : FALSE;
    const int dx = 60 + std::rand() % 20;
    const int dy = std::rand() % 50;
    int height = kTemplateHeight;
    if (settings != nullptr && settings->SaveChatDlgHeight != 0) {
        if (settings->ChatDlgHeight < kMinChatHeight || settings->ChatDlgHeight > kMaxChatHeight)
            settings->ChatDlgHeight = kDefaultStoredHeight;
        height = settings->ChatDlgHeight;
    }
    int width = kTemplateWidth;
    if (!m_bSidePanelShown) {
        width = kNarrowWindowWidth;
        m_nSavedWindowWidth = kTemplateWidth;
    }
    const QRect area = PrimaryWorkArea();
    const RECT work{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
    const WindowPlace place = InitialChatWindowPlace(work, width, height, dx, dy);
    // The frame the window manager adds comes on top of the client size; keep the whole frame inside.
    resize(place.width, place.height);
    ChatWindowCascade().Place(*this, work, place.width, place.height, POINT{place.x, place.y});
    RecalcLayout(TRUE);
    CreateFilePanel();  // file panel
    return TRUE;
}

const char* CChatDlg::FormatOwnName()
{
    static std::string ownName;
    ownName = FormatOwnDisplayName(m_pSettings, m_pMsgManager);
    return ownName.c_str();
}

void CChatDlg::SetOpacity(int alpha)
{
    m_nAlpha = alpha < 0 || alpha > 255 ? 255 : alpha;
    SetWindowOpacity(this, m_nAlpha);
}
