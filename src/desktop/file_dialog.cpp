/*
 * Asks the user for files and folders through Qt's dialogs, converting between the program's GBK
 * strings and QString at the edges. Each chooser first looks for an installed script, whose answer
 * replaces the dialog and leaves the remembered folders alone. Otherwise the dialog starts in the
 * last folder of its kind, and a successful choice updates that folder. Saving and picking have
 * separate memories, and only the saving one can be redirected with SetDialogFolderMemory.
 */
#include "desktop/file_dialog.h"

#include "desktop/widget_windows.h"
#include "platform/text_encoding.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

namespace {

// A function-local static is built on first use, so a script can be installed even while other
// static objects are still being constructed. The other holders below work the same way.
SaveFileScript& Script()
{
    static SaveFileScript script;
    return script;
}

OpenPathsScript& OpenScript()
{
    static OpenPathsScript script;
    return script;
}

DialogFolderMemory& Memory()
{
    static DialogFolderMemory memory;
    return memory;
}

// Returns a reference, so callers both read and assign through it; the strings last for the run
// and start empty.
std::string& RunMemory(bool saving)
{
    static std::string saved, picked;
    return saving ? saved : picked;
}

QString StartPath(bool saving, const std::string& defaultName = {})
{
    return DialogStartPath(DialogLastFolder(saving), defaultName);
}

// The folder a choice was made in becomes the next start of the dialogs of its kind.
void RememberFolderOf(const QString& chosen, bool isFolder, bool saving)
{
    // A cancelled dialog returns an empty path and must not overwrite the folder remembered
    // earlier.
    if (chosen.isEmpty()) return;
    RememberDialogFolder(saving,
                         QStringToGbk(isFolder ? QDir::cleanPath(chosen) : QFileInfo(chosen).absolutePath()));
}

}  // namespace

std::string DialogLastFolder(bool saving)
{
    // Recall and remember are tested separately, so install both or neither: with recall alone,
    // new folders would go into the run's string, which recall then hides.
    return saving && Memory().recall ? Memory().recall() : RunMemory(saving);
}

void RememberDialogFolder(bool saving, const std::string& folder)
{
    if (saving && Memory().remember)
        Memory().remember(folder);
    else
        RunMemory(saving) = folder;
}

void SetDialogFolderMemory(DialogFolderMemory memory)
{
    Memory() = std::move(memory);
}

// With an existing last folder "/data/in" and the default "/opt/app/a.txt" the result is
// "/data/in/a.txt". Without a default name it is the folder alone.
QString DialogStartPath(const std::string& lastFolder, const std::string& defaultName)
{
    // Only the default's name: the dialog opens where the user saves, not in the program's own folders.
    const QString name = QFileInfo(GbkToQString(defaultName)).fileName();
    const QString last = GbkToQString(lastFolder);
    // A remembered folder may have been deleted or unmounted since, so it is checked each time.
    const QString folder = !last.isEmpty() && QFileInfo(last).isDir() ? last : QDir::homePath();
    return name.isEmpty() ? folder : QDir(folder).filePath(name);
}

// "Text|*.txt|Images|*.jpg;*.bmp||" becomes "Text (*.txt);;Images (*.jpg *.bmp)". An empty filter
// gives an empty string.
QString QtFileDialogFilter(const std::string& filter)
{
    const QStringList parts = GbkToQString(filter).split(QLatin1Char('|'));
    QStringList filters;
    // Steps through description and pattern pairs; a last part without a partner is dropped. The
    // closing "||" yields a pair of empty parts, which the check for an empty description skips.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty()) continue;
        // Qt reads a filter's patterns from its last brackets only: a description that names several
        // kinds ("JPG(*.jpg);BMP(*.bmp)") gets the whole pattern list in brackets of its own.
        const QStringList patternList = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        const QString patterns = QLatin1Char('(') + patternList.join(QLatin1Char(' ')) + QLatin1Char(')');
        // A description that already ends in exactly these brackets, such as "Text (*.txt)" with
        // "*.txt", is kept as it is, so the patterns don't show twice.
        filters << (parts[i].endsWith(patterns) ? parts[i] : parts[i] + QLatin1Char(' ') + patterns);
    }
    return filters.join(QStringLiteral(";;"));
}

void SetOpenPathsScript(OpenPathsScript script)
{
    OpenScript() = std::move(script);
}

std::vector<std::string> ChooseOpenFiles(HWND owner, bool several, const std::string& filterText)
{
    // The script is told only that files are wanted; it does not hear of `several` or the filter.
    if (OpenScript()) return OpenScript()(false);
    const QString filter = filterText.empty() ? QStringLiteral("All Files (*.*)") : QtFileDialogFilter(filterText);
    QStringList paths;
    if (several) {
        paths = QFileDialog::getOpenFileNames(WidgetOfWindow(owner), QString(), StartPath(false), filter);
    } else {
        const QString path = QFileDialog::getOpenFileName(WidgetOfWindow(owner), QString(), StartPath(false), filter);
        if (!path.isEmpty()) paths << path;
    }
    // The first path is enough to find the folder, which goes into the memory for picking, not the
    // one for saving.
    if (!paths.isEmpty()) RememberFolderOf(paths.front(), false, false);
    std::vector<std::string> chosen;
    for (const QString& path : paths)
        chosen.push_back(QStringToGbk(path));
    return chosen;
}

std::vector<std::string> ChooseFolder(HWND owner, const std::string& title, FolderUse use)
{
    if (OpenScript()) return OpenScript()(true);
    // The use selects the memory for both the start folder and the remembering, so a folder picked
    // for sending never changes where saving starts.
    const bool saving = use == FolderUse::kSaveInto;
    const QString path =
        QFileDialog::getExistingDirectory(WidgetOfWindow(owner), GbkToQString(title), StartPath(saving));
    if (path.isEmpty()) return {};
    RememberFolderOf(path, true, saving);
    return {QStringToGbk(path)};
}

void SetSaveFileScript(SaveFileScript script)
{
    Script() = std::move(script);
}

std::optional<std::string> ChooseSaveFile(HWND owner, const SaveFileRequest& request)
{
    std::optional<std::string> chosen;
    if (Script()) {
        chosen = Script()(request);
    } else {
        const QString path = QFileDialog::getSaveFileName(WidgetOfWindow(owner), QString(),
                                                          StartPath(true, request.defaultName), QtFileDialogFilter(request.filter));
        RememberFolderOf(path, false, true);
        if (!path.isEmpty()) chosen = QStringToGbk(path);
    }
    // Applies to a script's answer as well as the dialog's. With the extension "txt", given
    // without its dot, "report" becomes "report.txt", while "report.doc" already has a suffix and
    // stays.
    if (chosen && !request.defaultExtension.empty() && QFileInfo(GbkToQString(*chosen)).suffix().isEmpty())
        *chosen += "." + request.defaultExtension;
    return chosen;
}

std::optional<std::string> ChooseOpenFile(HWND owner, const SaveFileRequest& request)
{
    if (OpenScript()) {
        const std::vector<std::string> paths = OpenScript()(false);
        // A script answers with a list: an empty one counts as cancelling, and of several paths
        // only the first is used.
        if (paths.empty()) return std::nullopt;
        return paths.front();
    }
    const QString path = QFileDialog::getOpenFileName(WidgetOfWindow(owner), QString(),
                                                      StartPath(false, request.defaultName), QtFileDialogFilter(request.filter));
    if (path.isEmpty()) return std::nullopt;
    RememberFolderOf(path, false, false);
    return QStringToGbk(path);
}
