/*
 * Forwards the controls' requests to functions the application registers, and answers null, 0 or
 * nothing while a link is empty.
 */
#include "controls/app_settings.h"

#include <utility>

namespace {

ControlsLinks& Links()
{
    // Created at the first call, so a control may ask before anything is registered. Results are
    // not cached; a link is called anew for each request.
    static ControlsLinks links;
    return links;
}

}  // namespace

void RegisterControlsLinks(ControlsLinks links)
{
    Links() = std::move(links);
}

const CSettings* AppSettings()
{
    return EditAppSettings();
}

CSettings* EditAppSettings()
{
    return Links().settings ? Links().settings() : nullptr;
}

const ImageList* AppHeadImages(BOOL large)
{
    return Links().headImages ? Links().headImages(large) : nullptr;
}

int AppHeadIconCount()
{
    return Links().headIconCount ? Links().headIconCount() : 0;
}

void ShowAppUserInfo(const std::string& identity)
{
    if (Links().showUserInfo) Links().showUserInfo(identity);
}

const ImageList* AppSkinSmallImages()
{
    return Links().skinSmallImages ? Links().skinSmallImages() : nullptr;
}
