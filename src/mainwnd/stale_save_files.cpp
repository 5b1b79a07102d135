#include "mainwnd/stale_save_files.h"

#include "common/path_helpers.h"
#include "common/settings.h"
#include "platform/autostart_entry.h"
#include "platform/file_system.h"
#include "platform/key_containers.h"
#include "platform/user_folders.h"
#include "transfer/receive_journal.h"

#include <string>

void RemoveLeftoversOfKilledSaves(const CSettings& settings)
{
    // The registry, the profile and the secret; the key containers; the start entry; the settings
    // file; the data folder.
    const std::string folders[] = {
        UserConfigHome() + "/tovik",
        GetPathFolder(KeyContainerPath("keys", false)),
        GetPathFolder(KeyContainerPath("keys", true)),
        GetPathFolder(AutostartEntryPath()),
        GetPathFolder(settings.xmlPath),
        JoinPathText(settings.SYSWORKDIR_STR, "tovik"),
    };
    for (const std::string& folder : folders)
        RemoveStaleTempFiles(folder);

    // What the receives that the killed run had under way left unfinished; this run's receives are
    // recorded in the same journal.
    static ReceiveJournal journal(JoinPathText(settings.SYSWORKDIR_STR, "tovik/receiving.journal"));
    RemoveLeftoversOfKilledReceives(journal);
    InstallReceiveJournal(&journal);
}
