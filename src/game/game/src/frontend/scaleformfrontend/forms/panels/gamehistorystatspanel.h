#pragma once

// The match-history statistics panel ("gamehistory_stats"): the player statistics of one user,
// filtered by race. Here: its race filter, which maps the race drop-down's selection to a race
// blueprint (never the excluded race) and asks for the statistics again. Main thread.

#include <cstddef>
#include <cstdint>
#include <string>

#include "game/game/src/frontend/scaleformfrontend/baseform.h"
#include "shared/network/core/leaderboardevents.h"

class GameHistoryStatsPanel : public BaseForm
{
public:
    static constexpr const char* kFormId = "gamehistory_stats";
    static constexpr size_t kMaxRaceFilter = 63;  // bytes of the race filter kept

    explicit GameHistoryStatsPanel(SFMovie* movie);

    // The race id the race filter never offers: the Ironmark faction's.
    static uint8_t GetExcludedRaceId();

    // "OnSelectDropDownItem" ("<drop-down>;<selection>"): drop-down 0 is the race filter.
    void OnSelectDropDownItem(const char* text);
    // The selection's race blueprint (one further at and after the excluded race's index):
    // its name key becomes the race filter, and the statistics are asked for again. A
    // selection that names no race changes nothing.
    void SelectRaceFilter(int32_t selection);
    // Asks for the user's statistics unless a request is pending; nothing for user 0.
    void Refresh();

    void SetUserId(uint64_t userId) { m_userId = userId; }
    const std::string& GetRaceFilter() const { return m_raceFilter; }
    Net::QueryId GetPendingRequest() const { return m_pendingRequest; }

private:
    uint64_t m_userId = 0;
    std::string m_raceFilter;
    Net::QueryId m_pendingRequest = Net::kNoQuery;
};
