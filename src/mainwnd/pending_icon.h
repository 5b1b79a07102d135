#pragma once
// The head image that stands for a window of the unread queue, in the tray and the unread box.
#include "net/buddy_record.h"

class QObject;

inline constexpr int kGroupRoomImage = 85;

// Group windows (kind 1) show image 85. A chat shows its peer's head icon + 1 (0 for a plain IPMSG
// peer), else its announced icon + 1, else image 1, whichever is below imageCount first.
int PendingImageIndex(int kind, const BuddyRecord& peer, int imageCount);

// The peer of a queued chat entry (a chat window or an unseen sender's record), or null.
const BuddyRecord* PendingPeer(const QObject* entry);
