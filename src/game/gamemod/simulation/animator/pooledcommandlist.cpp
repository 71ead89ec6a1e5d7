#include "game/gamemod/simulation/animator/pooledcommandlist.h"

#include <utility>

namespace
{
// Slots made with the list; a frame of a quiet game fits.
constexpr size_t kInitialSlots = 256;
// Slots kept past a Clear: a frame far longer than the game's usual (a world stepped long
// without a drain) gives back what it took beyond this.
constexpr size_t kMaxKeptSlots = 8192;
// Room for the names of the records the game issues, so a slot takes any of them without
// growing.
constexpr size_t kNameRoom = 47;

void MakeSlots(std::vector<AnimatorRequest>& slots, size_t count)
{
    while (slots.size() < count)
    {
        slots.emplace_back().name.reserve(kNameRoom);
    }
}
}  // namespace

PooledCommandList::PooledCommandList(std::string name) : m_name(std::move(name))
{
    m_slots.reserve(kInitialSlots);
    MakeSlots(m_slots, kInitialSlots);
}

void PooledCommandList::Append(AnimatorRequest&& record)
{
    if (m_count == m_slots.size())
    {
        // Grown by half again, so that a long frame does not grow it record by record.
        MakeSlots(m_slots, m_slots.size() + m_slots.size() / 2 + 1);
    }
    AnimatorRequest& slot = m_slots[m_count];
    // A copy assignment keeps the slot's text storage where it is large enough.
    std::function<void()> call = std::move(record.call);
    record.call = nullptr;
    slot = record;
    slot.call = std::move(call);
    ++m_count;
}

void PooledCommandList::Clear()
{
    for (size_t i = 0; i < m_count; ++i)
    {
        m_slots[i].call = nullptr;
    }
    m_count = 0;
    if (m_slots.size() > kMaxKeptSlots)
    {
        m_slots.resize(kMaxKeptSlots);
        m_slots.shrink_to_fit();
    }
}

size_t PooledCommandList::RemoveCalls()
{
    size_t kept = 0;
    for (size_t i = 0; i < m_count; ++i)
    {
        if (m_slots[i].kind == AnimatorRequest::AR_Call)
        {
            m_slots[i].call = nullptr;
            continue;
        }
        if (kept != i)
        {
            // Swapped, so that the storage of both stays in the list.
            std::swap(m_slots[kept], m_slots[i]);
        }
        ++kept;
    }
    const size_t removed = m_count - kept;
    m_count = kept;
    return removed;
}
