#pragma once
// The Reversi plug-in object that the program creates from this library: its identity texts, and
// Init and Uninit, which connect the game to the plug-in's module site and the program's menus and
// let them go again. The site's events reach the game through an event sink of its own; the menu
// items (the game in the tray menu, the invitation in a chat window's plug-in menu) call back here.
#include "plugin_api/tk_com_object.h"
#include "plugin_api/tk_object_model.h"

#include <memory>

class LanGameLink;
class CSiteEventSink;

constexpr CLSID CLSID_PelorinGameModule = {
    0xC1C9FC9E, 0x12CB, 0x4E99, {0xB2, 0x13, 0xF3, 0xEE, 0xB8, 0x3E, 0xB9, 0x6D}};

class CPelorinGameModule : public DispatchObject<ITKPlugin, ITKMenuCallback> {
public:
    CPelorinGameModule();

    HRESULT GetProgID(BSTR* progId) override;
    HRESULT GetName(BSTR* name) override;
    HRESULT GetDescription(BSTR* text) override;
    HRESULT GetAuthor(BSTR* text) override;
    HRESULT GetSite(IDispatch** site) override;
    HRESULT Init(IDispatch* site) override;
    HRESULT Uninit() override;
    // Opens the game window: the plug-in page's settings button is the program's way to the game.
    HRESULT ShowSettings() override;

    // The game item opens the game window; the invite item invites the chat partner.
    HRESULT OnCommand(std::int32_t kind, std::int32_t id, VARIANT selection) override;
    // Both items always act, so they stay enabled under their own texts.
    HRESULT OnUpdate(std::int32_t kind, std::int32_t id, VARIANT selection, BSTR* caption,
                     std::int32_t* state) override;

    // Objects of this library still alive (plug-in objects, sinks, game windows).
    static int LiveObjects();

protected:
    ~CPelorinGameModule() override;
    void* InterfaceFor(const IID& iid) override;

private:
    void Disconnect();
    void AddMenuItems();
    void RemoveMenuItems();
    IDispatch* Callback() { return static_cast<ITKMenuCallback*>(this); }

    ITKModuleSite* m_site = nullptr;
    ITKRoot* m_root = nullptr;
    ITKMenu* m_menu = nullptr;
    std::int32_t m_gameItem = -1;
    std::int32_t m_inviteItem = -1;
    CSiteEventSink* m_sink = nullptr;
    std::uintptr_t m_cookie = 0;
    IConnectionPoint* m_point = nullptr;
    std::unique_ptr<LanGameLink> m_game;
};
