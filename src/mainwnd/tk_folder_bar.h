#pragma once
// The folder-bar object plug-ins create ("Tovik.TKFolderBar"): puts a plug-in's window into the main
// window's folder bar as a new folder. It keeps no state; the bar's plug-in folders are given back to
// their plug-ins before the plug-ins go, so the bar never deletes a window whose code may be unloaded.
#include "plugin_api/tk_com_object.h"
#include "plugin_api/tk_object_model.h"

class CGfxOutBarCtrl;
class CMainDlg;

class CTKFolderBar : public DispatchObject<ITKFolderBar> {
public:
    CTKFolderBar() = default;

    // window: the address of one of this program's widgets (a plug-in's, in process). S_FALSE without
    // a main window, for 0, for an address that is no live widget, and for the bar, a window that holds
    // it or one that already is a folder.
    HRESULT AddFolder(BSTR caption, std::uintptr_t window, std::int32_t* index) override;

protected:
    void* InterfaceFor(const IID& iid) override;
};

// Makes the class creatable through CoCreateInstance; calling it again changes nothing.
void RegisterFolderBarClass();
// The main window whose bar takes the folders, from when it is set up until it goes (null).
void SetFolderBarWindow(CMainDlg* main);

// Takes the folders that plug-ins added out of the bar and their windows out of it (hidden, without a
// parent; the plug-ins still own them). The main window calls it before it releases its plug-ins.
void TakeBackPluginFolders(CGfxOutBarCtrl& bar);
