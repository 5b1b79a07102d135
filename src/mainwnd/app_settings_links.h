#pragma once
// The settings links that the application object serves. Sections whose owners are not part of the
// program yet (group rooms, plug-in configuration, schedule) are held as loaded and written back as
// they were, so a save never drops what the settings file holds for them.
class CMessengerApp;

void RegisterAppSettingsLinks(CMessengerApp& app);
