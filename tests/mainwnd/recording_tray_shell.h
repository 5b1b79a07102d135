#pragma once
// A tray shell that records each call on the icon instead of reaching the desktop's tray.
#include "mainwnd/tray_icon.h"

#include <string>
#include <vector>

struct ShellCall {
    DWORD operation;
    UINT flags;
    std::string tip;
    qint64 icon;
    bool operator==(const ShellCall&) const = default;
};

class RecordingShell : public TrayShell {
public:
    explicit RecordingShell(std::vector<ShellCall>& calls, BOOL addResult = TRUE)
        : m_calls(calls), m_addResult(addResult)
    {
    }
    BOOL NotifyIcon(DWORD operation, const NotifyIconData& data) override
    {
        m_calls.push_back({operation, data.flags, data.tip, data.icon.cacheKey()});
        return operation == NIM_ADD ? m_addResult : TRUE;
    }
    BOOL TrayAvailable() const override { return m_addResult; }
    // A desktop whose tray appears (or goes) later.
    void SetAddResult(BOOL addResult) { m_addResult = addResult; }

private:
    std::vector<ShellCall>& m_calls;
    BOOL m_addResult;
};
