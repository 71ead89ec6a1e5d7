#pragma once

// While a computer player thinks, the world stands still: the host only reads it, and its
// commands reach the world a step later at the earliest. Answers that depend on the world alone
// may be kept for the rest of such a turn. A scope marks one turn; a scope opened inside
// another belongs to the outer one's turn. Simulation thread only.

#include <cstdint>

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
