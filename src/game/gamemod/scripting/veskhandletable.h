#pragma once

// Handles of objects that scripts may keep longer than the objects live (the computer player's
// AIPlayer, AISquad, AICapturePoint and AIStatsMilitaryPoint): each object gets a slot and a
// generation; the Lua form holds the two numbers, never the address. Release (called by the
// object's owner before the object goes) bumps the slot's generation, so a handle a script
// kept finds nothing afterwards instead of freed memory. Slot 0 is the null handle. Slots are
// reused in release order. One table per type; simulation thread.

#include <cstdint>
#include <map>
#include <vector>

template <class T>
class VeskHandleTable
{
public:
    struct Handle
    {
        uint32_t slot = 0;
        uint32_t generation = 0;
    };

    static VeskHandleTable& Instance()
    {
        static VeskHandleTable table;
        return table;
    }

    // The object's handle, made on first use; the null handle for null.
    Handle Get(T* object)
    {
        if (object == nullptr)
        {
            return Handle{};
        }
        const auto found = m_byObject.find(object);
        if (found != m_byObject.end())
        {
            return Handle{found->second, m_slots[found->second].generation};
        }
        uint32_t slot = 0;
        if (!m_free.empty())
        {
            slot = m_free.back();
            m_free.pop_back();
        }
        else
        {
            if (m_slots.empty())
            {
                m_slots.emplace_back();  // slot 0: null
            }
            slot = static_cast<uint32_t>(m_slots.size());
            m_slots.emplace_back();
        }
        m_slots[slot].object = object;
        m_byObject[object] = slot;
        return Handle{slot, m_slots[slot].generation};
    }

    // The object is going: its handles find nothing from now on.
    void Release(T* object)
    {
        const auto found = m_byObject.find(object);
        if (found == m_byObject.end())
        {
            return;
        }
        Slot& slot = m_slots[found->second];
        slot.object = nullptr;
        ++slot.generation;
        m_free.push_back(found->second);
        m_byObject.erase(found);
    }

    // The live object of the handle; null for the null handle. False for a stale or unknown
    // handle.
    bool Find(const Handle& handle, T*& out) const
    {
        if (handle.slot == 0)
        {
            out = nullptr;
            return handle.generation == 0;
        }
        if (handle.slot >= m_slots.size() || m_slots[handle.slot].generation != handle.generation ||
            m_slots[handle.slot].object == nullptr)
        {
            return false;
        }
        out = m_slots[handle.slot].object;
        return true;
    }

    size_t GetLiveCount() const { return m_byObject.size(); }

private:
    struct Slot
    {
        T* object = nullptr;
        uint32_t generation = 0;
    };
    std::vector<Slot> m_slots;
    std::map<T*, uint32_t> m_byObject;  // never iterated
    std::vector<uint32_t> m_free;
};
