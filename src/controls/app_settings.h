#pragma once
// What the controls read of the application: its settings (skinned controls read their colours from
// them at every paint, so a skin change needs only a repaint) and its head images. The application
// registers the links at start-up; while none are registered the settings are null and there are no
// images. The settings are read through AppSettings(); what the user changes in a window (a link
// opened, a folder chosen, a chat window's preferences) borrows them writable from EditAppSettings().
#include "controls/image_list.h"
#include "platform/win_types.h"

#include <functional>
#include <string>

class CSettings;

struct ControlsLinks {
    std::function<CSettings*()> settings;
    // The head images, 32 x 32 when large, else 16 x 16; image i + 1 shows head icon i.
    std::function<const ImageList*(BOOL large)> headImages;
    std::function<int()> headIconCount;
    // Opens the information window of the online user with that identity text.
    std::function<void(const std::string& identity)> showUserInfo;
    // The skin's small pictures (16 x 16), which the chat windows' tool buttons show.
    std::function<const ImageList*()> skinSmallImages;
};

// Registers the links (empty links remove them).
void RegisterControlsLinks(ControlsLinks links);

const CSettings* AppSettings();
CSettings* EditAppSettings();
const ImageList* AppHeadImages(BOOL large);
int AppHeadIconCount();
void ShowAppUserInfo(const std::string& identity);
const ImageList* AppSkinSmallImages();
