#include "controls/app_settings.h"

#include "mainwnd/messenger_app.h"

CSettings* AppSettings()
{
    const CMessengerApp* app = CMessengerApp::Current();
    return app != nullptr ? app->m_pSettings : nullptr;
}
