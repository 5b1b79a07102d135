#include "chat/send_options_menu.h"

#include "common/settings.h"
#include "controls/icon_menu.h"
#include "controls/plugin_menus.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

std::unique_ptr<QMenu> BuildSendOptionsMenu()
{
    return BuildMenu({MenuCommand(kSendOptionEnterSends, "按Enter键发送消息"),
                      MenuCommand(kSendOptionCtrlEnterSends, "按CTRL+Enter键发送消息"), MenuSeparator(),
                      MenuCommand(kSendOptionReadReceipt, "对方打开信息时进行通知(需要回执)"),
                      MenuSeparator(), MenuCommand(kSendOptionEscapeCloses, "按Esc键关闭对话框"),
                      MenuCommand(kSendOptionCloseAfterSend, "发送后关闭对话框"), MenuSeparator(),
                      MenuCommand(kSendOptionClearOnClose, "关闭对话框后清空接收框内容(下项设置取消后有效)"),
                      MenuCommand(kSendOptionReleaseOnClose, "关闭对话框后自动释放对话框资源"),
                      MenuSeparator(), MenuCommand(kSendOptionForwardLast, "转发最近接收到的消息")});
}

CommandState SendOptionState(const CSettings* settings, const SendOptionSet& set, UINT id)
{
    if (settings == nullptr) return {false, false};
    switch (id) {
        case kSendOptionEnterSends:
            return {true, settings->SendMsgEnter != 0};
        case kSendOptionCtrlEnterSends:
            return {true, settings->SendMsgEnter == 0};
        case kSendOptionEscapeCloses:
            return {true, settings->EscCloseDlg != 0};
        case kSendOptionCloseAfterSend:
            return {true, settings->*set.closeAfterSend != 0};
        case kSendOptionReadReceipt:
            return {set.readReceipt, set.readReceipt && settings->SendRecvMsg != 0};
        case kSendOptionClearOnClose:
            return {set.clearOnClose, set.clearOnClose && settings->CloseClearContent != 0};
        default:
            return {false, false};
    }
}

BOOL SwitchSendOption(CSettings& settings, const SendOptionSet& set, UINT id)
{
    const auto flip = [](int& value) { value = value != 0 ? 0 : 1; };
    switch (id) {
        case kSendOptionEnterSends:
        case kSendOptionCtrlEnterSends:
            settings.SendMsgEnter = id == kSendOptionEnterSends ? 1 : 0;
            return TRUE;
        case kSendOptionEscapeCloses:
            flip(settings.EscCloseDlg);
            return TRUE;
        case kSendOptionCloseAfterSend:
            flip(settings.*set.closeAfterSend);
            return TRUE;
        case kSendOptionReadReceipt:
            if (!set.readReceipt) return FALSE;
            flip(settings.SendRecvMsg);
            return TRUE;
        case kSendOptionClearOnClose:
            if (!set.clearOnClose) return FALSE;
            flip(settings.CloseClearContent);
            return TRUE;
        default:
            return FALSE;
    }
}

UINT TrackSendOptionsMenu(std::int32_t pluginKind, const std::function<void(QMenu*)>& prepare)
{
    const std::unique_ptr<QMenu> menu = BuildSendOptionsMenu();
    prepare(menu.get());
    InsertPluginMenuItems(pluginKind, menu.get());
    return TrackChatMenu(menu.get(), QCursor::pos());
}
