// The plug-ins' object model as the application sets it up: the classes plug-ins create through
// CoCreateInstance, the one root object, and the head-icon pictures of buddy snapshots.
#include "app/messenger_app.h"
#include "plugins/buddy_icon_source.h"
#include "plugins/program_root.h"
#include "plugins/tk_buddy_classes.h"
#include "plugins/tk_data_classes.h"
#include "plugins/tk_root.h"

#include <QIcon>

void CMessengerApp::StartPluginObjects()
{
    // The root makes its configuration set as a data set: the class is there before the settings load.
    RegisterDataClasses();
    RegisterBuddyClasses();
    m_pluginRoot = ComPtr<CTKRoot>::Adopt(new CTKRoot);
    SetProgramRoot(m_pluginRoot.Get());
    SetBuddyIconSource([this](bool firstList, int index) -> std::uintptr_t {
        const ImageList& list = firstList ? m_headImages.Large() : m_headImages.Small();
        if (index < 0 || index >= list.size()) return 0;
        return reinterpret_cast<std::uintptr_t>(new QIcon(list[index]));
    });
}

void CMessengerApp::EndPluginObjects()
{
    SetBuddyIconSource({});
    SetProgramRoot(nullptr);
}
