#pragma once
// The application's one settings object as the controls see it: skinned controls read their colours
// from it at every paint, so a skin change needs only a repaint. Null while none exists.
class CSettings;

CSettings* AppSettings();
void SetAppSettings(CSettings* settings);  // the application object sets it once, and null at the end
