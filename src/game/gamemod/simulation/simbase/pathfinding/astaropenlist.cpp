/*
 * Keeps the open list as an array heap in which the children of slot i are 2i + 1 and 2i + 2.
 * Push, Pop and DecreaseKey all finish in MoveUp, so one strict comparison settles equal f values
 * for all three.
 */
#include "game/gamemod/simulation/simbase/pathfinding/astaropenlist.h"

// The pair is taken by value because Push passes the last slot itself, which the first shift
// overwrites.
void AStarOpenList::MoveUp(size_t index, Pair pair)
{
    while (index > 0)
    {
        const size_t parent = (index - 1) / 2;
        if (!(pair.second < m_heap[parent].second))
        {
            break;
        }
        m_heap[index] = m_heap[parent];
        index = parent;
    }
    m_heap[index] = pair;
}

void AStarOpenList::Push(AStarNode* node, float f)
{
    m_heap.emplace_back(node, f);
    MoveUp(m_heap.size() - 1, m_heap.back());
}

AStarOpenList::Pair AStarOpenList::Pop()
{
    const Pair front = m_heap.front();
    const Pair last = m_heap.back();
    m_heap.pop_back();
    const size_t count = m_heap.size();
    // Without this return, MoveUp would write to slot 0 of an empty vector.
    if (count == 0)
    {
        return front;
    }
    size_t hole = 0;
    for (;;)
    {
        const size_t left = 2 * hole + 1;
        const size_t right = left + 1;
        size_t child = 0;
        if (right < count)
        {
            child = m_heap[right].second > m_heap[left].second ? left : right;
        }
        else if (left < count)
        {
            child = left;
        }
        else
        {
            break;
        }
        m_heap[hole] = m_heap[child];
        hole = child;
    }
    MoveUp(hole, last);
    return front;
}

// Works only for an f no greater than the stored one, since the pair is never moved down.
bool AStarOpenList::DecreaseKey(const AStarNode* node, float f)
{
    for (size_t i = 0; i < m_heap.size(); ++i)
    {
        if (m_heap[i].first == node)
        {
            MoveUp(i, Pair{m_heap[i].first, f});
            return true;
        }
    }
    return false;
}
