// What the group chat window does once, when its window is created: fonts and colours from the
// settings, the view and the input box, the member tree's images, the first place on the screen and
// its timers.
#include "groups/group_chat_dlg.h"

#include "chat/chat_core_defaults.h"
#include "chat/chat_window_core.h"
#include "chat/window_cascade.h"
#include "common/settings.h"
#include "controls/app_settings.h"
#include "controls/artwork.h"
#include "controls/color_math.h"
#include "controls/skinned_caption.h"
#include "desktop/window_opacity.h"
#include "desktop/work_area.h"

#include <cstdlib>
#include <ctime>

namespace {

constexpr int kTemplateWidth = 560;  // dialog 317 in pixels
constexpr int kTemplateHeight = 480;
constexpr int kGroupImage = 85;  // the group icon of the application's head images

}  // namespace

BOOL CGroupChatDlg::OnInitDialog()
{
    // The opener may create the window before it attaches it: the application's settings are the
    // ones it would attach.
    if (m_pSettings == nullptr) m_pSettings = EditAppSettings();
    CSettings* settings = m_pSettings;
    setFont(m_windowFont);
    if (settings != nullptr) m_chatFont = settings->chatFont;
    CreateDoodleArea();

    SetUpMessageBoxes(m_viewMsg, m_editInput, settings, m_chatFont, m_windowFont);

    m_splitterInput.SetColor(settings != nullptr ? settings->ChatMsgWndFrameClr : kSkinFirstColor);
    m_splitterInput.SetHorizontal(TRUE);
    m_nInputHeight = kStartInputHeight;
    m_splitterSide.SetColor(settings != nullptr ? settings->ChatBkColor1 : kSkinFirstColor);
    m_splitterSide.SetHorizontal(FALSE);
    m_nMemberWidth = kStartPanelWidth;
    m_doodle.TakeSkinColours(settings);

    const COLORREF face = settings != nullptr ? settings->ChatBkColor1 : kSkinSecondColor;
    for (CHoverButton* button : {&m_btnFaces, &m_btnFont, &m_btnCapture, &m_btnSendPicture, &m_btnDoodleMode,
                                 &m_btnModifyData, &m_btnManageMembers}) {
        button->setFont(m_windowFont);
        for (BYTE index : {BYTE{0}, BYTE{2}, BYTE{4}}) button->SetColor(index, face, FALSE);
    }
    const ImageList* large = AppHeadImages(TRUE);
    if (large != nullptr && large->size() > kGroupImage)
        setWindowIcon(QIcon(large->at(kGroupImage)));
    else
        setWindowIcon(LoadIconResourceSizes(128));
    AddOwnCaption(*this, [this] { return m_pSettings; });

    // Windows opened one after another do not cover each other exactly.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    const QRect area = PrimaryWorkArea();
    const RECT work{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
    resize(kTemplateWidth, kTemplateHeight);
    ChatWindowCascade().Place(
        *this, work, kTemplateWidth, kTemplateHeight,
        GroupChatStartPosition(work, kTemplateWidth, kTemplateHeight, 60 + std::rand() % 20, std::rand() % 50));

    CSideNoticePage::StartTimer(*this, settings);
    if (settings != nullptr && settings->ChatOpacity != 0)
        SetWindowOpacity(this, OpacityPercentToAlpha(settings->ChatOpacity));
    RecalcLayout(TRUE);
    return TRUE;
}
