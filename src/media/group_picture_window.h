#pragma once
// What the picture receiver needs of a room's open window: the group window implements it, so that
// the receiver, below the group folder, shows group pictures without knowing that window.
#include "platform/win_types.h"

#include <string>

class GroupPictureWindow {
public:
    virtual ~GroupPictureWindow() = default;
    // A picture of a shown message has arrived as this file: its placeholders show it.
    virtual void ReplacePicturePlaceholderFile(const std::string& /*path*/, DWORD /*picId*/) {}
    // A picture of a shown message could not be kept: its placeholders show it missing now.
    virtual void ShowPictureLost(DWORD /*picId*/) {}
};
