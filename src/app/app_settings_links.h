#pragma once
// The settings links that the application object serves. The plug-ins' configuration is the root
// object's set; the schedule's sections are held for the schedule's tables
// (calendar/schedule_settings_sections.h).
class CMessengerApp;

void RegisterAppSettingsLinks(CMessengerApp& app);
