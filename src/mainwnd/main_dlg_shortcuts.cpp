// The main window's shortcut commands: a launcher of the program on the desktop (33137) and in the
// applications menu (33138), named after the program's file.
#include "mainwnd/main_dlg.h"
#include "platform/program_path.h"

void CMainDlg::CreateShortcut(ShortcutPlace place)
{
    const std::string program = CurrentProgramPath();
    std::string name = program.substr(program.find_last_of('/') + 1);
    for (const char* extension : {".exe", ".EXE"})
        if (name.size() > 4 && name.ends_with(extension)) name.resize(name.size() - 4);
    // As with the desktop's own launchers, a shortcut that cannot be written is not reported.
    WriteProgramShortcut(place, name, program);
}
