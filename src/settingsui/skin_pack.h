#pragma once
// Skin packs ("*.skn"): an XML document that carries the skin colours, the buddy tree's style and the
// transparency values, with the tree's own picture when it uses one, from one installation to another.
#include "settingsui/opacity_choice.h"

#include <string>

class CSettings;

// The pack's text for the current settings.
std::string BuildSkinPackText(const CSettings& settings);

struct SkinPackImport {
    bool read = false;                 // the text was a skin pack; nothing changed otherwise
    OpacityPercents opacityBefore{};  // the transparency before the pack
};

// Takes the values the pack holds into the settings (a missing element leaves its value alone) and
// writes its picture into the data folder's skin folder. Transparency is kept within what the
// transparency dialog allows.
SkinPackImport ReadSkinPackText(CSettings& settings, const std::string& text);
