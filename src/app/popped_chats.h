#pragma once
// The chat windows that received messages popped up, as opposed to those the user opened: a flood of
// new senders would otherwise make a window each. At most one such window per address and port is up,
// and a few in all; a message that finds no room waits in the unread queue, as with "only notify".
#include <QPointer>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <vector>

class PoppedChats {
public:
    static constexpr std::size_t kMaxShown = 8;

    // Whether the network may show one more window for the host (HostKey) now.
    bool MayPopUp(std::uint64_t hostKey);
    // The window just shown for a message from the host.
    void Popped(QWidget* window, std::uint64_t hostKey);
    // The popped windows that are still up.
    std::size_t Shown();

    // Windows made hidden for the automatic receive of an offer that found no room to pop up: the
    // receive needs its window, and a crowd of senders (a class handing in its work) may not lose its
    // files; a few dozen wait at most, until the user opens or closes them.
    static constexpr std::size_t kMaxHiddenForReceive = 64;
    bool MayHideForReceive();
    void HiddenForReceive(QWidget* window);

private:
    struct Entry {
        QPointer<QWidget> window;
        std::uint64_t hostKey = 0;
    };
    void ForgetHidden();
    std::vector<Entry> m_entries;
    std::vector<QPointer<QWidget>> m_hiddenForReceive;
};
