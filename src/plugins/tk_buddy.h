#pragma once
// A snapshot of one buddy as plug-ins see it: a copy of the record's fields when it was made, which
// later changes of the buddy do not reach; its setters change the snapshot alone. Texts are kept in
// GBK, as the program holds them.
#include "plugin_api/tk_com_object.h"
#include "plugin_api/tk_object_model.h"

#include <string>

class CTKBuddy : public DispatchObject<ITKBuddy> {
public:
    CTKBuddy() = default;

    HRESULT GetMemoName(BSTR* text) override { return GetText(m_memoName, text); }
    HRESULT SetMemoName(BSTR text) override { return SetText(m_memoName, text); }
    HRESULT GetUserName(BSTR* text) override { return GetText(m_userName, text); }
    HRESULT SetUserName(BSTR text) override { return SetText(m_userName, text); }
    HRESULT GetMemoGroup(BSTR* text) override { return GetText(m_memoGroup, text); }
    HRESULT SetMemoGroup(BSTR text) override { return SetText(m_memoGroup, text); }
    HRESULT GetGroup(BSTR* text) override { return GetText(m_group, text); }
    HRESULT SetGroup(BSTR text) override { return SetText(m_group, text); }
    HRESULT GetHostName(BSTR* text) override { return GetText(m_hostName, text); }
    HRESULT SetHostName(BSTR text) override { return SetText(m_hostName, text); }
    HRESULT GetLoginName(BSTR* text) override { return GetText(m_loginName, text); }
    HRESULT SetLoginName(BSTR text) override { return SetText(m_loginName, text); }
    HRESULT GetMAC(BSTR* text) override { return GetText(m_mac, text); }
    HRESULT SetMAC(BSTR text) override { return SetText(m_mac, text); }
    HRESULT GetPort(std::int32_t* port) override { return GetNumber(m_port, port); }
    HRESULT SetPort(std::int32_t port) override { return SetNumber(m_port, port); }
    HRESULT GetIPNumber(std::int32_t* address) override { return GetNumber(m_ipNumber, address); }
    HRESULT SetIPNumber(std::int32_t address) override { return SetNumber(m_ipNumber, address); }
    HRESULT GetIP(BSTR* text) override { return GetText(m_ip, text); }
    HRESULT SetIP(BSTR text) override { return SetText(m_ip, text); }
    HRESULT GetPersonalText(BSTR* text) override { return GetText(m_personalText, text); }
    HRESULT SetPersonalText(BSTR text) override { return SetText(m_personalText, text); }
    HRESULT GetIcon(VARIANT_BOOL firstList, std::uintptr_t* icon) override;
    HRESULT GetVersion(BSTR* text) override { return GetText(m_version, text); }
    HRESULT SetVersion(BSTR text) override { return SetText(m_version, text); }
    // The list is chosen when the picture is asked for: only the index is kept.
    HRESULT SetIcon(VARIANT_BOOL firstList, std::int32_t index) override;

protected:
    void* InterfaceFor(const IID& iid) override;

private:
    static HRESULT GetText(const std::string& field, BSTR* text);
    static HRESULT SetText(std::string& field, BSTR text);
    static HRESULT GetNumber(std::int32_t field, std::int32_t* value);
    static HRESULT SetNumber(std::int32_t& field, std::int32_t value);

    std::string m_memoName;
    std::string m_userName;
    std::string m_memoGroup;
    std::string m_group;
    std::string m_hostName;
    std::string m_loginName;
    std::string m_mac;
    std::string m_version;
    std::string m_ip;
    std::string m_personalText;
    std::int32_t m_port = 0;
    std::int32_t m_ipNumber = 0;
    std::int32_t m_icon = 0;
};
