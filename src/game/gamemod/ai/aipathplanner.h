#pragma once

// The computer player's path planner: the host's long path searches for its squads. To keep a
// thinking turn short, while the host spreads its searches a squad's long search runs only in
// the turn whose slot is the squad's id & 3 (the slot moves 0, 1, 2, 3, 0 ... one per thinking
// turn), and the host counts the long searches of the current turn to bound its extra task
// updates.

#include <cstdint>

class AIPlayer;
class AIThreatMap;

class AIPathPlanner
{
public:
    static constexpr uint32_t kTurnSlots = 4;
    // A search of at least this many nodes is a long one.
    static constexpr uint32_t kLongSearchNodes = 1000;

    AIPathPlanner(AIPlayer& host, AIThreatMap& threatMap);

    AIPlayer& GetHost() const { return m_host; }
    AIThreatMap& GetThreatMap() const { return m_threatMap; }

    bool IsSpreadingSearches() const { return m_spreadSearches; }
    void SetSpreadSearches(bool spread) { m_spreadSearches = spread; }
    uint32_t GetTurnSlot() const { return m_turnSlot; }
    uint32_t GetSearchCount() const { return m_searchCount; }

    // Whether a long search for the squad may run now: always while not spreading, else in
    // the squad's slot only. A squad id of -1 (no squad) is never deferred.
    bool MaySearchNow(int64_t squadId, uint32_t nodeLimit) const;
    // Counts a search of this turn when it is a long one.
    void CountSearch(uint32_t nodeLimit);
    // The end of a thinking turn: the next slot, and no searches counted.
    void AdvanceTurn();

private:
    AIPlayer& m_host;
    AIThreatMap& m_threatMap;
    bool m_spreadSearches = false;
    uint32_t m_turnSlot = 0;
    uint32_t m_searchCount = 0;
};
