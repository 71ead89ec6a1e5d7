#pragma once

// A short-lived list of entities or squads: filled, read and dropped within one call, never
// kept across a step (it does not observe its members). Order is the order of adding. Its
// storage is lent (scratchvector.h), so the lists a step gathers allocate nothing once warm.

#include <algorithm>
#include <cstddef>
#include <vector>

#include "engine/util/scratchvector.h"

class Entity;
class Squad;

template <typename T>
class GroupTemp
{
public:
    GroupTemp() = default;
    GroupTemp(const GroupTemp& other) { m_items.Get() = other.m_items.Get(); }
    GroupTemp(GroupTemp&& other) noexcept = default;
    GroupTemp& operator=(const GroupTemp& other)
    {
        m_items.Get() = other.m_items.Get();
        return *this;
    }
    GroupTemp& operator=(GroupTemp&& other) noexcept
    {
        m_items.Get().swap(other.m_items.Get());
        other.m_items.Get().clear();
        return *this;
    }

    void push_back(T* item) { m_items.push_back(item); }
    // False when the item is there already.
    bool push_back_no_duplicates(T* item)
    {
        std::vector<T*>& items = m_items.Get();
        if (std::find(items.begin(), items.end(), item) != items.end())
        {
            return false;
        }
        items.push_back(item);
        return true;
    }
    GroupTemp MakeCopy() const { return *this; }
    T* front() const { return m_items.Get().front(); }
    void erase(size_t index)
    {
        m_items.Get().erase(m_items.Get().begin() + static_cast<std::ptrdiff_t>(index));
    }
    void clear() { m_items.Get().clear(); }

    size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    T* operator[](size_t index) const { return m_items[index]; }
    typename std::vector<T*>::const_iterator begin() const { return m_items.Get().begin(); }
    typename std::vector<T*>::const_iterator end() const { return m_items.Get().end(); }

private:
    ScratchVector<T*> m_items;
};

using EntityGroupTemp = GroupTemp<Entity>;
using ConstEntityGroupTemp = GroupTemp<const Entity>;
using SquadGroupTemp = GroupTemp<Squad>;
