#pragma once

// Runs a few sub-states of one squad side by side. Each update the squad's members, in squad
// member order (ascending entity id), go to the first enabled sub-state, in offer order, that
// has work for them; then the enabled sub-states update in offer order, each with its members.
//
// Offer order: the first sub-state of the constructor, then the chain added with AddState in
// add order, then the constructor's second and third. The game builds it with its three fixed
// sub-states (members the squad cannot command, wait for finish, finished), so a member goes to
// the members-out-of-control sub-state first, then to the chain links, then to the two that close
// the order.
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

    // Not owned; after the chain added so far, before the constructor's second and third.
    void AddState(SquadParallelState* state);
    void Enter();
    // True when done (see the flags).
    bool Update();
    void RequestExit();
    void Exit();

    // The members the last update gave to the sub-state at that index of the offer order.
    const std::vector<Entity*>& GetAssigned(size_t index) const;
    size_t GetStateCount() const { return m_states.size(); }

    // "ParallelStateCount", each sub-state's token with its member count and ids.
    void GetSyncToken(CRCBlock& block) const;

private:
    // Inserts a non-null sub-state `fromEnd` places before the end of the offer order.
    void Insert(SquadParallelState* state, size_t fromEnd);

    SquadController& m_controller;
    std::vector<SquadParallelState*> m_states;
    std::vector<std::vector<Entity*>> m_assigned;
    size_t m_tail = 0;  // the constructor's second and third that close the offer order
    bool m_requireAllDone;
    bool m_aliveAndSpawnedOnly;
};
