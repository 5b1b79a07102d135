#pragma once
// The save-file and open-file dialogs. The save-file dialog asks the user where to save, with a default name,
// a default extension (added when the chosen name has none) and a filter in the "description|patterns|...||"
// form. Tests answer it with a script.
#include "platform/win_types.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct SaveFileRequest {
    std::string defaultName;  // GBK path
    std::string defaultExtension;
    std::string filter;
};

// The chosen path (GBK), or nothing when the user cancelled. An existing file is confirmed first.
std::optional<std::string> ChooseSaveFile(HWND owner, const SaveFileRequest& request);

// While a script is installed, no dialog shows: the script gets the request and gives the answer
// (before the default extension is added).
using SaveFileScript = std::function<std::optional<std::string>(const SaveFileRequest&)>;
void SetSaveFileScript(SaveFileScript script);  // an empty function removes the script

// The open dialogs: files to open (several when asked; "All Files (*.*)" as the filter unless one is
// given in the "description|patterns|...||" form) and the folder browser with its title. The chosen
// paths (GBK) in order; none when the user cancelled.
std::vector<std::string> ChooseOpenFiles(HWND owner, bool several, const std::string& filter = {});
// What a folder is chosen for: to save received files into, or anything else (files to send, shares).
enum class FolderUse { kPick, kSaveInto };
std::vector<std::string> ChooseFolder(HWND owner, const std::string& title, FolderUse use = FolderUse::kPick);

// While a script is installed, no open dialog shows: the script hears whether a folder is asked for
// and gives the answer.
using OpenPathsScript = std::function<std::vector<std::string>(bool folder)>;
void SetOpenPathsScript(OpenPathsScript script);  // an empty function removes the script

// The open-file dialog with the request's filter: the chosen existing file (GBK path), or nothing when
// the user cancelled. The open script above answers it too.
std::optional<std::string> ChooseOpenFile(HWND owner, const SaveFileRequest& request);

// Where the dialogs that save (the save-file dialog and the folder to save into) remember the last
// folder the user saved in; without one installed they remember it for the run only. The other
// dialogs remember their own last folder for the run, so that a folder picked to send or share is
// never where received files are offered to go.
struct DialogFolderMemory {
    std::function<std::string()> recall;                  // GBK path, empty when none yet
    std::function<void(const std::string&)> remember;
};
void SetDialogFolderMemory(DialogFolderMemory memory);  // empty functions restore the run's own memory

// Where a dialog opens: the remembered folder while it exists, else the user's home, with the default
// name's last component (if any) as the suggested name.
QString DialogStartPath(const std::string& lastFolder, const std::string& defaultName);
// The folder a dialog that saves (saving) or another one remembers, and a choice made in one.
std::string DialogLastFolder(bool saving);
void RememberDialogFolder(bool saving, const std::string& folder);

// The dialogs' filter for Qt: each "description|patterns" pair becomes one filter whose last brackets
// hold all of its patterns.
QString QtFileDialogFilter(const std::string& filter);
