#pragma once
// The settings links that the application object serves. The plug-ins' configuration is the root
// object's set. The schedule, while no schedule tables are attached, is held as loaded and written
// back as it was, so a save never drops what the settings file holds for it.
class CMessengerApp;
class CScheduleBook;

void RegisterAppSettingsLinks(CMessengerApp& app);

// The schedule's tables take the stored reminders and notes over: they are filled from what the
// settings load read (and by every later load), and every save writes them. Detached, what they
// held is kept for the saves that follow. Nothing happens before the links are registered.
void AttachScheduleBook(CScheduleBook* book);
void DetachScheduleBook(const CScheduleBook* book);
