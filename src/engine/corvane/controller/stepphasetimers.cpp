/*
 * Charges time and allocations to the phases of the active timer set. A Scope starts a phase's
 * block when made, Switch hands over to the next phase, and the destructor stops the last one. The
 * active set and the counter are shared by all scopes.
 */
#include "engine/corvane/controller/stepphasetimers.h"

namespace
{
StepPhaseTimers* s_active = nullptr;
StepPhaseTimers::AllocationCounter s_counter = nullptr;
}  // namespace

StepPhaseTimers::StepPhaseTimers()
    : m_blocks{PerfBlock(""), PerfBlock(""), PerfBlock(""), PerfBlock("")}
{
}

StepPhaseTimers::~StepPhaseTimers()
{
    if (s_active == this)
    {
        s_active = nullptr;
    }
}

void StepPhaseTimers::SetActive(StepPhaseTimers* timers)
{
    s_active = timers;
}

StepPhaseTimers* StepPhaseTimers::GetActive()
{
    return s_active;
}

void StepPhaseTimers::SetAllocationCounter(AllocationCounter counter)
{
    s_counter = counter;
}

void StepPhaseTimers::Reset()
{
    for (PerfBlock& block : m_blocks)
    {
        block.Reset();
    }
    m_allocations.fill(0);
}

StepPhaseTimers::Scope::Scope(Phase phase)
{
    if (s_active != nullptr)
    {
        // The scope keeps the set it began with, so a SetActive call before it ends still stops
        // the block that was started.
        m_timers = s_active;
        m_phase = phase;
        m_allocationsAtStart = s_counter != nullptr ? s_counter() : 0;
        m_timers->Get(phase).StartAt(PerfBlock::Now());
    }
}

StepPhaseTimers::Scope::~Scope()
{
    if (m_timers != nullptr)
    {
        End(PerfBlock::Now(), s_counter != nullptr ? s_counter() : 0);
    }
}

void StepPhaseTimers::Scope::Switch(Phase next)
{
    if (m_timers == nullptr)
    {
        return;
    }
    const int64_t now = PerfBlock::Now();
    const uint64_t allocations = s_counter != nullptr ? s_counter() : 0;
    End(now, allocations);
    m_phase = next;
    m_allocationsAtStart = allocations;
    m_timers->Get(next).StartAt(now);
}

void StepPhaseTimers::Scope::End(int64_t now, uint64_t allocations)
{
    m_timers->Get(m_phase).StopAt(now);
    if (s_counter != nullptr)
    {
        // The counter gives a running total, so the phase gets the difference: 100 at the start
        // and 130 at the end adds 30.
        m_timers->m_allocations[m_phase] += allocations - m_allocationsAtStart;
    }
}
