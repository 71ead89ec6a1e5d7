// GameInfo: the checks of a description before a match starts, and the team assignment the
// front end runs between them.

#include <algorithm>
#include <array>

#include "engine/debug/trace.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/gamemod/mod/modsetup.h"

namespace
{
// Shared by the failures that have no number of their own.
constexpr int32_t kCodeUnnamed = 22;

// Returns false in every case, so a check can set its code, trace its text and leave in a single
// return statement.
bool Fail(int32_t& code, int32_t value, const char* text)
{
    code = value;
    dbTracef("%s", text);
    return false;
}
}  // namespace

// Checks run from the whole description to the single slots and then to the totals, and the first
// broken rule decides the code. With `teamsFinal` false, team numbers that a team mode has yet to
// assign are not looked at; with true they must already be in place.
bool GameInfo::Validate(bool teamsFinal, int32_t& code) const
{
    // Set up front so that returns which bypass Fail still leave a defined code. It also stays at
    // this value on success, so callers must go by the returned bool and not by the code.
    code = kCodeUnnamed;
    // A default-made scenario stands for "none chosen"; the comparison below is how a missing
    // scenario is recognised.
    const ScenarioInfo emptyScenario;
    const bool noScenario = m_scenario.IsSameScenario(emptyScenario);

    // A replay brings its own slots.
    if ((m_gameType & (kCampaignTypes | kSkirmishTypes | kBastionTypes | kFreeForAllTypes)) == 0)
    {
        if (m_gameType != GT_PLAYBACK)
        {
            dbTracef("GAMEINFO -- unknown game type: %d ", static_cast<int32_t>(m_gameType));
            return false;
        }
        if (m_replayName.empty())
        {
            return Fail(code, kCodeUnnamed, "GAMEINFO -- no game record");
        }
        if (noScenario)
        {
            return Fail(code, kCodeUnnamed, "GAMEINFO -- invalid scenario");
        }
        if (m_players.empty())
        {
            return Fail(code, kCodeUnnamed, "GAMEINFO -- max players should not be zero");
        }
        if (IsRecording())
        {
            return Fail(code, kCodeUnnamed, "GAMEINFO -- can't record a playback game");
        }
        // Playback ends here, so none of the slot, team or player-count rules below apply to it.
        return true;
    }

    if (noScenario)
    {
        return Fail(code, 2, "GAMEINFO -- invalid scenario");
    }
    if (m_players.empty())
    {
        return Fail(code, 3, "GAMEINFO -- maximum players is zero");
    }
    // The three team modes exclude one another. Auto teams is tested against both others here, and
    // the else branch covers the one pair left.
    if (m_autoTeams)
    {
        if (m_freeForAll)
        {
            return Fail(code, 4, "GAMEINFO -- ffa on when auto teams on");
        }
        if (m_teamsByRace)
        {
            return Fail(code, kCodeUnnamed, "GAMEINFO -- teams-by-race on when auto-teams on");
        }
        if (m_teamCount < 2)
        {
            return Fail(code, 5, "GAMEINFO -- not enough teams");
        }
    }
    else if (m_freeForAll && m_teamsByRace)
    {
        return Fail(code, kCodeUnnamed, "GAMEINFO -- teams-by-race on when free-for-all on");
    }

    const bool teamMode = m_autoTeams || m_freeForAll || m_teamsByRace;
    // Without a team mode the numbers in the slots are the players' own choice and are checked at
    // once. With auto teams on and `teamsFinal` false this is false, so even an out-of-range team
    // passes for now.
    const bool checkTeams = teamsFinal || !teamMode;
    std::array<uint32_t, kMaxTeams> armiesPerTeam{};
    std::array<bool, kMaxTeams> teamSeen{};
    uint32_t distinctTeams = 0;
    uint32_t localHumans = 0;
    uint32_t localComputers = 0;
    uint32_t localObservers = 0;
    uint32_t remoteHumans = 0;
    uint32_t remoteObservers = 0;
    uint32_t counted = 0;

    for (const PlayerInfo& player : m_players)
    {
        const PlayerKind kind = player.kind;
        if (!IsValidKind(kind))
        {
            return Fail(code, 6, "GAMEINFO -- bad player type");
        }
        if (kind == Closed && m_autoTeams)
        {
            return Fail(code, 19, "GAMEINFO -- can't have closed slots with auto teams selected");
        }
        // Empty slots leave the loop before the tallies, so they count neither as players nor as
        // teams and need no name, race or ready flag.
        if (kind == Open || kind == Closed)
        {
            continue;
        }
        const bool remote = kind == RemoteHuman || kind == RemoteComputer || kind == RemoteObserver;
        if (remote && (m_gameType & kMultiplayerTypes) == 0)
        {
            return Fail(code, 7, "GAMEINFO -- non-networked game should not have remote players");
        }
        // The single-player campaign is exempt: its armies may have an empty race name.
        if (FieldsArmy(kind) && player.raceName.empty() && m_gameType != GT_SINGLEPLAYER_CAMPAIGN)
        {
            return Fail(code, 8, "GAMEINFO -- race not set");
        }
        if (IsPerson(kind) && player.name.empty())
        {
            return Fail(code, 9, "GAMEINFO -- no player name");
        }
        if (checkTeams)
        {
            // Must come before the two arrays are indexed by team, as both have exactly kMaxTeams
            // entries.
            if (player.team >= kMaxTeams)
            {
                code = 10;
                dbTracef("GAMEINFO -- player team (%d) greater than max players (%d)",
                         static_cast<int32_t>(player.team), static_cast<int32_t>(kMaxTeams));
                return false;
            }
            if (!teamSeen[player.team])
            {
                teamSeen[player.team] = true;
                ++distinctTeams;
            }
            // Observers make their team count as seen but add no army to it. The final checks
            // below rely on this difference to find teams made up of observers only.
            if (kind != LocalObserver && kind != RemoteObserver)
            {
                ++armiesPerTeam[player.team];
            }
        }
        // Only humans who play must be ready; observers and computers pass without the flag.
        if ((kind == LocalHuman || kind == RemoteHuman) && !player.ready)
        {
            return Fail(code, 11, "GAMEINFO -- ready flag not set");
        }
        switch (kind)
        {
            case LocalHuman:
                ++localHumans;
                break;
            case LocalComputer:
                ++localComputers;
                break;
            case LocalObserver:
                ++localObservers;
                break;
            case RemoteHuman:
                ++remoteHumans;
                break;
            case RemoteObserver:
                ++remoteObservers;
                break;
            // A remote computer has no tally of its own, but it is still added to `counted` below.
            default:
                break;
        }
        ++counted;
    }

    // Remote computers do not satisfy this rule; a remote human or observer is needed.
    if ((m_gameType & kMultiplayerTypes) != 0 && remoteHumans == 0 && remoteObservers == 0)
    {
        return Fail(code, 18, "GAMEINFO -- error: need remote players for a multiplayer game");
    }
    if (localHumans + localObservers > 1)
    {
        return Fail(code, 12, "GAMEINFO -- error: can't have more than 1 local player");
    }
    // A local computer is enough here. The skirmish rule that follows is stricter and asks for a
    // local human or observer.
    if (localHumans + localObservers + localComputers == 0)
    {
        return Fail(code, 13, "GAMEINFO -- error: must have at least 1 local player");
    }
    if (m_gameType == GT_SINGLEPLAYER_SKIRMISH && localHumans + localObservers == 0)
    {
        return Fail(code, 21, "GAMEINFO -- error: must have at least one local human player");
    }
    // Observers' teams count here, so one army on team 0 and an observer on team 1 get past this
    // test.
    if (checkTeams && distinctTeams < 2)
    {
        return Fail(code, 15, "GAMEINFO -- error: must have at least 2 different teams");
    }
    if (teamsFinal)
    {
        // For free-for-all game types the armies are counted over the whole array, so gaps in the
        // numbering do not matter: armies on teams 0 and 3 give two teams and pass.
        if ((m_gameType & kFreeForAllTypes) != 0)
        {
            uint32_t teamsWithArmies = 0;
            for (const uint32_t armies : armiesPerTeam)
            {
                teamsWithArmies += armies > 0 ? 1 : 0;
            }
            if (teamsWithArmies < 2)
            {
                return Fail(code, 15,
                            "GAMEINFO -- error: must have at least 2 teams with valid players for "
                            "an FFA game.");
            }
        }
        else
        {
            // Looks at indexes 0 to distinctTeams - 1 and so expects team numbers without gaps.
            // Armies on teams 0 and 2 make distinctTeams 2, index 1 is empty, and the result is
            // code 15. A team holding only observers fails the same way.
            for (uint32_t team = 0; team < distinctTeams; ++team)
            {
                if (armiesPerTeam[team] == 0)
                {
                    return Fail(code, 15,
                                "GAMEINFO -- error: must have at least 1 player per team.");
                }
            }
        }
    }
    // Observers are included in this count, unlike in the army tallies above.
    if (counted < 2)
    {
        return Fail(code, 14, "GAMEINFO -- error: must have at least 2 different players");
    }
    return true;
}

// Covers what needs the loaded mod: option values and race names. As in Validate, the code is
// meaningful only when the answer is false.
bool GameInfo::ValidateAgainstMod(int32_t& code) const
{
    code = kCodeUnnamed;
    const ModSetup* setup = ModSetup::Instance();
    if (setup == nullptr)
    {
        return Fail(code, kCodeUnnamed, "GAMEINFO -- no mod setup");
    }
    for (const Option& option : m_options)
    {
        if (!ModSetup::IsOptionValueValid(option.id, static_cast<int32_t>(option.choice)))
        {
            return Fail(code, 16, "GAMEINFO -- option out of range");
        }
    }
    // Comes after the options, so a campaign's options are still checked while its race names are
    // not.
    if (m_gameType == GT_SINGLEPLAYER_CAMPAIGN)
    {
        return true;
    }
    for (size_t i = 0; i < m_players.size(); ++i)
    {
        const PlayerInfo& player = m_players[i];
        if (FieldsArmy(player.kind) &&
            setup->GetRaceIDByName(player.raceName) == ModSetup::kUnknownRace)
        {
            code = 17;
            dbTracef(
                "GAMEINFO -- race out of range or incorrectly set for player %d, racename %s, "
                "playerType %d",
                static_cast<int32_t>(i), player.raceName.c_str(),
                static_cast<int32_t>(player.kind));
            return false;
        }
    }
    return true;
}

// The order sets the precedence should several modes be on: by race, then auto teams, then
// free-for-all. With none on, the players' own teams are kept and only renumbered.
void GameInfo::AssignTeams()
{
    if (m_teamsByRace)
    {
        AssignTeamsByRace();
    }
    else if (m_autoTeams)
    {
        AssignAutoTeams();
    }
    else if (m_freeForAll)
    {
        AssignFreeForAllTeams();
    }
    else
    {
        CompactTeams();
    }
}

void GameInfo::AssignTeamsByRace()
{
    const ModSetup* setup = ModSetup::Instance();
    for (PlayerInfo& player : m_players)
    {
        if (!FieldsArmy(player.kind))
        {
            continue;
        }
        const int32_t raceIndex =
            setup != nullptr ? setup->GetRaceIndex(setup->GetRaceIDByName(player.raceName)) : -1;
        // The race's index is the team number, so armies of one race share a team. A negative
        // index, as when no mod is set up, puts the army on team 0.
        player.team = raceIndex < 0 ? 0 : static_cast<uint32_t>(raceIndex);
    }
}

// Deals the armies in slot order into the teams, the first (count mod teams) teams taking one
// more. The first army takes the mod's default race; the later ones keep a race the mod
// knows and take the default race otherwise.
void GameInfo::AssignAutoTeams()
{
    uint32_t armies = 0;
    for (const PlayerInfo& player : m_players)
    {
        armies += FieldsArmy(player.kind) ? 1 : 0;
    }
    // Never more teams than armies, so each team gets at least one: 3 teams asked for and 2 armies
    // give 2 teams. With no armies this is 0, and returning then avoids dividing by it.
    const uint32_t teams = std::min(m_teamCount, armies);
    if (teams == 0)
    {
        return;
    }
    // With 5 armies and 2 teams, perTeam is 2 and larger is 1, so team 0 takes three armies and
    // team 1 takes two.
    const uint32_t perTeam = armies / teams;
    const uint32_t larger = armies % teams;

    const ModSetup* setup = ModSetup::Instance();
    const bool haveRaces = setup != nullptr && setup->GetRaceCount() > 0;
    const std::string defaultRace = haveRaces ? setup->GetRaceName(setup->GetRaceIDAt(0)) : "";

    uint32_t team = 0;
    uint32_t inTeam = 0;
    bool first = true;
    for (PlayerInfo& player : m_players)
    {
        if (!FieldsArmy(player.kind))
        {
            continue;
        }
        const uint32_t size = perTeam + (team < larger ? 1 : 0);
        // A full team moves on before the army is placed. Sizes are at least 1 and add up to the
        // number of armies, so a single step is enough and `team` stays below `teams`.
        if (inTeam == size)
        {
            ++team;
            inTeam = 0;
        }
        player.team = team;
        ++inTeam;
        // Without any mod races the names are left as they are, including the first army's.
        if (haveRaces &&
            (first || setup->GetRaceIDByName(player.raceName) == ModSetup::kUnknownRace))
        {
            player.raceName = defaultRace;
        }
        first = false;
    }
}

void GameInfo::AssignFreeForAllTeams()
{
    for (size_t i = 0; i < m_players.size(); ++i)
    {
        if (FieldsArmy(m_players[i].kind))
        {
            // The slot index is unique, so no two armies share a team. Slots without an army keep
            // their number, and an empty slot between armies leaves a gap.
            m_players[i].team = static_cast<uint32_t>(i);
        }
    }
}

// Renumbers the teams of the occupied slots 0, 1, 2 ... in their previous order.
void GameInfo::CompactTeams()
{
    const auto occupied = [](const PlayerInfo& player)
    { return player.kind != Open && player.kind != Closed; };
    // Fills each unused number with the lowest team above it. Teams 3, 1, 3 become 3, 0, 3 at
    // number 0, then 1, 0, 1 at number 1, and at number 2 nothing higher is left, so the loop
    // ends.
    for (uint32_t team = 0; team < kMaxTeams; ++team)
    {
        bool used = false;
        bool haveHigher = false;
        uint32_t lowestHigher = 0;
        for (const PlayerInfo& player : m_players)
        {
            if (!occupied(player))
            {
                continue;
            }
            used = used || player.team == team;
            if (player.team > team && (!haveHigher || player.team < lowestHigher))
            {
                haveHigher = true;
                lowestHigher = player.team;
            }
        }
        if (used)
        {
            continue;
        }
        if (!haveHigher)
        {
            break;
        }
        // The whole team moves together, and since no team lies between the two numbers the order
        // is kept.
        for (PlayerInfo& player : m_players)
        {
            if (occupied(player) && player.team == lowestHigher)
            {
                player.team = team;
            }
        }
    }
}
