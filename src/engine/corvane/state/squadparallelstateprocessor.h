#pragma once

// Runs a few sub-states of one squad side by side. Each update the squad's members, in squad
// member order (ascending entity id), go to the first enabled sub-state, in offer order, that
// has work for them; then the enabled sub-states update in offer order, each with its members.
//
// Offer order: the first sub-state of the constructor, then the chain added with AddState in
// add order, then the constructor's second and third. The game builds it with its three fixed
// sub-states: the members the squad cannot command (first), wait for finish (second, which
// claims nobody itself) and finished (third, which claims every member). So a member goes to
// the out-of-control sub-state first, then to the enabled chain links in order, then to wait
// for finish, then to finished.
//
// Options (the four combinations the squad states use: neither; finish together alone; both;
// keep finished alone):
// - `keepFinished`: a member that has reached the third sub-state stays there, offered to no
//   other, until the processor is entered again. States whose members do their part once (a
//   jump, a load, a plan step that completes its finished members) use it, so a chain link that
//   would claim such a member again never starts the work a second time.
// - `finishTogether`: members that the third sub-state takes wait in the second while any
//   member is still held by a chain link; once none is, they all go to the third together.
//   States that only ask whether the whole chain is done use it; states that read the finished
//   members one by one (the move, a plan step) do not.
//
// Done test (Update's answer): no member is held by a chain link or waits in the second
// sub-state, and some member has reached the third; or no member went to any sub-state.
// Members held by the first sub-state (out of the squad's control) do not hold it back.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/util/recycledblocks.h"

class CRCBlock;
class Entity;
class SquadController;
class SquadParallelState;
class WorldCommandReadStream;
class WorldCommandWriteStream;

class SquadParallelStateProcessor
{
public:
    // Sub-states may be null; the non-null ones are offered in this order around the chain.
    SquadParallelStateProcessor(SquadController& controller, SquadParallelState* first,
                                SquadParallelState* second, SquadParallelState* third,
                                bool keepFinished, bool finishTogether);
    // Gives the slots' lists to the thread's spare vectors (scratchvector.h).
    ~SquadParallelStateProcessor();
    SquadParallelStateProcessor(const SquadParallelStateProcessor&) = delete;
    SquadParallelStateProcessor& operator=(const SquadParallelStateProcessor&) = delete;

    // Not owned; after the chain added so far, before the constructor's second and third.
    void AddState(SquadParallelState* state);
    // Forgets the assignment and the kept finished members of an earlier run and enters the
    // enabled sub-states.
    void Enter();
    // True when done (the done test above).
    bool Update();
    // The same for a part of the squad (ascending ids), as plan steps run their members.
    bool Update(const std::vector<uint32_t>& memberIDs);
    void RequestExit();
    void Exit();

    bool KeepsFinished() const { return m_keepFinished; }
    bool FinishesTogether() const { return m_finishTogether; }
    // The members the last update gave to the sub-state at that index of the offer order (the
    // pointers are for that update; a member deleted since is still listed).
    const std::vector<Entity*>& GetAssigned(size_t index) const;
    size_t GetStateCount() const { return m_order.size(); }
    // The sub-state at that index of the offer order; null past the end.
    const SquadParallelState* GetStateAt(size_t index) const
    {
        return index < m_order.size() ? m_order[index].state : nullptr;
    }

    // "ParallelStateCount", each sub-state's token with its member count and ids, then the
    // kept finished members ("KeptCount", each "Kept").
    void GetSyncToken(CRCBlock& block) const;
    // A saved game: each sub-state's last member ids and the kept members (the sub-states save
    // themselves; the pointers are found again at the next update).
    void SaveTo(WorldCommandWriteStream& stream) const;
    void LoadFrom(WorldCommandReadStream& stream);

private:
    struct Slot
    {
        SquadParallelState* state = nullptr;
        std::vector<Entity*> members;
        std::vector<uint32_t> ids;  // the members' ids, for the token after the update
    };

    // The index of the constructor's second and third in the offer order, or npos.
    size_t SecondIndex() const;
    size_t ThirdIndex() const;
    size_t ChainEnd() const;
    void Assign(const std::vector<uint32_t>& memberIDs);

    static constexpr size_t npos = static_cast<size_t>(-1);
    // The order's room taken up front: the three fixed states and a fight's four added ones.
    static constexpr size_t kReservedStates = 7;

    SquadController& m_controller;
    std::vector<Slot, RecyclingAllocator<Slot>> m_order;  // made and dropped with plan steps
    bool m_hasFirst;
    bool m_hasSecond;
    bool m_hasThird;
    bool m_keepFinished;
    bool m_finishTogether;
    std::vector<uint32_t> m_kept;  // ascending entity ids of members kept in the third
};
