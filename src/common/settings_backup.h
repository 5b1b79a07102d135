#pragma once
// Backups of the settings as the registry holds them: the maker's key with everything below it (kind
// 0), or one list of the product key (kinds 2 to 6), saved whole to a file whose extension, "tr1" to
// "tr6", is the only record of what it holds; a restore puts such a file back into the same key. Settings
// kept in the XML file are backed up as a copy of that file instead, and take from such a file only the
// lists they read back at once. Each result carries the text the user is told.
#include <string>

class CSettings;

// The extension of a kind's backups ("tr1" for the full backup); empty for a number that is no kind.
std::string SettingsBackupExtension(int kind);
// The kind a backup file holds, by its extension; -1 for a file that names no kind.
int SettingsBackupKindOfFile(const std::string& file);
// What a backup of the kind holds, which restoring it replaces, in the user's words; the full backup's
// words serve the copy of the XML settings file too, which holds the same.
std::string SettingsBackupContents(int kind);

struct SettingsBackupResult {
    bool done = false;
    std::string message;
    bool needsRestart = false;  // what was restored takes effect at the next start
};

// Saves the kind's key to a new file; an existing file is not replaced.
SettingsBackupResult SaveSettingsBackup(int kind, const std::string& file);

// Whether the registry holds the kind's key, so that a backup of it has something to save.
bool SettingsBackupHasKey(int kind);

// The full backup of settings kept in the XML file: a copy of that file (readable by the owner only,
// as the file itself), which the XML restore puts back.
SettingsBackupResult SaveSettingsFileCopy(const std::string& settingsFile, const std::string& file);

// Why restoring the file would not reach the settings in use, in the user's words; empty when it would.
// With the settings in the XML file only the lists the running settings take over at once (kinds 5 and
// 6) are restored: the others would go to the registry, which that store never reads.
std::string SettingsBackupRestoreRefusal(const std::string& file, const CSettings* settings);

// Restores the file into the key its extension names (lower case only); a file that is damaged in any
// way, or names no kind, changes nothing. Then the running settings take over what they can at once:
// the full backup reloads every value, the other-subnet list and the recent contacts are read back.
// The group rooms of a restored key wait for the restart, and this run no longer writes its own over
// them. settings may be null: only the registry changes. A file refused above changes nothing; a list
// restored with the settings in the XML file is saved to that file at once.
SettingsBackupResult RestoreSettingsBackup(const std::string& file, CSettings* settings);
