#pragma once

// The agreement about one departed station of a peer-to-peer match: every remaining station
// votes the last frame up to which it holds the departed station's commands; it is done when
// every vote names the same frame.

#include <cstdint>
#include <map>

class Consolidation
{
public:
    static constexpr uint32_t kNoVote = 0xFFFFFFFF;

    Consolidation(uint64_t station, int64_t startedMicros);

    // Gives the voter a slot without a vote (resetting an existing one).
    void InitVote(uint64_t voter);
    // True when this was the voter's first vote; false for a voter without a slot.
    bool RecordVote(uint64_t voter, uint32_t frame);
    // Takes the voter's slot away (the voter left).
    void EraseVoter(uint64_t voter);
    bool IsDone() const;
    uint32_t GetFinalVote() const;

    uint64_t GetStation() const { return m_station; }
    const std::map<uint64_t, uint32_t>& GetVotes() const { return m_votes; }
    uint32_t GetLowest() const { return m_lowest; }
    uint32_t GetHighest() const { return m_highest; }
    int64_t GetStartedMicros() const { return m_startedMicros; }

private:
    void Recompute();
    int32_t CountVotes() const;

    uint64_t m_station;
    std::map<uint64_t, uint32_t> m_votes;  // voter -> frame, kNoVote until it voted
    uint32_t m_lowest = kNoVote;
    uint32_t m_highest = 0;
    int64_t m_startedMicros;
};
