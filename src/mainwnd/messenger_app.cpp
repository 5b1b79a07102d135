/*
 * Keeps one process-wide pointer to the application object, set by its constructor and handed out
 * by Current().
 */
#include "mainwnd/messenger_app.h"

namespace {

CMessengerApp* g_app = nullptr;

}  // namespace

CMessengerApp::CMessengerApp()
{
    g_app = this;
}

CMessengerApp::~CMessengerApp()
{
    // A newer object may have taken the pointer over, so only the object still registered clears
    // it.
    if (g_app == this) g_app = nullptr;
}

CMessengerApp* CMessengerApp::Current()
{
    return g_app;
}

void CMessengerApp::ReadCommandLine(const std::string&, const std::vector<std::string>&)
{
}

BOOL CMessengerApp::HasGroupRooms() const
{
    return FALSE;
}

CChatDlg* CMessengerApp::OpenChatWindow(BuddyRecord*, int, int, int, QWidget*)
{
    return nullptr;
}

std::string CMessengerApp::BuildShareListing(const std::string&) const
{
    return {};
}
