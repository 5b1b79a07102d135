/*
 * Serves the snapshot's properties through four shared helpers that convert between the GBK fields
 * and the callers' BSTRs; getters refuse a null target with E_INVALIDARG, while setters return
 * S_OK.
 */
#include "plugins/tk_buddy.h"

#include "platform/com_text.h"
#include "plugins/buddy_icon_source.h"

void* CTKBuddy::InterfaceFor(const IID& iid)
{
    // The three ids share one pointer, as COM identity asks for IUnknown.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_ITKBuddy) return static_cast<ITKBuddy*>(this);
    return nullptr;
}

HRESULT CTKBuddy::GetText(const std::string& field, BSTR* text)
{
    if (text == nullptr) return E_INVALIDARG;
    *text = GbkToBstr(field);
    return S_OK;
}

HRESULT CTKBuddy::SetText(std::string& field, BSTR text)
{
    field = BstrToGbk(text);
    return S_OK;
}

HRESULT CTKBuddy::GetNumber(std::int32_t field, std::int32_t* value)
{
    if (value == nullptr) return E_INVALIDARG;
    *value = field;
    return S_OK;
}

HRESULT CTKBuddy::SetNumber(std::int32_t& field, std::int32_t value)
{
    field = value;
    return S_OK;
}

HRESULT CTKBuddy::GetIcon(VARIANT_BOOL firstList, std::uintptr_t* icon)
{
    if (icon == nullptr) return E_INVALIDARG;
    *icon = MakeBuddyIcon(firstList == VARIANT_TRUE, m_icon);
    // Only the exact value VARIANT_TRUE (-1) chooses the first list; a caller passing 1 gets the
    // other.
    return S_OK;
}

HRESULT CTKBuddy::SetIcon(VARIANT_BOOL /*firstList*/, std::int32_t index)
{
    m_icon = index;
    return S_OK;
}
