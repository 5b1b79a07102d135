/*
 * Links nodes into a ring around a sentinel and moves a fixed set of address nodes between a free
 * and a pending list. Take removes from the old end and Put adds at the new end, so each list is
 * first in, first out.
 */
#include "net/node_list.h"

CNodeList::CNodeList()
{
    sentinel_.next = &sentinel_;
    sentinel_.prev = &sentinel_;
}

void CNodeList::AddHead(ListNode* node)
{
    node->next = sentinel_.next;
    node->prev = &sentinel_;
    sentinel_.next->prev = node;
    sentinel_.next = node;
}

ListNode* CNodeList::GetTail() const
{
    return IsEmpty() ? nullptr : sentinel_.prev;
}

ListNode* CNodeList::GetPrev(const ListNode* node) const
{
    return node->prev == &sentinel_ ? nullptr : node->prev;
}

void CNodeList::Unlink(ListNode* node)
{
    // Cleared links mark a node outside any list, which lets Put accept one that Take has just
    // returned.
    if (node->next == nullptr || node->prev == nullptr) return;
    node->prev->next = node->next;
    node->next->prev = node->prev;
    node->next = nullptr;
    node->prev = nullptr;
}

CNodePool::CNodePool(int count) : nodes_(new AddressNode[count > 0 ? count : 0]())
{
    for (int i = 0; i < count; ++i)
        lists_[kFreeList].AddHead(&nodes_[i]);
}

AddressNode* CNodePool::Take(int list)
{
    if (list != kFreeList && list != kPendingList) return nullptr;
    ListNode* node = lists_[list].GetTail();
    if (node == nullptr) return nullptr;
    CNodeList::Unlink(node);
    return static_cast<AddressNode*>(node);
}

void CNodePool::Put(int list, AddressNode* node)
{
    if (list != kFreeList && list != kPendingList) return;
    // Must come before AddHead, which overwrites the links and would leave the old list's
    // neighbours pointing at this node.
    CNodeList::Unlink(node);
    lists_[list].AddHead(node);
}
