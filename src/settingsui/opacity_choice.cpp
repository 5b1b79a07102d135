/*
 * Reads the four opacity percentages from the settings and, after the dialog, either stores the
 * chosen ones or has the earlier alpha applied again.
 */
#include "settingsui/opacity_choice.h"

#include "common/settings.h"
#include "desktop/window_opacity.h"

#include <algorithm>

OpacityPercents OpacityPercentsOf(const CSettings& settings)
{
    OpacityPercents percents{};
    percents[OpacityKind::kMain] = settings.MainOpacity;
    percents[OpacityKind::kChat] = settings.ChatOpacity;
    percents[OpacityKind::kNotice] = settings.MsgOpacity;
    percents[OpacityKind::kOther] = settings.OtherOpacity;
    return percents;
}

bool FinishOpacityDialog(CSettings& settings, const OpacityPercents& stored, const OpacityPercents& chosen,
                         const OpacityMoved& moved, bool confirmed,
                         const std::function<void(OpacityKind, int)>& applyAlpha)
{
    // One moved slider is enough to store all four percentages.
    const bool anyMoved = std::find(moved.begin(), moved.end(), true) != moved.end();
    if (confirmed && anyMoved) {
        settings.MainOpacity = chosen[OpacityKind::kMain];
        settings.ChatOpacity = chosen[OpacityKind::kChat];
        settings.MsgOpacity = chosen[OpacityKind::kNotice];
        settings.OtherOpacity = chosen[OpacityKind::kOther];
        return true;
    }
    // Reached after Cancel, and after OK with no slider moved; in that case the loop finds nothing
    // to restore. An empty applyAlpha is allowed.
    for (OpacityKind kind : kOpacityKinds)
        if (moved[kind] && chosen[kind] != stored[kind] && applyAlpha)
            applyAlpha(kind, OpacityPercentToAlpha(stored[kind]));
    return false;
}
