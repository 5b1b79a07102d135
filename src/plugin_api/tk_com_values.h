#pragma once
// Wide texts (BSTR), variants and byte arrays: made, copied and freed by these inline functions on
// both sides of the plug-in boundary, so that either side may free what the other made. Memory is
// the C library's, which the program and its plug-ins share.
#include "plugin_api/tk_com_interfaces.h"

#include <cstdlib>
#include <cstring>

// A text of length characters copied from text (or zeros when text is null); null when the memory
// cannot be had.
inline BSTR SysAllocStringLen(const OLECHAR* text, std::uint32_t length)
{
    if (length > (0x7FFFFFFFu - sizeof(std::uint32_t) - sizeof(OLECHAR)) / sizeof(OLECHAR)) return nullptr;
    const std::uint32_t bytes = length * sizeof(OLECHAR);
    auto* block = static_cast<unsigned char*>(std::malloc(sizeof(std::uint32_t) + bytes + sizeof(OLECHAR)));
    if (block == nullptr) return nullptr;
    std::memcpy(block, &bytes, sizeof bytes);
    BSTR result = reinterpret_cast<BSTR>(block + sizeof(std::uint32_t));
    if (text != nullptr) {
        std::memcpy(result, text, bytes);
    } else {
        std::memset(result, 0, bytes);
    }
    result[length] = 0;
    return result;
}

inline BSTR SysAllocString(const OLECHAR* text)
{
    if (text == nullptr) return nullptr;
    std::uint32_t length = 0;
    while (text[length] != 0)
        ++length;
    return SysAllocStringLen(text, length);
}

inline void SysFreeString(BSTR text)
{
    if (text != nullptr) std::free(reinterpret_cast<unsigned char*>(text) - sizeof(std::uint32_t));
}

inline std::uint32_t SysStringByteLen(BSTR text)
{
    if (text == nullptr) return 0;
    std::uint32_t bytes;
    std::memcpy(&bytes, reinterpret_cast<unsigned char*>(text) - sizeof(std::uint32_t), sizeof bytes);
    return bytes;
}

inline std::uint32_t SysStringLen(BSTR text)
{
    return SysStringByteLen(text) / sizeof(OLECHAR);
}

// A one-dimensional array of count bytes from lowerBound, zero-filled; only VT_UI1 is made.
inline SAFEARRAY* SafeArrayCreateVector(VARTYPE type, std::int32_t lowerBound, ULONG count)
{
    if (type != VT_UI1) return nullptr;
    auto* array = static_cast<SAFEARRAY*>(std::calloc(1, sizeof(SAFEARRAY)));
    if (array == nullptr) return nullptr;
    array->pvData = std::calloc(count == 0 ? 1 : count, 1);
    if (array->pvData == nullptr) {
        std::free(array);
        return nullptr;
    }
    array->cDims = 1;
    array->cbElements = 1;
    array->rgsabound[0].cElements = count;
    array->rgsabound[0].lLbound = lowerBound;
    return array;
}

// E_FAIL (and nothing freed) while the array is locked.
inline HRESULT SafeArrayDestroy(SAFEARRAY* array)
{
    if (array == nullptr) return S_OK;
    if (array->cLocks != 0) return E_FAIL;
    std::free(array->pvData);
    std::free(array);
    return S_OK;
}

// Locks the array and gives its bytes; each lock is ended by SafeArrayUnaccessData.
inline HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data)
{
    if (array == nullptr || data == nullptr) return E_INVALIDARG;
    ++array->cLocks;
    *data = array->pvData;
    return S_OK;
}

inline HRESULT SafeArrayUnaccessData(SAFEARRAY* array)
{
    if (array == nullptr || array->cLocks == 0) return E_FAIL;
    --array->cLocks;
    return S_OK;
}

inline HRESULT SafeArrayGetLBound(SAFEARRAY* array, std::uint32_t dimension, std::int32_t* bound)
{
    if (array == nullptr || bound == nullptr || dimension != 1) return E_INVALIDARG;
    *bound = array->rgsabound[0].lLbound;
    return S_OK;
}

// The upper bound is the lower bound plus the count minus one: -1 for an empty array from 0.
inline HRESULT SafeArrayGetUBound(SAFEARRAY* array, std::uint32_t dimension, std::int32_t* bound)
{
    if (array == nullptr || bound == nullptr || dimension != 1) return E_INVALIDARG;
    *bound = array->rgsabound[0].lLbound + static_cast<std::int32_t>(array->rgsabound[0].cElements) - 1;
    return S_OK;
}

inline HRESULT SafeArrayCopy(SAFEARRAY* source, SAFEARRAY** copy)
{
    if (copy == nullptr) return E_INVALIDARG;
    *copy = nullptr;
    if (source == nullptr) return S_OK;
    SAFEARRAY* made =
        SafeArrayCreateVector(VT_UI1, source->rgsabound[0].lLbound, source->rgsabound[0].cElements);
    if (made == nullptr) return E_OUTOFMEMORY;
    std::memcpy(made->pvData, source->pvData, source->rgsabound[0].cElements);
    *copy = made;
    return S_OK;
}

inline void VariantInit(VARIANT* value)
{
    std::memset(value, 0, sizeof *value);
}

// Frees what the value holds (text, array, object reference) and leaves it VT_EMPTY.
inline HRESULT VariantClear(VARIANT* value)
{
    if (value == nullptr) return E_INVALIDARG;
    if (value->vt == VT_BSTR) {
        SysFreeString(value->bstrVal);
    } else if (value->vt == VT_DISPATCH) {
        if (value->pdispVal != nullptr) value->pdispVal->Release();
    } else if (value->vt == (VT_ARRAY | VT_UI1)) {
        SafeArrayDestroy(value->parray);
    }
    VariantInit(value);
    return S_OK;
}

// A deep copy: texts and arrays are copied, objects get a reference of the copy's own.
inline HRESULT VariantCopy(VARIANT* target, const VARIANT* source)
{
    if (target == nullptr || source == nullptr) return E_INVALIDARG;
    if (target == source) return S_OK;
    VARIANT made = *source;
    if (source->vt == VT_BSTR && source->bstrVal != nullptr) {
        made.bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
        if (made.bstrVal == nullptr) return E_OUTOFMEMORY;
    } else if (source->vt == (VT_ARRAY | VT_UI1)) {
        HRESULT hr = SafeArrayCopy(source->parray, &made.parray);
        if (FAILED(hr)) return hr;
    } else if (source->vt == VT_DISPATCH && source->pdispVal != nullptr) {
        source->pdispVal->AddRef();
    }
    VariantClear(target);
    *target = made;
    return S_OK;
}
