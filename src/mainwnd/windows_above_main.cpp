#include "mainwnd/windows_above_main.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace {

class WindowsAboveMain : public QObject {
public:
    explicit WindowsAboveMain(QWidget* mainWindow) : QObject(mainWindow), m_main(mainWindow)
    {
        setObjectName(kName);
    }
    static constexpr const char* kName = "windows-above-main";

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The show event comes before the window is mapped, so the hint is there when it appears.
        if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (!widget->isWindow() || widget == m_main || m_main.isNull()) return false;
        const Qt::WindowType type = widget->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen || type == Qt::Desktop) return false;
        if (!m_main->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) return false;
        if (QWindow* window = widget->windowHandle()) window->setFlag(Qt::WindowStaysOnTopHint, true);
        return false;
    }

private:
    QPointer<QWidget> m_main;
};

}  // namespace

void KeepOpenedWindowsAboveMain(QWidget* mainWindow)
{
    if (mainWindow == nullptr || QApplication::instance() == nullptr) return;
    if (mainWindow->findChild<QObject*>(WindowsAboveMain::kName, Qt::FindDirectChildrenOnly) != nullptr) return;
    QApplication::instance()->installEventFilter(new WindowsAboveMain(mainWindow));
}
