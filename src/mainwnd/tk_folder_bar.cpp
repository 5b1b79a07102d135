#include "mainwnd/tk_folder_bar.h"

#include "mainwnd/gfx_out_bar_ctrl.h"
#include "mainwnd/main_dlg.h"
#include "platform/com_class_table.h"
#include "platform/com_ptr.h"
#include "platform/com_text.h"
#include "plugin_api/tk_com_class_factory.h"

#include <QApplication>
#include <QPointer>

#include <algorithm>
#include <vector>

namespace {

// The main window that plug-ins add folders to, while it is set up.
QPointer<CMainDlg>& FolderBarWindow()
{
    static QPointer<CMainDlg> window;
    return window;
}

std::vector<QPointer<QWidget>>& PluginBodies()
{
    static std::vector<QPointer<QWidget>> bodies;
    return bodies;
}

// The widget at that address, when the program has one there: a stale or foreign number is no widget.
QWidget* LiveWidgetAt(std::uintptr_t address)
{
    const QWidgetList all = QApplication::allWidgets();
    const auto found = std::find_if(all.begin(), all.end(), [address](QWidget* widget) {
        return reinterpret_cast<std::uintptr_t>(widget) == address;
    });
    return found != all.end() ? *found : nullptr;
}

bool IsFolderBody(const CGfxOutBarCtrl& bar, const QWidget* widget)
{
    for (int folder = 0; folder < bar.GetFolderCount(); ++folder)
        if (bar.GetFolderChild(folder) == widget) return true;
    return false;
}

// A plug-in that deletes its window takes its folder with it (the folder's pointer may not be
// cleared yet while the window is being destroyed).
void DropFolderOf(CGfxOutBarCtrl& bar, const QObject* gone)
{
    for (int folder = bar.GetFolderCount() - 1; folder >= 0; --folder) {
        const QObject* body = bar.GetFolderChild(folder);
        if (body == nullptr || body == gone) bar.RemoveFolder(folder);
    }
}

bool IsPluginBody(const QWidget* body)
{
    const auto& bodies = PluginBodies();
    return body != nullptr && std::find(bodies.begin(), bodies.end(), body) != bodies.end();
}

}  // namespace

void* CTKFolderBar::InterfaceFor(const IID& iid)
{
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_ITKFolderBar) return static_cast<ITKFolderBar*>(this);
    return nullptr;
}

HRESULT CTKFolderBar::AddFolder(BSTR caption, std::uintptr_t window, std::int32_t* index)
{
    // A plug-in makes the object on its own: the main window is the one that stands.
    CMainDlg* main = FolderBarWindow().data();
    if (main == nullptr || window == 0) return S_FALSE;
    QWidget* body = LiveWidgetAt(window);
    CGfxOutBarCtrl& bar = main->FolderBar();
    // The bar itself, a window that holds it or one that already is a folder cannot become a folder.
    if (body == nullptr || body == &bar || body->isAncestorOf(&bar) || IsFolderBody(bar, body)) return S_FALSE;
    body->hide();
    body->setParent(&bar);
    const int added = bar.AddFolderBar(BstrToGbk(caption).c_str(), body, 0);
    PluginBodies().emplace_back(body);
    QObject::connect(body, &QObject::destroyed, &bar, [&bar](QObject* gone) { DropFolderOf(bar, gone); });
    bar.update();
    if (index != nullptr) *index = added;
    return S_OK;
}

void SetFolderBarWindow(CMainDlg* main)
{
    FolderBarWindow() = main;
}

void RegisterFolderBarClass()
{
    RegisterClassObject(CLSID_TKFolderBar,
                        ComPtr<ComClassFactory<CTKFolderBar>>::Adopt(new ComClassFactory<CTKFolderBar>).Get());
}

void TakeBackPluginFolders(CGfxOutBarCtrl& bar)
{
    for (int folder = bar.GetFolderCount() - 1; folder >= 0; --folder) {
        QWidget* body = bar.GetFolderChild(folder);
        if (!IsPluginBody(body)) continue;
        bar.RemoveFolder(folder);
        QObject::disconnect(body, &QObject::destroyed, &bar, nullptr);
        body->hide();
        body->setParent(nullptr);
    }
    PluginBodies().clear();
}
