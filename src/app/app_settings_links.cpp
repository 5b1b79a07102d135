/*
 * Fills one set of settings links with calls into the application object, the group store and the
 * schedule sections, then installs it as a whole.
 */
#include "app/app_settings_links.h"

#include "calendar/schedule_settings_sections.h"
#include "common/byte_buffer.h"
#include "common/settings_links.h"
#include "groups/group_store.h"
#include "app/messenger_app.h"
#include "plugins/tk_root.h"

#include <string>

void RegisterAppSettingsLinks(CMessengerApp& app)
{
    SettingsLinks links;
    // The links keep a reference to the application, so it must outlive their use.
    links.setSendKey = [&app](int sendMsgEnter) { app.SetCtrlEnterSends(sendMsgEnter); };
    links.setSaveChatLog = [&app](BOOL on) { app.ChatLog().SetSave(on); };
    links.setChatLogPath = [&app](const std::string& path) { app.SetChatLogPath(path); };

    ConnectGroupStore(links, *app.Groups());

    // The plug-ins' configuration is the root's one set.
    links.loadPluginConfig = [&app](CByteBuffer& stream) {
        // The root is looked up per call; without one the stream is left untouched.
        if (CTKRoot* root = app.PluginRoot()) root->ReadConfigImage(stream);
    };
    links.savePluginConfig = [&app](CByteBuffer& stream) {
        if (CTKRoot* root = app.PluginRoot()) root->WriteConfigImage(stream);
    };

    ConnectScheduleSections(links);
    SetSettingsLinks(std::move(links));
}
