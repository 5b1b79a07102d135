// The multi-person window's layout: every control placed from the client size, the side-panel width
// and the input-area height whenever the window is sized or a splitter moves; and its tooltips.
#include "chat/multi_chat_dlg.h"

#include "common/settings.h"
#include "controls/coloured_tip.h"
#include "controls/skinned_caption.h"
#include "controls/win_rect.h"

namespace {

struct TipText {
    UINT id;
    const char* text;
};

const TipText kTips[] = {
    {kChatAddFolder, "增加要传送的文件夹(支持文件拖放功能)"},
    {kChatAddFile, "增加要传送的文件(支持文件拖放功能)"},
    {kChatMonitor, "监视发送文件传输状态"},
    {kMultiPicture, "发送图片(支持gif、bmp、jpg格式)"},
    {kMultiPlugin, "下载插件或运行插件中的功能"},
};

}  // namespace

QWidget* CMultiChatDlg::Control(UINT id) const
{
    if (id == kInputSplitterPlace) return const_cast<CSplitterBar*>(&m_splitterInput);
    if (id == kSideSplitterPlace) return const_cast<CSplitterBar*>(&m_splitterSide);
    return findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

void CMultiChatDlg::RecalcLayout(BOOL)
{
    const QRect client = ClientRectOf(*this);
    for (const ControlPlacement& place :
         MultiChatPlacements(client.width(), client.height(), m_nSidePanelWidth, m_nInputHeight)) {
        if (QWidget* control = Control(place.id)) control->setGeometry(ClientToWindow(*this, ToQRect(place.rect)));
    }
    // In doodle mode the board takes the input box's place; its buttons need 20 pixels beside the tool row.
    m_editInput.setVisible(!m_bDoodleMode);
    m_doodle.Place(m_bDoodleMode, m_editInput.geometry(), client.right() + 1 - m_nSidePanelWidth - 171,
                   m_nInputHeight - 28 >= 20);
    if (m_pSettings != nullptr && m_pSettings->AutoWidth != 0) m_listUsers.AutoSizeColumns();
    RebuildTooltips();
    update();
}

void CMultiChatDlg::RebuildTooltips()
{
    const bool enterSends = m_pSettings != nullptr && m_pSettings->SendMsgEnter != 0;
    m_btnSend.setToolTip(ColouredTip(enterSends ? "也可按Enter发送消息" : "也可按Ctrl+Enter发送消息", kChatTipColour));
    for (const TipText& tip : kTips)
        if (QWidget* control = Control(tip.id)) control->setToolTip(ColouredTip(tip.text, kChatTipColour));
}

void CMultiChatDlg::InvalidateCountArea(int line)
{
    const QRect client = ClientRectOf(*this);
    update(ClientToWindow(*this, ToQRect(MultiChatCountLine(client.width(), client.height(), m_nSidePanelWidth, line))));
}
