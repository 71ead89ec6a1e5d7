/*
 * Gathers one vote per remaining station in a map and keeps the lowest and highest vote cast so
 * far. InitVote, RecordVote and EraseVoter bring the two bounds up to date, and IsDone and
 * GetFinalVote read them. A voter must get its slot from InitVote before its vote counts.
 */
#include "game/game/src/gameobj/sync/consolidation.h"

#include <algorithm>

#include "engine/debug/trace.h"

Consolidation::Consolidation(uint64_t station, int64_t startedMicros)
    : m_station(station), m_startedMicros(startedMicros)
{
}

void Consolidation::InitVote(uint64_t voter)
{
    if (m_votes.count(voter) != 0)
    {
        dbTracef(
            "Consolidation error - station, id= [%I64d] : warning: calling InitVote() for "
            "already-initialized peer [%I64d]",
            m_station, voter);
    }
    m_votes[voter] = kNoVote;
    Recompute();
}

bool Consolidation::RecordVote(uint64_t voter, uint32_t frame)
{
    if (frame == kNoVote)
    {
        dbTracef(
            "Consolidation error - station, id= [%I64d] received UNIT_MAX vote from peer [%I64d]",
            m_station, voter);
    }
    const auto found = m_votes.find(voter);
    if (found == m_votes.end())
    {
        dbTracef("Consolidation - cannot find station, id= [%I64d] in vote map.", voter);
        return false;
    }
    const uint32_t old = found->second;
    found->second = frame;
    Recompute();
    // Tells a first vote from a revised one: the new frame replaces the old in both cases, but
    // just the first returns true.
    return old == kNoVote;
}

void Consolidation::EraseVoter(uint64_t voter)
{
    dbTracef("Consolidation - dropped station, id= [%I64d], erasing records of peer [%I64d].",
             m_station, voter);
    m_votes.erase(voter);
    // With no voter left both bounds become 0, so IsDone is true with a final vote of 0; Recompute
    // would leave them unequal and the agreement open.
    if (m_votes.empty())
    {
        m_lowest = 0;
        m_highest = 0;
        return;
    }
    Recompute();
}

void Consolidation::Recompute()
{
    // Start values that differ: with no vote cast, lowest stays 0xFFFFFFFF and highest 0, so
    // IsDone fails at its first test.
    m_lowest = kNoVote;
    m_highest = 0;
    for (const auto& [voter, frame] : m_votes)
    {
        if (frame != kNoVote)
        {
            m_lowest = std::min(m_lowest, frame);
            m_highest = std::max(m_highest, frame);
        }
    }
}

int32_t Consolidation::CountVotes() const
{
    return static_cast<int32_t>(std::count_if(
        m_votes.begin(), m_votes.end(), [](const auto& vote) { return vote.second != kNoVote; }));
}

bool Consolidation::IsDone() const
{
    const int32_t voters = static_cast<int32_t>(m_votes.size());
    if (m_lowest != m_highest)
    {
        dbTracef(
            "Consolidation - station, id= [%I64d] is not done, lowest [%d] highest [%d],[%d]/[%d] "
            "votes received.",
            m_station, static_cast<int>(m_lowest), static_cast<int>(m_highest), CountVotes(),
            voters);
        return false;
    }
    // Equal bounds are not enough, since missing votes are left out of them: with one vote for 10
    // and one missing, both bounds are 10, and this loop finds the missing one.
    for (const auto& [voter, frame] : m_votes)
    {
        if (frame != m_highest)
        {
            dbTracef(
                "Consolidation - station, id= [%I64d] not done, vote by station, id= [%I64d], is "
                "for [%d], highest [%d], [%d]/[%d] votes received.",
                m_station, voter, static_cast<int>(frame), static_cast<int>(m_highest),
                CountVotes(), voters);
            return false;
        }
    }
    return true;
}

uint32_t Consolidation::GetFinalVote() const
{
    if (!IsDone())
    {
        dbTracef("Consolidation error - station, id= [%I64d] GetFinalVote() called before IsDone()",
                 m_station);
    }
    return m_lowest;
}
