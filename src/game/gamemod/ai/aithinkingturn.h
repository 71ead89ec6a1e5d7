#pragma once

// While a computer player thinks, the world stands still: the host only reads it, and its
// commands reach the world a step later at the earliest. Answers that depend on the world alone
// may be kept for the rest of such a turn. A scope marks one turn; a scope opened inside
// another belongs to the outer one's turn. Simulation thread only.

#include <cstddef>
#include <cstdint>
#include <unordered_map>

class AIThinkingTurn
{
public:
    class Scope
    {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        bool m_outermost;
    };

    // The number of the current turn (never 0 inside a scope); 0 outside any.
    static uint32_t Current() { return s_current; }

private:
    static uint32_t s_current;
    static uint32_t s_last;
};

// An answer kept for one thinking turn: valid while the turn it was worked out in goes on.
template <typename T>
struct AITurnCached
{
    uint32_t turn = 0;
    T value{};

    // The kept value, else compute() kept (inside a turn) and returned.
    template <typename Compute>
    T Get(Compute&& compute)
    {
        const uint32_t now = AIThinkingTurn::Current();
        if (now != 0 && turn == now)
        {
            return value;
        }
        const T computed = compute();
        if (now != 0)
        {
            turn = now;
            value = computed;
        }
        return computed;
    }
};

// Answers kept by key for one thinking turn; outside a turn each is worked out every time. The
// map is only looked up, never walked. Its entries stay from turn to turn, stamped with the turn
// they were worked out in, so a key asked every turn costs no allocation; past kMaxEntries keys
// the map starts again empty.
template <typename Key, typename T>
class AITurnMemo
{
public:
    static constexpr size_t kMaxEntries = 4096;

    // The kept answer for the key, else compute() kept and returned.
    template <typename Compute>
    const T& Get(const Key& key, Compute&& compute)
    {
        const uint32_t now = AIThinkingTurn::Current();
        if (now == 0)
        {
            m_outside = compute();
            return m_outside;
        }
        if (now != m_turn)
        {
            // After the turn counter wrapped, an old stamp could name the new turn.
            if (m_values.size() >= kMaxEntries || now < m_turn)
            {
                m_values.clear();
                m_last = nullptr;
            }
            m_turn = now;
        }
        // Callers often ask for one key several times in a row (the members of a squad share
        // a blueprint, the points of a player its team): the last entry is tried first.
        Entry* entry = m_last != nullptr && m_lastKey == key ? m_last : &m_values[key];
        m_last = entry;
        m_lastKey = key;
        if (entry->turn != now)
        {
            entry->value = compute();
            entry->turn = now;
        }
        return entry->value;
    }

private:
    struct Entry
    {
        uint32_t turn = 0;
        T value{};
    };
    uint32_t m_turn = 0;
    std::unordered_map<Key, Entry> m_values;  // its entries never move while it holds them
    Entry* m_last = nullptr;
    Key m_lastKey{};
    T m_outside{};
};
