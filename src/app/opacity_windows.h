#pragma once
// The windows of each opacity kind, as they registered with the shell: a new transparency of a kind
// reaches the windows of that kind that still live, and no others.
#include "settingsui/opacity_kind.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class OpacityWindows {
public:
    // How a window takes an alpha (0 transparent to 255 opaque; out of range: opaque).
    using Apply = std::function<void(int alpha)>;

    // The window takes its kind's transparency until it is destroyed; without an apply of its own it
    // is made translucent as a whole.
    void Register(OpacityKind kind, QWidget* window, Apply apply = {});
    void ApplyAlpha(OpacityKind kind, int alpha);

private:
    struct Entry {
        QPointer<QWidget> window;
        Apply apply;
    };
    ByOpacityKind<std::vector<Entry>> m_windows;
};
