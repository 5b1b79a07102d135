// The group chat window's layout: every control placed from the client size, the member-column width
// and the input height whenever the window is sized or a splitter moves; and its tooltips.
#include "groups/group_chat_dlg.h"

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
    {kChatSendPicture, "发送图片(支持gif、bmp、jpg格式)"},
    {kChatLogButton, "查看聊天记录(可在设置中设置保存或不保存聊天记录和日志文件)"},
    {kChatAllLogs, "查看全部聊天记录(可在设置中设置保存或不保存聊天记录和日志文件)"},
    {kGroupManageMembers, "对群中成员进行增加或删除"},
    {kGroupRefreshMembers, "刷新所有在线的群成员"},
    {kGroupPlugin, "下载插件或运行插件中的功能"},
};

}  // namespace

void CGroupChatDlg::RecalcLayout(BOOL)
{
    const QRect client = ClientRectOf(*this);
    m_nMemberWidth = FitSidePanelWidth(client.width(), m_nMemberWidth);
    for (const ControlPlacement& place :
         GroupChatPlacements(client.width(), client.height(), m_nMemberWidth, m_nInputHeight)) {
        if (QWidget* control = Control(place.id)) control->setGeometry(ClientToWindow(*this, ToQRect(place.rect)));
    }
    PlaceWebStrip();
    // In doodle mode the board takes the input box's place; its buttons need 20 pixels beside the tool row.
    m_editInput.setVisible(!m_bDoodleMode);
    m_doodle.Place(m_bDoodleMode, m_editInput.geometry(), client.right() + 1 - m_nMemberWidth - 171,
                   m_nInputHeight - 35 >= 20);
    RebuildTooltips();
    update();
}

void CGroupChatDlg::RebuildTooltips()
{
    const bool enterSends = m_pSettings != nullptr && m_pSettings->SendMsgEnter != 0;
    // The group window's tips are blue and wrap at 400 pixels, as the other chat windows' are.
    m_btnSend.setToolTip(
        ColouredTip(enterSends ? "也可按Enter发送消息" : "也可按Ctrl+Enter发送消息", kChatTipColour, 400));
    for (const TipText& tip : kTips)
        if (QWidget* control = Control(tip.id)) control->setToolTip(ColouredTip(tip.text, kChatTipColour, 400));
}

void CGroupChatDlg::SetMemberCount(int count)
{
    m_group.memberCount = count;
    InvalidateCountArea();
}

void CGroupChatDlg::InvalidateCountArea()
{
    const QRect client = ClientRectOf(*this);
    update(ClientToWindow(*this, ToQRect(GroupMemberCountArea(client.width(), client.height(), m_nMemberWidth))));
    for (const RECT& strip : {m_rcTitle, m_rcTitleCopy, m_rcMemberCount}) update(ClientToWindow(*this, ToQRect(strip)));
}
