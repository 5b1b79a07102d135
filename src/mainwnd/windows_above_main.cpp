#include "mainwnd/windows_above_main.h"

#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace {

constexpr const char* kConnectionName = "windows-above-main";

// The program's own windows that the user works in; menus, tips and notices lie above everything anyway.
bool IsWorkingWindow(const QWindow& window)
{
    switch (window.type()) {
        case Qt::Popup:
        case Qt::ToolTip:
        case Qt::SplashScreen:
        case Qt::Desktop:
        case Qt::Tool:
            return false;
        default:
            return true;
    }
}

}  // namespace

void LetOpenedWindowsAboveMain(QWidget* mainWindow)
{
    if (mainWindow == nullptr || qGuiApp == nullptr) return;
    if (mainWindow->findChild<QObject*>(kConnectionName, Qt::FindDirectChildrenOnly) != nullptr) return;
    // A child of the main window carries the connection, so that it ends with the window.
    auto* link = new QObject(mainWindow);
    link->setObjectName(kConnectionName);
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, link,
                     [main = QPointer<QWidget>(mainWindow)](QWindow* focus) {
                         QWindow* own = main ? main->windowHandle() : nullptr;
                         if (own == nullptr) return;
                         if (focus == nullptr || focus == own)
                             own->setFlag(Qt::WindowStaysOnTopHint, true);
                         else if (IsWorkingWindow(*focus))
                             own->setFlag(Qt::WindowStaysOnTopHint, false);
                     });
}
