/*
 * Keeps the plug-ins' items in one process-wide vector that lookups search from front to back, and
 * a list of watches that are told after an item is added, removed or the table is emptied. A
 * command goes from its id to the item and from there to the callback, whose ITKMenuCallback
 * interface is queried at each call instead of being stored. Plug-in code can come back into these
 * functions while it is called, so what is needed later is copied or held beforehand. No lock is
 * taken, so calls belong on one thread.
 */
#include "controls/plugin_menu_table.h"

#include "common/string_helpers.h"
#include "platform/com_text.h"

#include <algorithm>

namespace {

std::vector<PluginMenuItem>& Table()
{
    static std::vector<PluginMenuItem> table;
    return table;
}

// Neither a removal nor ClearPluginMenuItems() sets this back, so an id left in an old menu cannot
// reach a newer item.
std::int32_t g_nextId = static_cast<std::int32_t>(kFirstPluginCommand);

// At most 255 bytes, a double-byte character that would be cut in two left out.
std::string CutTo255(const std::string& text)
{
    // The last of the 256 bytes is for the terminator. Text after an embedded null byte is lost
    // too, as the source is passed as a C string.
    char field[256];
    CopyStringN(field, text.c_str(), sizeof field);
    return field;
}

// Null when the item has no callback or its object does not offer the interface. The result holds
// its own reference, so the object stays alive even if the item leaves the table.
ComPtr<ITKMenuCallback> CallbackOf(const PluginMenuItem& item)
{
    ComPtr<ITKMenuCallback> callback;
    if (item.callback) item.callback->QueryInterface(IID_ITKMenuCallback, callback.OutVoid());
    return callback;
}

std::vector<PluginMenuWatch*>& Watches()
{
    static std::vector<PluginMenuWatch*> watches;
    return watches;
}

}  // namespace

PluginMenuWatch::PluginMenuWatch(std::function<void()> changed) : m_changed(std::move(changed))
{
    // The list keeps this object's address, which is why a watch cannot be copied.
    Watches().push_back(this);
}

PluginMenuWatch::~PluginMenuWatch()
{
    std::erase(Watches(), this);
}

void NotifyPluginMenuWatches()
{
    // A copy: a watch may go while the others are told.
    const std::vector<PluginMenuWatch*> watches = Watches();
    // Each pointer of the copy is looked up in the live list before it is used: if the handler of
    // watch A destroys watch B, B is no longer found and is skipped.
    for (PluginMenuWatch* watch : watches)
        if (std::find(Watches().begin(), Watches().end(), watch) != Watches().end() && watch->m_changed)
            watch->m_changed();
}

const std::vector<PluginMenuItem>& PluginMenuItems()
{
    return Table();
}

// The pointer leads into the table's vector: adding, removing or clearing items can invalidate it,
// so callers take what they need before plug-in code runs.
const PluginMenuItem* FindPluginMenuItem(UINT id)
{
    for (const PluginMenuItem& item : Table())
        if (static_cast<UINT>(item.id) == id) return &item;
    return nullptr;
}

bool HasPluginMenuItems(std::int32_t kind)
{
    return std::any_of(Table().begin(), Table().end(), [kind](const PluginMenuItem& item) { return item.kind == kind; });
}

HRESULT AddPluginMenuItem(std::int32_t kind, const std::string& anchor, IDispatch* callback, const std::string& path,
                          std::int32_t order, std::int32_t* id)
{
    if (id == nullptr) return E_POINTER;
    *id = -1;
    // A plug-in that starts twice finds its item again by the error's id.
    for (const PluginMenuItem& item : Table()) {
        // The item found keeps its first callback, anchor and order; the ones passed now are not
        // stored.
        if (item.kind == kind && item.path == path) {
            *id = item.id;
            return E_FAIL;
        }
    }
    Table().push_back({kind, CutTo255(anchor), ComPtr<IDispatch>::Share(callback), CutTo255(path), order, g_nextId++});
    *id = Table().back().id;
    // Told only after the id is written: a handler may change the table, and back() could then be
    // another item.
    NotifyPluginMenuWatches();
    return S_OK;
}

HRESULT RemovePluginMenuItem(std::int32_t kind, std::int32_t id, IDispatch* callback)
{
    auto& table = Table();
    // All three must match. The callback is compared as a pointer, so it has to be the same
    // interface pointer that was given when the item was added.
    const auto found = std::find_if(table.begin(), table.end(), [&](const PluginMenuItem& item) {
        return item.kind == kind && item.id == id && item.callback.Get() == callback;
    });
    if (found == table.end()) return E_FAIL;
    // Released after the erase: a callback's destructor may reach the table again.
    const ComPtr<IDispatch> released = std::move(found->callback);
    table.erase(found);
    NotifyPluginMenuWatches();
    return S_OK;
}

void ClearPluginMenuItems()
{
    // Released outside the table: a callback's destructor may reach the table again.
    std::vector<PluginMenuItem> gone;
    gone.swap(Table());
    // The watches already find an empty table here, while the old callbacks live on until the
    // function returns.
    NotifyPluginMenuWatches();
}

std::vector<std::string> SplitMenuPath(const std::string& path)
{
    std::vector<std::string> levels;
    if (path.empty()) return levels;
    std::string rest = path;
    for (;;) {
        const std::size_t at = rest.find("@@");
        // "A@@B" gives "A" and "B", and "A@@" gives "A" and an empty level. A separator at the
        // start of what is left ends the splitting: "@@A@@B" stays one level, and "A@@@@B" gives
        // "A" and "@@B".
        if (at == std::string::npos || at == 0) break;
        levels.push_back(rest.substr(0, at));
        rest = rest.substr(at + 2);
    }
    levels.push_back(rest);
    return levels;
}

bool AskPluginMenuItem(UINT id, PluginItemUpdate& update)
{
    const PluginMenuItem* item = FindPluginMenuItem(id);
    if (item == nullptr) return false;
    const ComPtr<ITKMenuCallback> callback = CallbackOf(*item);
    if (!callback) return false;
    ScopedBstr caption;
    std::int32_t state = 0;
    VARIANT nothing;
    VariantInit(&nothing);
    try {
        if (FAILED(callback->OnUpdate(item->kind, item->id, nothing, caption.Out(), &state))) return false;
    } catch (...) {
        return false;
    }
    // Written only after the callback succeeded, so on false the caller's values are untouched.
    update.caption = caption.Gbk();
    update.state = state;
    return true;
}

BOOL RunPluginMenuCommand(UINT id, const std::vector<std::int32_t>& kinds, const PluginSelectionMaker& makeSelection)
{
    if (id < kFirstPluginCommand) return FALSE;
    const PluginMenuItem* item = FindPluginMenuItem(id);
    if (item == nullptr || std::find(kinds.begin(), kinds.end(), item->kind) == kinds.end()) return FALSE;
    // The callback and kind are held here: the plug-in may remove its item while it runs.
    const ComPtr<ITKMenuCallback> callback = CallbackOf(*item);
    const std::int32_t kind = item->kind;
    const std::int32_t itemId = item->id;
    // The item was found, so the command counts as handled although nobody hears it.
    if (!callback) return TRUE;
    const ComPtr<IDispatch> selection = makeSelection ? makeSelection(kind) : ComPtr<IDispatch>();
    VARIANT argument;
    VariantInit(&argument);
    // The argument only borrows the pointer; selection owns the reference until the function
    // returns, so the VARIANT must not be cleared as well. Without a selection it stays VT_EMPTY.
    if (selection) {
        argument.vt = VT_DISPATCH;
        argument.pdispVal = selection.Get();
    }
    try {
        callback->OnCommand(kind, itemId, argument);
    } catch (...) {
    }
    return TRUE;
}
