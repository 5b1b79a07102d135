// The chat window's controls: created once with the window object, each named by its control id; a
// click on a button reaches the window as WM_COMMAND with the id, as the input box's Send does.
#include "chat/chat_dlg.h"
#include "chat/chat_window_core.h"

void CChatDlg::CreateControls()
{
    CreateCommandButtons(*this, *this, {
        {&m_btnPlugin, kChatPlugin, "插件"},
        {&m_btnSidePanel, kChatSidePanel, ""},
        {&m_btnShake, kChatShake, "闪屏振动"},
        {&m_btnSendOptions, kChatSendOptions, "↓"},
        {&m_btnCaptureOptions, kChatCaptureOptions, "↓"},
        {&m_btnDoodleMode, kChatDoodleMode, "随手涂鸦"},
        {&m_btnVoice, kChatVoice, "语音对话"},
        {&m_btnShareFiles, kChatShareFiles, "共享文件"},
        {&m_btnRequestControl, kChatRequestControl, "申请控制"},
        {&m_btnRemoteAssist, kChatRemoteAssist, "远程协助"},
        {&m_btnSendPicture, kChatSendPicture, "发送图片"},
        {&m_btnCapture, kChatCapture, "截图"},
        {&m_btnFont, kChatFont, "字体"},
        {&m_btnFaces, kChatFaces, "表情"},
        {&m_btnAllLogs, kChatAllLogs, "全部记录"},
        {&m_btnChatLog, kChatLogButton, "对话记录"},
        {&m_btnMonitor, kChatMonitor, "监视"},
        {&m_btnAddFile, kChatAddFile, "文件"},
        {&m_btnAddFolder, kChatAddFolder, "目录"},
        {&m_btnRecvClose, kChatRecvClose, "关闭"},
        {&m_btnRecvOpen, kChatRecvOpen, "打开"},
        {&m_btnRecvFolder, kChatRecvFolder, "目录"},
        {&m_btnRecvCancel, kChatRecvCancel, "取消"},
        {&m_btnReceive, kChatReceive, "接收"},
        {&m_btnStopTransfer, kChatStopTransfer, "中断传送"},
        {&m_btnRejectAll, kChatRejectAll, "全部拒收"},
        {&m_btnReceiveAll, kChatReceiveAll, "全部接收"},
        {&m_btnSendCancel, kChatSendCancel, "取消"},
        {&m_btnClose, kChatClose, "关闭(&C)"},
        {&m_btnSend, kChatSend, "发送(&S)"},
    });
    const std::pair<QWidget*, UINT> others[] = {
        {&m_linkSide, kChatSideLink},      {&m_linkTitle, kChatTitleLink},     {&m_listReceived, kChatReceivedList},
        {&m_progress, kChatProgress},      {&m_listSend, kChatSendList},       {&m_listRecv, kChatRecvList},
        {&m_viewMsg, kChatMessageView},    {&m_editInput, kChatInput},
    };
    for (const auto& [widget, id] : others) {
        widget->setParent(this);
        widget->setObjectName(QString::number(id));
        widget->show();
    }
    // The notice page shows only once a page loads.
    m_sideWebPage.setParent(this);
    m_sideWebPage.setObjectName(QString::number(kChatSideWebPage));
    m_sideWebPage.hide();
    // The personal picture shows only once a picture of the peer is here.
    m_pictureCtrl.setParent(this);
    m_pictureCtrl.setObjectName(QString::number(kChatPeerPicture));
    m_pictureCtrl.hide();
    m_splitterInput.setParent(this);
    m_splitterSide.setParent(this);
    m_splitterInput.show();
    m_splitterSide.show();
    // The links in the message view are followed by the window, as their clicks and cursor say.
    m_viewMsg.viewport()->installEventFilter(this);
}
