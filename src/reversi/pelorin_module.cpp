/*
 * Joins the game to the program through COM and takes the connection down again. Init accepts a
 * site, gets the root and menu through it, builds the LanGameLink and lastly subscribes a sink;
 * from then on events run from site to sink to game, while menu clicks arrive in OnCommand. Uninit
 * withdraws the items and the subscription but keeps the game object, site and root, which are let
 * go by the destructor or replaced by another Init. Plug-in objects, sinks and game windows share
 * one live counter.
 */
#include "reversi/pelorin_module.h"

#include "reversi/com_query.h"
#include "reversi/com_text.h"
#include "reversi/game_dlg.h"
#include "reversi/lan_game_link.h"

#include <atomic>
#include <exception>

using namespace Qt::StringLiterals;

namespace {

std::atomic<int> g_liveObjects{0};

// The game in a submenu of the tray menu before its exit item; the invitation in the plug-in menu
// of a one-to-one chat window, whose selection is the chat partner.
const QString kGameItemAnchor = u"退出(&C)"_s;
const QString kGameItemPath = u"休闲游戏||@@黑白棋游戏"_s;
constexpr std::int32_t kGameItemOrder = 50;
const QString kInviteItemPath = u"邀请对方玩黑白棋游戏"_s;
constexpr std::int32_t kInviteItemOrder = 150;

// Shared by the identity getters, so a null out pointer gives E_INVALIDARG in each of them. By COM
// convention the caller frees the string.
HRESULT GiveText(BSTR* out, const QString& text)
{
    if (out == nullptr) return E_INVALIDARG;
    *out = NewBstr(text);
    return S_OK;
}

}  // namespace

// Hears the site's events and hands them to the game until the plug-in lets it go.
class CSiteEventSink : public DispatchObject<IDispatch> {
public:
    explicit CSiteEventSink(LanGameLink* game) : m_game(game) { ++g_liveObjects; }
    // The site may still hold a reference to the sink after the plug-in lets go. Once the pointer
    // is cleared, a late event returns S_OK without touching the destroyed game.
    void Detach() { m_game = nullptr; }

    HRESULT Invoke(DISPID id, const IID&, std::uint32_t, std::uint16_t, DISPPARAMS* params, VARIANT* result, void*,
                   std::uint32_t*) override
    {
        // Filled before the early return below, so an ignored event still answers with an integer
        // 0.
        if (result != nullptr) {
            result->vt = VT_I4;
            result->lVal = 0;
        }
        if (m_game == nullptr || params == nullptr) return S_OK;
        // Arguments come last first.
        const auto text = [params](std::uint32_t index) {
            // With three arguments, index 0 reads rgvarg[2] and index 2 reads rgvarg[0]. The
            // subtraction is unsigned and would wrap for an index beyond the count, which is why
            // cArgs is compared before text is called.
            const VARIANT& arg = params->rgvarg[params->cArgs - 1 - index];
            return arg.vt == VT_BSTR ? FromBstr(arg.bstrVal) : QString();
        };
        // C++ exceptions must not cross the COM boundary into the caller, so they become a failure
        // code.
        try {
            if (id == TK_OnDataReceived && params->cArgs == 1) m_game->OnDataReceived(text(0));
            if (id == TK_OnViewData && params->cArgs == 2) m_game->OnViewData(text(0), text(1));
            if (id == TK_OnSendDataResult && params->cArgs == 3) {
                // The outcome is the third argument and thus the first array entry; a type other
                // than VT_I4 is reported as -1.
                const VARIANT& outcome = params->rgvarg[0];
                m_game->OnSendDataResult(text(0), text(1), outcome.vt == VT_I4 ? outcome.lVal : -1);
            }
        } catch (const std::exception&) {
            return E_FAIL;
        }
        return S_OK;
    }

protected:
    ~CSiteEventSink() override { --g_liveObjects; }
    void* InterfaceFor(const IID& iid) override
    {
        const bool offered = iid == IID_IUnknown || iid == IID_IDispatch || iid == DIID__ITKModuleSiteEvents;
        return offered ? static_cast<IDispatch*>(this) : nullptr;
    }

private:
    LanGameLink* m_game;
};

CPelorinGameModule::CPelorinGameModule()
{
    ++g_liveObjects;
}

CPelorinGameModule::~CPelorinGameModule()
{
    // The sink has to lose its game pointer before the game is destroyed, and the game goes before
    // the site and root it was built with.
    Disconnect();
    m_game.reset();
    if (m_menu != nullptr) m_menu->Release();
    if (m_root != nullptr) m_root->Release();
    if (m_site != nullptr) m_site->Release();
    --g_liveObjects;
}

int CPelorinGameModule::LiveObjects()
{
    return g_liveObjects;
}

void* CPelorinGameModule::InterfaceFor(const IID& iid)
{
    if (iid == IID_ITKMenuCallback) return static_cast<ITKMenuCallback*>(this);
    // Both bases lead to IDispatch, so one of them has to be chosen. COM identity requires the
    // same IUnknown pointer for every query, hence the fixed choice of the ITKPlugin side.
    const bool offered = iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_ITKPlugin;
    return offered ? static_cast<ITKPlugin*>(this) : nullptr;
}

HRESULT CPelorinGameModule::GetProgID(BSTR* progId)
{
    return GiveText(progId, u"Tovik.PelorinGame"_s);
}

HRESULT CPelorinGameModule::GetName(BSTR* name)
{
    return GiveText(name, u"黑白棋游戏"_s);
}

HRESULT CPelorinGameModule::GetDescription(BSTR* text)
{
    return GiveText(text, u"可人机对战，局域网内对战"_s);
}

HRESULT CPelorinGameModule::GetAuthor(BSTR* text)
{
    return GiveText(text, QStringLiteral(PELORIN_AUTHOR));
}

HRESULT CPelorinGameModule::GetSite(IDispatch** site)
{
    if (site == nullptr) return E_INVALIDARG;
    *site = m_site;
    if (m_site == nullptr) return E_FAIL;
    // The caller receives a reference of its own and must release it.
    m_site->AddRef();
    return S_OK;
}

HRESULT CPelorinGameModule::Init(IDispatch* site)
{
    if (site == nullptr) return E_INVALIDARG;
    try {
        void* asked = nullptr;
        const HRESULT hr = site->QueryInterface(IID_ITKModuleSite, &asked);
        if (FAILED(hr) && hr != E_NOINTERFACE) return E_FAIL;
        if (asked == nullptr) return E_FAIL;
        // The earlier connection is torn down only once the new site has been accepted, so a
        // refused site leaves a running game untouched. The order matters: the sink is detached
        // before the game it points to is destroyed.
        RemoveMenuItems();
        Disconnect();
        m_game.reset();
        if (m_site != nullptr) m_site->Release();
        // Takes over the reference that QueryInterface added, so no AddRef follows. Since it was
        // taken before the old site was released, passing the same site again works too.
        m_site = static_cast<ITKModuleSite*>(asked);
        if (m_root != nullptr) m_root->Release();
        IDispatch* root = nullptr;
        m_site->GetRoot(&root);
        // A program without a root object (or menus) gets the game without its menu items.
        m_root = QueryAs<ITKRoot>(root, IID_ITKRoot);
        if (root != nullptr) root->Release();
        m_game = std::make_unique<LanGameLink>(m_site, m_root);
        AddMenuItems();
        // The library stays loaded while a game window lives.
        m_game->SetDialogMade([](CGameDlg& dialog) {
            ++g_liveObjects;
            // The destroyed signal comes when the window object is deleted, not when it is merely
            // closed or hidden, so the count covers its whole life.
            QObject::connect(&dialog, &QObject::destroyed, [] { --g_liveObjects; });
        });

        IConnectionPointContainer* container = nullptr;
        if (FAILED(m_site->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container))) ||
            container == nullptr)
            return E_FAIL;
        const HRESULT found = container->FindConnectionPoint(DIID__ITKModuleSiteEvents, &m_point);
        container->Release();
        if (FAILED(found) || m_point == nullptr) return E_FAIL;
        m_sink = new CSiteEventSink(m_game.get());
        // If the subscription fails, Disconnect releases the point and the sink; with the cookie
        // still 0 it skips Unadvise.
        if (FAILED(m_point->Advise(static_cast<IDispatch*>(m_sink), &m_cookie))) {
            Disconnect();
            return E_FAIL;
        }
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

// Can run in any state and more than once, because each pointer is cleared after its release and a
// zero cookie means there is no subscription to end.
void CPelorinGameModule::Disconnect()
{
    if (m_point != nullptr) {
        if (m_cookie != 0) m_point->Unadvise(m_cookie);
        m_point->Release();
        m_point = nullptr;
    }
    m_cookie = 0;
    if (m_sink != nullptr) {
        m_sink->Detach();
        m_sink->Release();
        m_sink = nullptr;
    }
}

// Assigns m_menu without releasing an old value, so RemoveMenuItems has to come first, as it does
// in Init.
void CPelorinGameModule::AddMenuItems()
{
    if (m_root == nullptr) return;
    IDispatch* menu = nullptr;
    if (FAILED(m_root->GetObject(ToBstr(u"Tovik.Menu"_s).get(), &menu))) menu = nullptr;
    m_menu = QueryAs<ITKMenu>(menu, IID_ITKMenu);
    if (menu != nullptr) menu->Release();
    if (m_menu == nullptr) return;
    // A path this kind has already (a second Init) answers with the existing item's id.
    m_menu->AddItem(TK_MenuTray, ToBstr(kGameItemAnchor).get(), Callback(), ToBstr(kGameItemPath).get(),
                    kGameItemOrder, &m_gameItem);
    m_menu->AddItem(TK_MenuChatPlugins, ToBstr(QString()).get(), Callback(), ToBstr(kInviteItemPath).get(),
                    kInviteItemOrder, &m_inviteItem);
}

void CPelorinGameModule::RemoveMenuItems()
{
    if (m_menu == nullptr) return;
    // A refused removal leaves the item in the program's table; the rest of the clean-up goes on.
    m_menu->RemoveItem(TK_MenuTray, m_gameItem, Callback());
    m_menu->RemoveItem(TK_MenuChatPlugins, m_inviteItem, Callback());
    m_menu->Release();
    m_menu = nullptr;
    // Back to -1, the mark for no item, which OnCommand refuses to match.
    m_gameItem = m_inviteItem = -1;
}

HRESULT CPelorinGameModule::OnCommand(std::int32_t, std::int32_t id, VARIANT selection)
{
    if (!m_game) return S_OK;
    try {
        // The extra test matters when an item was never added: its id is still -1, and a command
        // carrying -1 would otherwise match it.
        if (id == m_gameItem && id != -1) m_game->OpenDialog();
        if (id == m_inviteItem && id != -1) m_game->InviteChatPartner(selection);
    } catch (...) {
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CPelorinGameModule::OnUpdate(std::int32_t, std::int32_t, VARIANT, BSTR*, std::int32_t*)
{
    return S_OK;
}

HRESULT CPelorinGameModule::Uninit()
{
    RemoveMenuItems();
    Disconnect();
    if (m_game) m_game->CloseDialog();
    return S_OK;
}

HRESULT CPelorinGameModule::ShowSettings()
{
    if (m_game) m_game->OpenDialog();
    return S_OK;
}
