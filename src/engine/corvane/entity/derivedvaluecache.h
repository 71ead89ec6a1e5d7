#pragma once

// A few pairs of values that the game derives from an entity and what surrounds it (the sums of
// its modifiers), kept with the entity so that a step which asks for them many times derives
// each once. A kept pair holds only while the global stamp is the one it was kept under and
// the entity's context (world, blueprint, owner, squad) is the one it was kept for: whatever
// else can change a derived value (a modifier applied or removed, a table loaded, an extension
// added, switched or removed, a controller or a player made or destroyed) advances the stamp
// with Invalidate, and every kept pair of every entity falls out at once. So a pair found is
// the pair that deriving it again would give. Simulation thread.

#include <array>
#include <atomic>
#include <cstdint>

class DerivedValueCache
{
public:
    // What the entity's derived values depend on besides the stamp.
    struct Context
    {
        const void* world = nullptr;
        const void* blueprint = nullptr;
        uint32_t ownerID = 0;
        uint32_t squadID = 0;

        bool operator==(const Context&) const = default;
    };
    struct Pair
    {
        float first = 0.0f;
        float second = 0.0f;
    };

    // Every pair kept by any cache falls out.
    static void Invalidate();

    // The pair kept under `key` for `context`, false when none is (any more).
    bool Find(uint32_t key, const Context& context, Pair& out) const
    {
        if (m_stamp != CurrentStamp() || !(m_context == context))
        {
            return false;
        }
        for (uint32_t i = 0; i < m_count; ++i)
        {
            if (m_slots[i].key == key)
            {
                out = m_slots[i].pair;
                return true;
            }
        }
        return false;
    }
    // Keeps the pair under `key` for `context`; the oldest pair makes room when all slots are
    // taken.
    void Store(uint32_t key, const Context& context, const Pair& pair) const;

private:
    static constexpr uint32_t kSlots = 8;
    struct Slot
    {
        uint32_t key = 0;
        Pair pair;
    };

    static uint64_t CurrentStamp() { return s_stamp.load(std::memory_order_relaxed); }

    static inline std::atomic<uint64_t> s_stamp{1};
    mutable uint64_t m_stamp = 0;  // 0: nothing kept; the global stamp starts at 1
    mutable Context m_context;
    mutable std::array<Slot, kSlots> m_slots{};
    mutable uint32_t m_count = 0;
    mutable uint32_t m_next = 0;  // the slot the next pair takes once all are used
};
