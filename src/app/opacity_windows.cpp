/*
 * Keeps a list of windows per opacity kind and passes a new alpha to the live ones, dropping
 * entries of destroyed windows along the way.
 */
#include "app/opacity_windows.h"

#include "desktop/window_opacity.h"

#include <algorithm>
#include <utility>

void OpacityWindows::Register(OpacityKind kind, QWidget* window, Apply apply)
{
    if (window == nullptr) return;
    std::vector<Entry>& windows = m_windows[kind];
    // Registering a window again replaces its entry, so the latest apply counts.
    std::erase_if(windows,
                  [window](const Entry& entry) { return entry.window == nullptr || entry.window == window; });
    windows.push_back({window, std::move(apply)});
}

void OpacityWindows::ApplyAlpha(OpacityKind kind, int alpha)
{
    std::vector<Entry>& windows = m_windows[kind];
    std::erase_if(windows, [](const Entry& entry) { return entry.window == nullptr; });
    // An apply must not register a window of this kind, as that changes the list being walked.
    for (const Entry& entry : windows) {
        if (entry.apply)
            entry.apply(alpha);
        else
            SetWindowOpacity(entry.window.data(), alpha);
    }
}
