#pragma once
// The application's settings object as the controls see it: skinned controls read their colours
// from it at every paint, so a skin change needs only a repaint. Null while none exists.
class CSettings;

CSettings* AppSettings();
