#pragma once
// A small intrusive list and a fixed pool of nodes. A node starts with its two links; the structure
// that embeds it (a window, a connection, a pending answer) is reached from the node by the owner.
#include "platform/win_types.h"

#include <memory>

struct ListNode {
    ListNode* next = nullptr;  // toward the older nodes
    ListNode* prev = nullptr;  // toward the newer nodes
};

// A node of the pool of delayed entry answers: whom to answer (network order).
struct AddressNode : ListNode {
    DWORD address = 0;
    DWORD port = 0;
};

// Circular, doubly linked, with a sentinel; walked from the oldest node (GetTail) to the newest
// (GetPrev until null).
class CNodeList {
public:
    CNodeList();
    CNodeList(const CNodeList&) = delete;
    CNodeList& operator=(const CNodeList&) = delete;

    // Links the node as the newest.
    void AddHead(ListNode* node);
    // The oldest node, or null when empty.
    ListNode* GetTail() const;
    // The node added just after this one, or null at the newest.
    ListNode* GetPrev(const ListNode* node) const;
    BOOL IsEmpty() const { return sentinel_.next == &sentinel_; }
    // Takes the node out of whatever list holds it and clears its links; a node with cleared links
    // is left alone.
    static void Unlink(ListNode* node);

private:
    ListNode sentinel_;  // next: the newest node, prev: the oldest
};

// A fixed number of address nodes on two lists: free and pending.
class CNodePool {
public:
    enum { kFreeList = 0, kPendingList = 1 };

    explicit CNodePool(int count);
    CNodePool(const CNodePool&) = delete;
    CNodePool& operator=(const CNodePool&) = delete;

    // Unlinks and returns the oldest node of that list, or null when the list is empty.
    AddressNode* Take(int list);
    // Adds the node to that list as its newest.
    void Put(int list, AddressNode* node);

private:
    std::unique_ptr<AddressNode[]> nodes_;
    CNodeList lists_[2];
};

// The engine's pool of delayed entry answers holds this many nodes.
inline constexpr int kAnswerPoolNodes = 100;
