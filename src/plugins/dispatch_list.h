#pragma once
// The entries of a collection object: dispatch pointers in the order they were added, each with a
// reference of the list's own (a null entry is kept as null). The data-set and buddy collections
// share it.
#include "plugin_api/tk_com_interfaces.h"
#include "plugin_api/tk_com_object.h"

#include <cstdint>
#include <vector>

class DispatchList {
public:
    DispatchList() = default;
    ~DispatchList() { Clear(); }
    DispatchList(const DispatchList&) = delete;
    DispatchList& operator=(const DispatchList&) = delete;

    // The entry at index queried for iid: E_FAIL outside the list, E_NOINTERFACE for a null entry.
    HRESULT Item(std::int32_t index, const IID& iid, IDispatch** entry) const;
    HRESULT GetCount(std::int32_t* count) const;
    HRESULT Add(IDispatch* entry);
    // Releases the entry and moves the later ones down; E_FAIL outside the list.
    HRESULT Remove(std::int32_t index);
    void Clear();
    const std::vector<IDispatch*>& Entries() const { return m_entries; }

private:
    std::vector<IDispatch*> m_entries;
};

// A collection object over a DispatchList: Item hands out entries queried for ItemIid.
template <class Collection, const IID& ItemIid>
class DispatchListObject : public DispatchObject<Collection> {
public:
    // E_FAIL when index is outside the list.
    HRESULT Item(std::int32_t index, IDispatch** entry) override { return m_entries.Item(index, ItemIid, entry); }
    HRESULT GetCount(std::int32_t* count) override { return m_entries.GetCount(count); }
    // A null entry is kept as null.
    HRESULT Add(IDispatch* entry) override { return m_entries.Add(entry); }
    HRESULT Remove(std::int32_t index) override { return m_entries.Remove(index); }

protected:
    DispatchList m_entries;
};
