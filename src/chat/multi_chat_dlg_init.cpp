// What the multi-person window does once, when its window is created: fonts and colours from the
// settings, the input box, the two lists, the file panel and the first place on the screen.
#include "chat/multi_chat_dlg.h"

#include "chat/chat_button_images.h"
#include "chat/chat_file_panel.h"
#include "chat/chat_font_qt.h"
#include "chat/chat_core_defaults.h"
#include "chat/input_limit.h"
#include "chat/multi_chat_owner.h"
#include "chat/own_name.h"
#include "chat/window_cascade.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "controls/app_settings.h"
#include "controls/artwork.h"
#include "controls/color_math.h"
#include "controls/menu_xp.h"
#include "controls/skinned_caption.h"
#include "desktop/window_opacity.h"
#include "desktop/work_area.h"
#include "net/msg_manager.h"
#include "platform/text_encoding.h"

#include <QHeaderView>

namespace {

// Prepares the multi-person window once, when it is created. OnInitDialog takes fonts, colours and
// options from the settings, or uses defaults where there are none, then sets up the lists, places
// the window and makes the file panel. The controls already exist from the constructor and are
// only dressed and connected here. The layout comes last because it needs the start sizes set on
// the way.
constexpr int kTemplateWidth = 515;  // dialog 155 in pixels
constexpr int kTemplateHeight = 453;
constexpr int kSendListColumnWidth = 38;
// The input box of this window: an input box without the typing-state item in its menu.
constexpr int kMultiPersonInputMode = 2;
// Headings in column order, encoded in GBK. SetUpLists reads exactly four of them, so its column
// count and this array have to change together.
const char* const kSendListColumns[] = {"名称", "类型", "大小", "路径"};

}  // namespace

BOOL CMultiChatDlg::OnInitDialog()
{
    CSettings* settings = m_pSettings;
    setFont(m_windowFont);
    if (settings != nullptr) m_chatFont = settings->chatFont;
    // The menu style is asked for each time a menu opens, not fixed at this point.
    m_doodle.Create(*this, *this, [this](QMenu* menu) {
        CMenuXP::InitMenuPopup(this, menu, CMenuXP::IsXPStyle(this), FALSE);
    });

    const COLORREF face = settings != nullptr ? settings->ChatBkColor1 : kSkinSecondColor;
    // The number is the skin image of the button, and -1 means that it has none. The loop skips
    // such a button, and the doodle button gets its own bitmap afterwards.
    const std::pair<CHoverButton*, int> toolButtons[] = {
        {&m_btnFont, 3}, {&m_btnFaces, 2}, {&m_btnCapture, 4}, {&m_btnPicture, 19}, {&m_btnDoodleMode, -1},
    };
    for (const auto& [button, image] : toolButtons) {
        button->setFont(m_windowFont);
        if (image >= 0) GiveSkinImage(*button, image);
        for (BYTE index : {BYTE{0}, BYTE{2}, BYTE{4}}) button->SetColor(index, face, FALSE);
    }
    m_btnDoodleMode.SetBitmapsFromResource(kDoodleButtonBitmap, 0x000000);
    m_splitterInput.SetColor(settings != nullptr ? settings->ChatMsgWndFrameClr : kSkinFirstColor);
    m_splitterInput.SetHorizontal(TRUE);
    // Both start sizes are 0 until they are set here, so this has to happen before the
    // RecalcLayout at the end.
    m_nInputHeight = kStartInputHeight;
    m_splitterSide.SetColor(settings != nullptr ? settings->ChatBkColor1 : kSkinFirstColor);
    m_splitterSide.SetHorizontal(FALSE);
    m_nSidePanelWidth = kStartPanelWidth;
    m_doodle.TakeSkinColours(settings);

    m_editInput.m_pSettings = settings;
    m_editInput.m_nMode = kMultiPersonInputMode;
    // A pointer into the settings, not a copy, so a send key changed later through the options
    // menu applies at once. The settings have to outlive its use.
    m_editInput.m_pSendMsgEnter = settings != nullptr ? &settings->SendMsgEnter : nullptr;
    m_editInput.setFont(QFontOfChatFont(m_chatFont));
    m_editInput.setTextColor(ToQColor(m_chatFont.color));
    LimitInputLength(m_editInput, kInputMaxChars);

    SetUpLists();
    setWindowIcon(LoadIconResourceSizes(128));
    // The lambda reads the member at each call, so the caption follows a later SetLinks.
    AddOwnCaption(*this, [this] { return m_pSettings; });
    // A stored 0 skips the call and leaves the window's opacity as it is.
    if (settings != nullptr && settings->OtherOpacity != 0)
        SetWindowOpacity(this, OpacityPercentToAlpha(settings->OtherOpacity));

    const QRect area = PrimaryWorkArea();
    resize(kTemplateWidth, kTemplateHeight);
    // The right and bottom edges are worked out from the size because QRect::right() gives the
    // last pixel inside, one less than a RECT needs. The last argument is the centred place: in a
    // 1920 by 1040 area at (0, 0) it is (702, 293).
    ChatWindowCascade().Place(
        *this, RECT{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()},
        kTemplateWidth, kTemplateHeight,
        POINT{area.left() + (area.width() - kTemplateWidth) / 2, area.top() + (area.height() - kTemplateHeight) / 2});

    m_filePanel = std::make_unique<CChatFilePanel>(this, m_sendFiles);
    m_filePanel->m_showMonitor = [this] {
        if (m_pOwner != nullptr) m_pOwner->ShowTransferMonitor();
    };
    // A tick may have changed, or rows came or went (a drop, a refill): the count of checked files is
    // drawn again.
    QObject::connect(&m_listSend, &QTableWidget::itemChanged, this, [this] { InvalidateCountArea(2); });
    QObject::connect(&m_listSend, &QTableWidget::cellClicked, this, [this] { InvalidateCountArea(2); });
    QObject::connect(m_listSend.model(), &QAbstractItemModel::rowsInserted, this, [this] { InvalidateCountArea(2); });
    QObject::connect(m_listSend.model(), &QAbstractItemModel::rowsRemoved, this, [this] { InvalidateCountArea(2); });
    // Runs after the signals are connected, so rows added here also refresh the count of checked
    // files.
    m_filePanel->FillSendFileList();
    RecalcLayout(TRUE);
    return TRUE;
}

void CMultiChatDlg::SetUpLists()
{
    m_listSend.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_ONECLICKACTIVATE |
                                LVS_EX_UNDERLINEHOT);
    // The columns must exist before widths and headings are given, as a QTableWidget has no
    // sections to apply them to otherwise.
    m_listSend.setColumnCount(4);
    QStringList headings;
    for (int i = 0; i < 4; ++i) {
        headings << GbkToQString(kSendListColumns[i]);
        m_listSend.setColumnWidth(i, kSendListColumnWidth);
    }
    m_listSend.setHorizontalHeaderLabels(headings);

    m_listUsers.Init(nullptr, 0);
    m_listUsers.setSelectionMode(QAbstractItemView::ExtendedSelection);
    // By default a double click would open a cell editor, but here it runs OnUserListDoubleClick.
    m_listUsers.setEditTriggers(QAbstractItemView::NoEditTriggers);
    QObject::connect(&m_listUsers, &QTableWidget::cellClicked, this, [this] { RecountChosen(); });
    QObject::connect(&m_listUsers, &QTableWidget::cellDoubleClicked, this, [this] { OnUserListDoubleClick(); });
    m_listUsers.setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(&m_listUsers, &QWidget::customContextMenuRequested, this, [this] { ShowUserListMenu(); });
    QObject::connect(m_listUsers.horizontalHeader(), &QHeaderView::sectionClicked, this,
                     [this](int column) { OnUserListColumnClick(column); });
    // The signals are connected before this return, so the list still reacts without settings;
    // only its images, columns and widths are left out.
    if (m_pSettings == nullptr) return;
    m_listUsers.UseAppImageList(m_pSettings->MutiLargeImage);
    m_listUsers.SetColumns(std::string(FixedFieldText(m_pSettings->ListColStryle_STR)));
    ApplyColumnWidths();
}

void CMultiChatDlg::ApplyColumnWidths()
{
    if (m_pSettings == nullptr) return;
    // SetColumnWidths receives a bare pointer without a length, so the vector must hold as many
    // widths as that call reads.
    const std::vector<int> widths = RecipientColumnWidths(*m_pSettings);
    m_listUsers.SetColumnWidths(widths.data());
    // Comes after the stored widths so that the automatic sizes win when both are present.
    if (m_pSettings->AutoWidth != 0) m_listUsers.AutoSizeColumns();
}

const char* CMultiChatDlg::FormatOwnName()
{
    // The text is kept in a member so that the returned pointer outlives the call. It is good
    // until the next call or the end of the window, so a caller who needs it longer must copy it.
    m_ownName = FormatOwnDisplayName(m_pSettings, m_pMsgManager);
    return m_ownName.c_str();
}
