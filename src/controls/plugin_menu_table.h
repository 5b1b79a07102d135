#pragma once
// The plug-ins' menu items: one table for the whole run, whichever menu object a plug-in added
// through. Each item names the menu kind it goes into (TKMenuKind), where it goes (anchor and path)
// and the callback that hears its command; command ids count up from 40000 and are never reused.
#include "platform/com_ptr.h"
#include "platform/win_types.h"
#include "plugin_api/tk_object_model.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

inline constexpr UINT kFirstPluginCommand = 40000;
// Items up to this id are asked for their state while their menu opens; later ones show as added.
inline constexpr UINT kLastUpdatedPluginCommand = 42000;

struct PluginMenuItem {
    std::int32_t kind = 0;
    std::string anchor;  // GBK, at most 255 bytes: the text of the item it goes before
    ComPtr<IDispatch> callback;
    std::string path;  // GBK, at most 255 bytes
    std::int32_t order = 0;
    std::int32_t id = 0;
};

// Hears every change of the table while it lives, for controls that depend on it (a plug-in button
// greyed while its menu kind has no item).
class PluginMenuWatch {
public:
    explicit PluginMenuWatch(std::function<void()> changed);
    ~PluginMenuWatch();
    PluginMenuWatch(const PluginMenuWatch&) = delete;
    PluginMenuWatch& operator=(const PluginMenuWatch&) = delete;

private:
    friend void NotifyPluginMenuWatches();
    std::function<void()> m_changed;
};

// The items in the order they were added.
const std::vector<PluginMenuItem>& PluginMenuItems();
// The first item with that command id, or null.
const PluginMenuItem* FindPluginMenuItem(UINT id);
bool HasPluginMenuItems(std::int32_t kind);

// The work of ITKMenu::AddItem and RemoveItem (texts in GBK).
HRESULT AddPluginMenuItem(std::int32_t kind, const std::string& anchor, IDispatch* callback, const std::string& path,
                          std::int32_t order, std::int32_t* id);
HRESULT RemovePluginMenuItem(std::int32_t kind, std::int32_t id, IDispatch* callback);
// Empties the table (its callbacks released); the id counter goes on. For the end of the run and tests.
void ClearPluginMenuItems();

// The levels of a path: "@@" separates them, except at the very start, where it belongs to the text.
std::vector<std::string> SplitMenuPath(const std::string& path);

// What an item's callback answered while its menu opened.
struct PluginItemUpdate {
    std::string caption;  // GBK; empty keeps the item's text
    std::int32_t state = 0;  // 1 greyed, 2 checked
};
// Asks the callback of item id; false when there is no such item, or it failed or threw.
bool AskPluginMenuItem(UINT id, PluginItemUpdate& update);

// What the plug-in gets with a command: a data set or collection, or null for an empty VARIANT.
using PluginSelectionMaker = std::function<ComPtr<IDispatch>(std::int32_t kind)>;
// For a command id from 40000 up whose item is of one of the kinds: calls the item's OnCommand with
// the selection that makeSelection gives (none: an empty VARIANT). A callback that fails or throws
// is passed over. TRUE when an item of those kinds was found.
BOOL RunPluginMenuCommand(UINT id, const std::vector<std::int32_t>& kinds,
                          const PluginSelectionMaker& makeSelection = nullptr);
