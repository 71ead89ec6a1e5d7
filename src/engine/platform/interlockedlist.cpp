#include "engine/platform/interlockedlist.h"

namespace Plat
{
void InterlockedList::push(Item* item)
{
    Item* head = m_head.load(std::memory_order_relaxed);
    do
    {
        item->next = head;
    } while (!m_head.compare_exchange_weak(head, item, std::memory_order_release,
                                           std::memory_order_relaxed));
}

// Safe against concurrent pushes: only the one consumer removes items, so the head it read
// stays in the list (and its next link unchanged) until its exchange succeeds.
InterlockedList::Item* InterlockedList::pop()
{
    Item* head = m_head.load(std::memory_order_acquire);
    while (head != nullptr &&
           !m_head.compare_exchange_weak(head, head->next, std::memory_order_acquire,
                                         std::memory_order_acquire))
    {
    }
    if (head != nullptr)
    {
        head->next = nullptr;
    }
    return head;
}

InterlockedList::Item* InterlockedList::flush()
{
    return m_head.exchange(nullptr, std::memory_order_acquire);
}

InterlockedList::Item* InterlockedList::flushInPushOrder()
{
    Item* reversed = nullptr;
    Item* item = flush();
    while (item != nullptr)
    {
        Item* next = item->next;
        item->next = reversed;
        reversed = item;
        item = next;
    }
    return reversed;
}

bool InterlockedList::empty() const
{
    return m_head.load(std::memory_order_acquire) == nullptr;
}
}  // namespace Plat
