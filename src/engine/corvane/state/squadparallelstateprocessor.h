#pragma once

// Runs up to a few sub-states of one squad side by side. Each update the squad's members, in
// ascending entity id, go to the first enabled sub-state (in the order added) that has work for
// them; then the enabled sub-states update in the order added, each with its members.
//
// Flags: `requireAllDone` ends the processor when every enabled sub-state is done (else when
// any is); `aliveAndSpawnedOnly` assigns only members that are alive and spawned.

#include <cstddef>
#include <cstdint>
#include <vector>

class CRCBlock;
class Entity;
class SquadController;
class SquadParallelState;

class SquadParallelStateProcessor
{
public:
    // Sub-states may be null; the non-null ones are added in this order.
    SquadParallelStateProcessor(SquadController& controller, SquadParallelState* first,
                                SquadParallelState* second, SquadParallelState* third,
                                bool requireAllDone, bool aliveAndSpawnedOnly);
    SquadParallelStateProcessor(const SquadParallelStateProcessor&) = delete;
    SquadParallelStateProcessor& operator=(const SquadParallelStateProcessor&) = delete;

    // Not owned; after the three of the constructor.
    void AddState(SquadParallelState* state);
    void Enter();
    // True when done (see the flags).
    bool Update();
    void RequestExit();
    void Exit();

    // The members the last update gave to the sub-state at that add index.
    const std::vector<Entity*>& GetAssigned(size_t index) const;
    size_t GetStateCount() const { return m_states.size(); }

    // "ParallelStateCount", each sub-state's token with its member count and ids.
    void GetSyncToken(CRCBlock& block) const;

private:
    SquadController& m_controller;
    std::vector<SquadParallelState*> m_states;
    std::vector<std::vector<Entity*>> m_assigned;
    bool m_requireAllDone;
    bool m_aliveAndSpawnedOnly;
};
