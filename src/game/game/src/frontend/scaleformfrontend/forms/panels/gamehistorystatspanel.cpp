#include "game/game/src/frontend/scaleformfrontend/forms/panels/gamehistorystatspanel.h"

#include <vector>

#include "engine/debug/trace.h"
#include "game/game/src/frontend/scaleformfrontend/frontendraces.h"
#include "game/game/src/frontend/scaleformfrontend/optionssettings.h"
#include "game/gamemod/contentmanagement/statlogging.h"
#include "game/gamemod/simulation/propertybags/factionraceids.h"
#include "shared/network/core/leaderboardinterface.h"

GameHistoryStatsPanel::GameHistoryStatsPanel(SFMovie* movie) : BaseForm(movie) {}

uint8_t GameHistoryStatsPanel::GetExcludedRaceId()
{
    return FactionRaceIds::Get(FactionRaceIds::kIronmark);
}

void GameHistoryStatsPanel::OnSelectDropDownItem(const char* text)
{
    int32_t dropDown = 0;
    int32_t selection = 0;
    if (!ParseOptionsIntPair(text, dropDown, selection))
    {
        return;
    }
    if (dropDown == 0)
    {
        SelectRaceFilter(selection);
    }
}

void GameHistoryStatsPanel::SelectRaceFilter(int32_t selection)
{
    const std::vector<FrontEndRace> races = FrontEndRaceSource::Instance().GetRaces();
    const int32_t excluded = FindFrontEndRaceIndex(races, GetExcludedRaceId());
    const int32_t index = excluded >= 0 && selection >= excluded ? selection + 1 : selection;
    if (selection < 0 || index >= static_cast<int32_t>(races.size()))
    {
        dbTracef("GameHistoryStatsPanel - no race for the race filter selection %d", selection);
        return;
    }
    const std::string& key = races[static_cast<size_t>(index)].nameKey;
    m_raceFilter.assign(key, 0, kMaxRaceFilter);
    Refresh();
}

void GameHistoryStatsPanel::Refresh()
{
    if (m_userId == 0 || m_pendingRequest != Net::kNoQuery)
    {
        return;
    }
    if (Net::LeaderboardInterface* leaderboard = StatLogging::GetLeaderboard())
    {
        m_pendingRequest = leaderboard->RequestUserStats(m_userId);
    }
}
