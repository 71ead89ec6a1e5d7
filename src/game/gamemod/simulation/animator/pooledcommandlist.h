#pragma once

// The base of the dispatch frames: a named list of animator records in issue order that is
// emptied and filled again frame after frame. Emptying keeps every slot and the storage of its
// texts, so once the list has held a frame of a given size, filling it again with records of
// no longer names allocates nothing. Not thread-safe: its owner guards it.

#include <cstddef>
#include <string>
#include <vector>

#include "game/gamemod/simulation/animator/animatorrequest.h"

class PooledCommandList
{
public:
    explicit PooledCommandList(std::string name);
    PooledCommandList(const PooledCommandList&) = delete;
    PooledCommandList& operator=(const PooledCommandList&) = delete;

    const std::string& GetName() const { return m_name; }
    size_t GetCount() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    // Slots made so far (the largest count held).
    size_t GetCapacity() const { return m_slots.size(); }

    // Copies the record into the next slot; its call is moved out of `record`, the rest of
    // `record` (and its storage) stays the caller's.
    void Append(AnimatorRequest&& record);
    // The records in issue order.
    const AnimatorRequest* begin() const { return m_slots.data(); }
    const AnimatorRequest* end() const { return m_slots.data() + m_count; }

    // Empties the list (calls are let go unrun); the slots stay for the next records (up to a
    // bound well above a usual frame).
    void Clear();
    // Removes the calls, keeping the other records in their order. Returns how many went.
    size_t RemoveCalls();

private:
    std::string m_name;
    std::vector<AnimatorRequest> m_slots;
    size_t m_count = 0;
};
