#pragma once

// The open list of the grid search: a binary heap of (node, f) pairs in a vector, the smallest
// f at the front. The heap is our own code because its tie rules are part of the lock-step
// contract (standard library heaps break ties differently between libraries):
// - push moves the new pair up while its f is strictly less than its parent's;
// - pop moves the hole at the root down, taking the right child unless its f is greater than
//   the left one's (equal f: the right child), then places the last pair at the bottom and moves
//   it up by the push rule;
// - decrease key finds the node's pair by a linear search from the front, replaces its f and
//   moves it up.

#include <cstddef>
#include <utility>
#include <vector>

struct AStarNode;

class AStarOpenList
{
public:
    using Pair = std::pair<AStarNode*, float>;

    void Reserve(size_t pairs) { m_heap.reserve(pairs); }
    void Clear() { m_heap.clear(); }
    bool IsEmpty() const { return m_heap.empty(); }
    size_t GetSize() const { return m_heap.size(); }

    void Push(AStarNode* node, float f);
    // The front pair; the list must not be empty.
    Pair Pop();
    // False when the node is not in the list.
    bool DecreaseKey(const AStarNode* node, float f);

    const std::vector<Pair>& GetPairs() const { return m_heap; }

private:
    void MoveUp(size_t index, Pair pair);

    std::vector<Pair> m_heap;
};
