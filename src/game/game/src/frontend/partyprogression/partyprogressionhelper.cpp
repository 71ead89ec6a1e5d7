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

void PartyProgresser::Reset()
{
    m_pending = false;
    m_last = MatchResult();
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
}  // namespace PartyProgressionHelper
