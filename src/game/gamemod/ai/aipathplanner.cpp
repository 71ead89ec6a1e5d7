#include "game/gamemod/ai/aipathplanner.h"

AIPathPlanner::AIPathPlanner(AIPlayer& host, AIThreatMap& threatMap)
    : m_host(host), m_threatMap(threatMap)
{
}

bool AIPathPlanner::MaySearchNow(int64_t squadId, uint32_t nodeLimit) const
{
    if (!m_spreadSearches || squadId < 0 || nodeLimit < kLongSearchNodes)
    {
        return true;
    }
    return (static_cast<uint64_t>(squadId) & (kTurnSlots - 1)) == m_turnSlot;
}

void AIPathPlanner::CountSearch(uint32_t nodeLimit)
{
    if (nodeLimit >= kLongSearchNodes)
    {
        ++m_searchCount;
    }
}

void AIPathPlanner::AdvanceTurn()
{
    m_turnSlot = (m_turnSlot + 1) % kTurnSlots;
    m_searchCount = 0;
}
