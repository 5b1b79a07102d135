#pragma once
// The modes that cross from the engine to the windows, with the numbers the windows take.

// How a buddy's chat window is looked for: found or made hidden, shown, brought to the front, or
// only found.
enum class ChatShowMode : int { kFindOrCreateHidden = 0, kShow = 1, kBringToFront = 2, kFindOnly = 3 };

// Whether a chat window that is not open yet is made, and how.
enum class ChatCreateMode : int { kNone = 0, kHidden = 1, kShown = 2 };

// What a tray command does: set the tip (and the icon when one is given), or take the icon away.
enum class TrayOperation : int { kSetTip = 1, kRemove = 2 };

// The kinds of window that wait in the unread queue.
enum class PendingKind : int { kChat = 0, kGroup = 1 };

// The events about buddies that the plug-ins hear of.
enum class PluginUserEvent : int { kBuddyOnline = 1, kBuddyOffline = 2 };
