#include "desktop/file_dialog.h"

#include "desktop/widget_windows.h"
#include "platform/text_encoding.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

namespace {

SaveFileScript& Script()
{
    static SaveFileScript script;
    return script;
}

// "BMP files(*.bmp)|*.bmp||" names its patterns in each description: the descriptions are Qt's filter.
QString QtFilter(const std::string& filter)
{
    const QStringList parts = GbkToQString(filter).split(QLatin1Char('|'));
    QStringList descriptions;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        if (!parts[i].isEmpty()) descriptions << parts[i];
    return descriptions.join(QStringLiteral(";;"));
}

OpenPathsScript& OpenScript()
{
    static OpenPathsScript script;
    return script;
}

}  // namespace

void SetOpenPathsScript(OpenPathsScript script)
{
    OpenScript() = std::move(script);
}

std::vector<std::string> ChooseOpenFiles(HWND owner, bool several)
{
    if (OpenScript()) return OpenScript()(false);
    const QString filter = QStringLiteral("All Files (*.*)");
    QStringList paths;
    if (several) {
        paths = QFileDialog::getOpenFileNames(WidgetOfWindow(owner), QString(), QString(), filter);
    } else {
        const QString path = QFileDialog::getOpenFileName(WidgetOfWindow(owner), QString(), QString(), filter);
        if (!path.isEmpty()) paths << path;
    }
    std::vector<std::string> chosen;
    for (const QString& path : paths)
        chosen.push_back(QStringToGbk(path));
    return chosen;
}

std::vector<std::string> ChooseFolder(HWND owner, const std::string& title)
{
    if (OpenScript()) return OpenScript()(true);
    const QString path = QFileDialog::getExistingDirectory(WidgetOfWindow(owner), GbkToQString(title));
    if (path.isEmpty()) return {};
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
        const QString path = QFileDialog::getSaveFileName(
            WidgetOfWindow(owner), QString(), GbkToQString(request.defaultName), QtFilter(request.filter));
        if (!path.isEmpty()) chosen = QStringToGbk(path);
    }
    if (chosen && !request.defaultExtension.empty() && QFileInfo(GbkToQString(*chosen)).suffix().isEmpty())
        *chosen += "." + request.defaultExtension;
    return chosen;
}

std::optional<std::string> ChooseOpenFile(HWND owner, const SaveFileRequest& request)
{
    if (OpenScript()) {
        const std::vector<std::string> paths = OpenScript()(false);
        if (paths.empty()) return std::nullopt;
        return paths.front();
    }
    const QString path = QFileDialog::getOpenFileName(
        WidgetOfWindow(owner), QString(), GbkToQString(request.defaultName), QtFilter(request.filter));
    if (path.isEmpty()) return std::nullopt;
    return QStringToGbk(path);
}
