#include "settingsui/opacity_choice.h"

#include "common/settings.h"
#include "desktop/window_opacity.h"

#include <algorithm>

OpacityPercents OpacityPercentsOf(const CSettings& settings)
{
    OpacityPercents percents{};
    percents[kOpacityMain] = settings.MainOpacity;
    percents[kOpacityChat] = settings.ChatOpacity;
    percents[kOpacityNotice] = settings.MsgOpacity;
    percents[kOpacityOther] = settings.OtherOpacity;
    return percents;
}

bool FinishOpacityDialog(CSettings& settings, const OpacityPercents& stored, const OpacityPercents& chosen,
                         const OpacityMoved& moved, bool confirmed, const std::function<void(int, int)>& applyAlpha)
{
    const bool anyMoved = std::find(moved.begin(), moved.end(), true) != moved.end();
    if (confirmed && anyMoved) {
        settings.MainOpacity = chosen[kOpacityMain];
        settings.ChatOpacity = chosen[kOpacityChat];
        settings.MsgOpacity = chosen[kOpacityNotice];
        settings.OtherOpacity = chosen[kOpacityOther];
        return true;
    }
    for (int kind = 0; kind < 4; ++kind)
        if (moved[kind] && chosen[kind] != stored[kind] && applyAlpha)
            applyAlpha(kind, OpacityPercentToAlpha(stored[kind]));
    return false;
}
