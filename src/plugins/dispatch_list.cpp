/*
 * Keeps reference counts in step with the slots: adding a pointer takes one reference, removing or
 * clearing gives it back, and a lookup hands out a further one through QueryInterface, which the
 * caller releases.
 */
#include "plugins/dispatch_list.h"

HRESULT DispatchList::Item(std::int32_t index, const IID& iid, IDispatch** entry) const
{
    if (entry == nullptr) return E_INVALIDARG;
    *entry = nullptr;
    if (index < 0 || static_cast<size_t>(index) >= m_entries.size()) return E_FAIL;
    IDispatch* held = m_entries[static_cast<size_t>(index)];
    if (held == nullptr) return E_NOINTERFACE;
    return held->QueryInterface(iid, reinterpret_cast<void**>(entry));
}

HRESULT DispatchList::GetCount(std::int32_t* count) const
{
    if (count == nullptr) return E_INVALIDARG;
    *count = static_cast<std::int32_t>(m_entries.size());
    return S_OK;
}

HRESULT DispatchList::Add(IDispatch* entry)
{
    if (entry != nullptr) entry->AddRef();
    m_entries.push_back(entry);
    return S_OK;
}

HRESULT DispatchList::Remove(std::int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_entries.size()) return E_FAIL;
    IDispatch* gone = m_entries[static_cast<size_t>(index)];
    m_entries.erase(m_entries.begin() + index);
    // Released after the erase, so that an entry whose destruction calls back finds the list
    // already without it.
    if (gone != nullptr) gone->Release();
    return S_OK;
}

void DispatchList::Clear()
{
    // An entry's release may reach back into the list: empty it first.
    auto entries = std::move(m_entries);
    // A moved-from vector is valid but not certain to be empty; this makes it so.
    m_entries.clear();
    for (IDispatch* entry : entries) {
        if (entry != nullptr) entry->Release();
    }
}
