#pragma once
// The schedule's sections of the settings file between a load and the schedule's tables. While no
// tables are attached they are held as loaded and written back as they were, so a save never drops
// what the settings file holds for them.
struct SettingsLinks;
class CScheduleBook;

// Gives the settings links the schedule's load and save, over a fresh hold that the attach below then
// reaches (the links registered last).
void ConnectScheduleSections(SettingsLinks& links);

// The schedule's tables take the stored reminders and notes over: they are filled from what the
// settings load read (and by every later load), and every save writes them. Detached, what they
// held is kept for the saves that follow. Nothing happens before the links are connected.
void AttachScheduleBook(CScheduleBook* book);
void DetachScheduleBook(const CScheduleBook* book);
