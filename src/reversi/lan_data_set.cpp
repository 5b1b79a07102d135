/*
 * Carries message items across the COM boundary in both directions: a qint32 or QString goes out
 * through SetLong or SetString, and a VT_I4 or VT_BSTR value comes back as the matching variant
 * alternative.
 */
#include "reversi/lan_data_set.h"

#include "reversi/com_text.h"

ITKData* MakeLanDataSet(const LanDataItems& items)
{
    // The program's class, asked in every context it may be served from.
    constexpr std::uint32_t kAnyContext = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER;
    void* made = nullptr;
    if (FAILED(CoCreateInstance(CLSID_TKData, nullptr, kAnyContext, IID_ITKData, &made)) || made == nullptr)
        return nullptr;
    auto* data = static_cast<ITKData*>(made);
    for (const auto& [key, value] : items) {
        const OwnedBstr name = ToBstr(key);
        if (const qint32* number = std::get_if<qint32>(&value)) {
            data->SetLong(name.get(), *number);
        } else {
            data->SetString(name.get(), ToBstr(std::get<QString>(value)).get());
        }
    }
    // The reference from CoCreateInstance passes to the caller, who must Release it.
    return data;
}

LanDataItems ReadLanDataSet(ITKData* data)
{
    LanDataItems items;
    std::int32_t count = 0;
    if (data == nullptr || data->GetCount(&count) != S_OK) return items;
    for (std::int32_t i = 0; i < count; ++i) {
        BSTR key = nullptr;
        VARIANT value;
        // VariantClear below runs even when GetItemAt fails, so the variant has to start out as
        // VT_EMPTY.
        VariantInit(&value);
        if (data->GetItemAt(i, &key, &value) == S_OK) {
            if (value.vt == VT_I4) items.emplace_back(FromBstr(key), qint32(value.lVal));
            if (value.vt == VT_BSTR) items.emplace_back(FromBstr(key), FromBstr(value.bstrVal));
        }
        // Both are freed on each pass, whether or not the item was kept; SysFreeString accepts a
        // null key.
        SysFreeString(key);
        VariantClear(&value);
    }
    return items;
}

QString LanDataSetString(ITKData* data, const QString& key)
{
    BSTR value = nullptr;
    if (data == nullptr || data->GetString(ToBstr(key).get(), &value) != S_OK) return {};
    const QString text = FromBstr(value);
    SysFreeString(value);
    return text;
}
