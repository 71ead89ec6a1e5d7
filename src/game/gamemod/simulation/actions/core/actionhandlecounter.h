#pragma once

// Where the group handles of action updaters come from: each game world has one, starting at 0,
// so the handles of a match count alike on every machine (they are written into sync tokens).

#include <cstdint>

class ActionHandleCounter
{
public:
    // The next handle.
    int32_t Take() { return m_next++; }
    int32_t Peek() const { return m_next; }
    void Reset() { m_next = 0; }
    // A loaded game counts on from where the saved one stood.
    void Restore(int32_t next) { m_next = next; }

private:
    int32_t m_next = 0;
};
