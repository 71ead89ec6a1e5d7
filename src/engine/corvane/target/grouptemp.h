#pragma once

// A short-lived list of entities or squads: filled, read and dropped within one call, never
// kept across a step (it does not observe its members). Order is the order of adding.

#include <algorithm>
#include <cstddef>
#include <vector>

class Entity;
class Squad;

template <typename T>
class GroupTemp
{
public:
    void push_back(T* item) { m_items.push_back(item); }
    // False when the item is there already.
    bool push_back_no_duplicates(T* item)
    {
        if (std::find(m_items.begin(), m_items.end(), item) != m_items.end())
        {
            return false;
        }
        m_items.push_back(item);
        return true;
    }
    GroupTemp MakeCopy() const { return *this; }
    T* front() const { return m_items.front(); }
    void erase(size_t index)
    {
        m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index));
    }
    void clear() { m_items.clear(); }

    size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    T* operator[](size_t index) const { return m_items[index]; }
    typename std::vector<T*>::const_iterator begin() const { return m_items.begin(); }
    typename std::vector<T*>::const_iterator end() const { return m_items.end(); }

private:
    std::vector<T*> m_items;
};

using EntityGroupTemp = GroupTemp<Entity>;
using ConstEntityGroupTemp = GroupTemp<const Entity>;
using SquadGroupTemp = GroupTemp<Squad>;
