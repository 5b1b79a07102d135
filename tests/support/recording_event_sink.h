#pragma once
// An event sink for tests: it records every event it hears as "<id> <arguments>" and answers as told;
// into a by-reference long argument it writes its verdict.
#include "platform/com_text.h"
#include "plugin_api/tk_com_object.h"

#include <stdexcept>
#include <string>
#include <vector>

class RecordingSink : public DispatchObject<IDispatch> {
public:
    enum class Answer { Value, Failure, Throw };
    explicit RecordingSink(Answer answer = Answer::Value, long value = 0) : m_answer(answer), m_value(value)
    {
    }
    HRESULT Invoke(DISPID id, const IID&, std::uint32_t, std::uint16_t, DISPPARAMS* params, VARIANT* result,
                   void*, std::uint32_t*) override
    {
        std::string heard = std::to_string(id);
        for (std::uint32_t i = params->cArgs; i-- > 0;) {  // the last argument comes first
            const VARIANT& arg = params->rgvarg[i];
            if (arg.vt == (VT_BYREF | VT_I4)) {  // a verdict cell: what it held, then this sink's verdict
                heard += " cell " + std::to_string(*arg.plVal);
                *arg.plVal = verdict;
            } else {
                heard += arg.vt == VT_BSTR ? " " + BstrToGbk(arg.bstrVal) : " " + std::to_string(arg.lVal);
            }
        }
        events.push_back(heard);
        if (m_answer == Answer::Throw) throw std::runtime_error("sink failed");
        if (m_answer == Answer::Failure) return E_FAIL;
        result->vt = VT_I4;
        result->lVal = m_value;
        return S_OK;
    }
    std::vector<std::string> events;
    std::int32_t verdict = 0;  // written into a by-reference long argument

protected:
    void* InterfaceFor(const IID& iid) override
    {
        return iid == IID_IUnknown || iid == IID_IDispatch ? static_cast<IDispatch*>(this) : nullptr;
    }

private:
    Answer m_answer;
    long m_value;
};
