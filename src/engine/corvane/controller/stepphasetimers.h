#pragma once

// Times the three phases of every controller's step (ControllerBase::Step) while a set of
// timers is switched on: movement (the entity's dynamics, paths included), the extensions
// (combat, weapons and the others) and the state machines; and, once a step, the game world's
// scenario rules (the scripts' rules with the commands they give). With an allocation counter given
// (a benchmark's count of heap allocations), each phase also adds up the allocations made in
// it. Off (the default) each phase costs one test of a pointer. Benchmarks switch it on; the
// timers belong to the thread that steps the world.

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/util/perfblock.h"

class StepPhaseTimers
{
public:
    enum Phase : size_t
    {
        kMovement = 0,
        kExtensions = 1,
        kStates = 2,
        kScenarioRules = 3,
        kPhaseCount = 4,
    };

    StepPhaseTimers();
    // Switched off when the active set goes.
    ~StepPhaseTimers();
    StepPhaseTimers(const StepPhaseTimers&) = delete;
    StepPhaseTimers& operator=(const StepPhaseTimers&) = delete;

    // The set that times the steps; null switches timing off.
    static void SetActive(StepPhaseTimers* timers);
    static StepPhaseTimers* GetActive();
    // The running count of heap allocations, or null for none.
    using AllocationCounter = uint64_t (*)();
    static void SetAllocationCounter(AllocationCounter counter);

    PerfBlock& Get(Phase phase) { return m_blocks[phase]; }
    double GetTotalSeconds(Phase phase) const { return m_blocks[phase].GetTotalSeconds(); }
    uint64_t GetAllocations(Phase phase) const { return m_allocations[phase]; }
    void Reset();

    // Times the phase for its scope when a set is active. Switch ends the phase and times the
    // next one from the same reading of the clock, so phases that follow each other read it
    // once at each change.
    class Scope
    {
    public:
        explicit Scope(Phase phase);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

        void Switch(Phase next);

    private:
        // Ends the running phase at `now`, with the allocation count `allocations`.
        void End(int64_t now, uint64_t allocations);

        StepPhaseTimers* m_timers = nullptr;
        Phase m_phase = kMovement;
        uint64_t m_allocationsAtStart = 0;
    };

private:
    std::array<PerfBlock, kPhaseCount> m_blocks;
    std::array<uint64_t, kPhaseCount> m_allocations{};
};
