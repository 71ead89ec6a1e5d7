#pragma once

// One sub-state of a squad's parallel processor: it works for the members the processor
// assigns to it, while the other sub-states work for the rest. Nothing by default but the
// enabled mark; the game's sub-states say for which members they have work and what they do.

#include <cstdint>
#include <vector>

class CRCBlock;
class Entity;

class SquadParallelState
{
public:
    explicit SquadParallelState(int32_t id) : m_id(id) {}
    virtual ~SquadParallelState() = default;
    SquadParallelState(const SquadParallelState&) = delete;
    SquadParallelState& operator=(const SquadParallelState&) = delete;

    int32_t GetID() const { return m_id; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }

    // Whether the member should be this sub-state's; false by default.
    virtual bool HasWorkFor(const Entity& member) const;
    virtual void Enter();
    // One tick with the members assigned to it (ascending id). Whether the chain is done is the
    // processor's test over where the members went.
    virtual void Update(const std::vector<Entity*>& members);
    virtual void RequestExit();
    virtual void Exit();
    // "SubStateID", "Enabled"; a derived sub-state appends after calling it.
    virtual void GetSyncToken(CRCBlock& block) const;

private:
    int32_t m_id;
    bool m_enabled = true;
};
