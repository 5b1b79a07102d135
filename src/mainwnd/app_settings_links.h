#pragma once
// The settings links that the application object serves. Sections whose owners are not part of the
// program yet (group rooms, plug-in configuration) are held as loaded and written back as they were,
// so a save never drops what the settings file holds for them; so is the schedule while no schedule
// tables are attached.
class CMessengerApp;
class CScheduleBook;

void RegisterAppSettingsLinks(CMessengerApp& app);

// The schedule's tables take the stored reminders and notes over: they are filled from what the
// settings load read (and by every later load), and every save writes them. Detached, what they
// held is kept for the saves that follow. Nothing happens before the links are registered.
void AttachScheduleBook(CScheduleBook* book);
void DetachScheduleBook(const CScheduleBook* book);
