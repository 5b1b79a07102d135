#pragma once
// A data set: keyed, typed values (32-bit integer, double, text, bytes, object) that plug-ins and the
// program exchange, with an XML text form ("TovikData"). Keys are GBK texts compared byte for byte;
// enumeration follows the order in which keys were first set.
#include "plugin_api/tk_com_object.h"
#include "plugin_api/tk_plugin.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class CTKData : public DispatchObject<ITKData> {
public:
    CTKData() = default;

    HRESULT SetLong(BSTR key, std::int32_t value) override;
    HRESULT GetLong(BSTR key, std::int32_t* value) override;
    HRESULT SetString(BSTR key, BSTR value) override;
    HRESULT GetString(BSTR key, BSTR* value) override;
    HRESULT SetDouble(BSTR key, double value) override;
    HRESULT GetDouble(BSTR key, double* value) override;
    // A negative length stores the key as bytes without an array, which the byte getters refuse.
    HRESULT SetBytes(BSTR key, std::uint8_t* data, std::int32_t length) override;
    HRESULT GetBytesLength(BSTR key, std::int32_t* length) override;
    // Copies at most size bytes.
    HRESULT GetBytes(BSTR key, std::uint8_t* buffer, std::int32_t size) override;
    HRESULT SetData(BSTR key, IDispatch* data) override;
    HRESULT GetData(BSTR key, IDispatch** data) override;
    HRESULT SetObject(BSTR key, IDispatch* object) override;
    HRESULT GetObject(BSTR key, IDispatch** object) override;
    HRESULT SetCollection(BSTR key, IDispatch* collection) override;
    HRESULT GetCollection(BSTR key, IDispatch** collection) override;
    HRESULT ToXML(BSTR* xml) override;
    // S_FALSE, and the set unchanged, when the text does not parse or its root is not "TovikData".
    HRESULT FromXML(BSTR xml) override;
    HRESULT GetCount(std::int32_t* count) override;
    HRESULT GetItemAt(std::int32_t index, BSTR* key, VARIANT* value) override;
    HRESULT RemoveItem(BSTR key, VARIANT_BOOL* removed) override;

    // The program's own side, on GBK texts.
    void Put(const std::string& key, VARIANT value);  // takes over the value
    const VARIANT* Find(const std::string& key) const;
    void Clear();

protected:
    ~CTKData() override;
    void* InterfaceFor(const IID& iid) override;

private:
    HRESULT GetObjectAs(BSTR key, const IID& iid, IDispatch** object);
    HRESULT SetObjectValue(BSTR key, IDispatch* object);
    const SAFEARRAY* FindBytes(BSTR key) const;

    std::vector<std::pair<std::string, VARIANT>> m_items;
    std::unordered_map<std::string, size_t> m_index;
};
