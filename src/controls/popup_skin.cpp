/*
 * Both functions read the settings afresh on each call and accept having none: the skin then keeps
 * its member defaults and the window is left as it is.
 */
#include "controls/popup_skin.h"

#include "common/settings.h"
#include "controls/app_settings.h"
#include "desktop/window_opacity.h"

PopupSkin CurrentPopupSkin()
{
    const CSettings* settings = AppSettings();
    if (settings == nullptr) return {};
    // The values are matched to PopupSkin by position, so its member order has to stay top,
    // bottom, frame, text.
    return {settings->ChatBkColor1, settings->ChatBkColor2, settings->ChatMsgWndFrameClr, settings->ChatFontColor};
}

void ApplyNoticeOpacity(QWidget* window)
{
    const CSettings* settings = AppSettings();
    if (settings != nullptr) ApplyOpacityPercent(window, settings->MsgOpacity);
}
