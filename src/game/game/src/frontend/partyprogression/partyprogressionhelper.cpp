/*
 * Holds one shared record of the last match result, progression values by user and a countdown in
 * whole seconds. A result stays pending until one ActOnPendingStep call consumes it. The countdown
 * moves only through UpdateCountdown and only while at least one hook is set; the first such call
 * just fixes the starting time.
 */
#include "game/game/src/frontend/partyprogression/partyprogressionhelper.h"

#include "engine/debug/trace.h"

namespace PartyProgressionHelper
{
PartyProgresser& PartyProgresser::Instance()
{
    static PartyProgresser progresser;
    return progresser;
}

void PartyProgresser::Reinitialise()
{
    *this = PartyProgresser();
}

// Progression values by user survive this, and the hooks are dropped without being called.
void PartyProgresser::Reset()
{
    m_pending = false;
    m_last = MatchResult();
    m_countdown = 0;
    m_countdownSince = -1;
    ClearCountdownHooks();
}

void PartyProgresser::TakeMatchResult(const MatchResult& result)
{
    m_last = result;
    m_pending = true;
    dbTracef("PartyProgresser - match result taken: won=%d endCode=%d", result.won ? 1 : 0,
             static_cast<int>(result.endCode));
}

bool PartyProgresser::ActOnPendingStep()
{
    if (!m_pending)
    {
        return false;
    }
    m_pending = false;
    return true;
}

uint32_t PartyProgresser::GetUserProgression(uint64_t userID) const
{
    const auto found = m_progression.find(userID);
    return found != m_progression.end() ? found->second : 0;
}

void PartyProgresser::SetUserProgression(uint64_t userID, uint32_t value)
{
    m_progression[userID] = value;
}

void PartyProgresser::StartCountdown(int32_t seconds)
{
    m_countdown = seconds > 0 ? seconds : 0;
    m_countdownSince = -1;
}

void PartyProgresser::SetCountdownHooks(CountdownTick tick, CountdownEnd end)
{
    m_tick = std::move(tick);
    m_end = std::move(end);
}

void PartyProgresser::ClearCountdownHooks()
{
    m_tick = nullptr;
    m_end = nullptr;
}

void PartyProgresser::UpdateCountdown(int64_t nowSeconds)
{
    if (m_countdown <= 0 || (!m_tick && !m_end))
    {
        return;
    }
    if (m_countdownSince < 0)
    {
        m_countdownSince = nowSeconds;
        return;
    }
    // Hooks may reset the progresser: work on copies and re-check after each call.
    while (m_countdown > 0 && nowSeconds >= m_countdownSince + 1)
    {
        // Stepping by one second, not jumping to now, gives a late call every missed tick: started
        // at 10 with 3 left, a call at 12 ticks 2, then 1.
        ++m_countdownSince;
        --m_countdown;
        if (CountdownTick tick = m_tick)
        {
            tick(m_countdown);
        }
        // If the tick hook called Reset, the count is 0 but the end hook is gone, so nothing more
        // runs.
        if (m_countdown == 0)
        {
            m_countdownSince = -1;
            if (CountdownEnd end = m_end)
            {
                end();
            }
        }
    }
}
}  // namespace PartyProgressionHelper
