// The notice page the chat windows show beside the conversation, as written at every start.
#include "app/messenger_app.h"
#include "chat/chat_core_defaults.h"
#include "mainwnd/web_notice.h"

BOOL CMessengerApp::WriteDefaultNoticePage()
{
    m_bWebAccessPageAvailable =
        SaveNoticeHtml(GetWebAccessPagePath(), DefaultNoticePageHtml(m_pSettings, kHomePageUrl), false,
                       PageBackground(m_pSettings))
            ? TRUE
            : FALSE;
    return m_bWebAccessPageAvailable;
}
