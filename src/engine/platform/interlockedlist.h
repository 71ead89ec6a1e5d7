#pragma once

// A lock-free intrusive list for handing items between threads. Any thread may push; one
// consumer at a time takes items out, either all at once (flush) or one by one (pop).
// The list does not own its items.
//
// flush returns the chain most recent first, as a stack would; a consumer that wants arrival
// order pushes the flushed items one by one onto a second list that only it touches and pops
// from that one, or uses flushInPushOrder.

#include <atomic>

namespace Plat
{
class InterlockedList
{
public:
    struct Item
    {
        Item* next = nullptr;
    };

    InterlockedList() = default;
    InterlockedList(const InterlockedList&) = delete;
    InterlockedList& operator=(const InterlockedList&) = delete;

    void push(Item* item);  // item must not be in any list
    // The consumer's operations.
    Item* pop();               // the most recent item, nullptr when empty
    Item* flush();             // every item, most recent first, linked through next
    Item* flushInPushOrder();  // every item, oldest first
    bool empty() const;

private:
    std::atomic<Item*> m_head{nullptr};
};
}  // namespace Plat
