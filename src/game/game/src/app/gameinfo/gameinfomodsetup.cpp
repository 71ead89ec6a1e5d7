/*
 * Copies a finished match description into the mod setup, which the game mod reads when the match
 * loads. ApplyGameInfoToModSetup first sets the match-wide values, then walks the slots and packs
 * the occupied ones into consecutive participants, and finally adds win conditions and flags. On
 * the way each player's colours pass through ColoursForModSetup, and free-for-all types take their
 * teams from FreeForAllTeam instead of the description. The survival progress is notified last,
 * when the starting wave and hero loadouts are already in the setup.
 */
#include "game/game/src/app/gameinfo/gameinfomodsetup.h"

#include <algorithm>

#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/gamemod/contentmanagement/bastionmatch.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/teamcolourmanager.h"
#include "shared/network/internal/interfaces/networkmanager.h"

namespace
{
// The local user's own custom chapter that he may not field is replaced by no chapter and
// no badge.
ArmyColours ColoursForModSetup(const GameInfo::PlayerInfo& player)
{
    Net::NetworkManager* network = Net::NetworkManager::Get();
    Net::UserService* users = network != nullptr ? network->GetUserService() : nullptr;
    const TeamColourManager* teamColours = TeamColourManager::Instance();
    // Only the local user's chapter is checked; other players' colours, and all colours when a
    // service is missing, pass through unchanged.
    if (users == nullptr || teamColours == nullptr || player.userId != users->GetLocalUserID())
    {
        return player.colours;
    }
    const std::u16string& chapter = player.colours.chapterName;
    if (!teamColours->IsCustomChapter(chapter) || teamColours->IsChapterUsable(chapter))
    {
        return player.colours;
    }
    // Works on a copy, so the description keeps the chosen chapter while the setup gets the
    // substitute. Paints and the colour value stay as they were.
    ArmyColours substitute = player.colours;
    substitute.chapterName.clear();
    substitute.badgeName = ArmyColours::kNoBadge;
    return substitute;
}
}  // namespace

int32_t FreeForAllTeam(int32_t slotIndex, bool solo)
{
    if (solo)
    {
        return slotIndex;
    }
    // Integer division pairs the slots: slot 5 gives 5 / 2 = 2. The cap keeps any slot past 7 on
    // team 3, as slot 9 would otherwise give 4.
    return std::min(slotIndex / 2, 3);
}

void ApplyGameInfoToModSetup(const GameInfo& gameInfo)
{
    ModSetup* setup = ModSetup::Instance();
    const uint32_t type = gameInfo.GetGameType();
    // Tested before the first setter, so a replay description changes nothing at all.
    if (setup == nullptr || type == GT_PLAYBACK)
    {
        return;
    }
    setup->SetGameType(static_cast<int32_t>(type));
    setup->SetMultiplayer((type & GameInfo::kMultiplayerTypes) != 0);
    setup->SetPlayback(false);

    Net::NetworkManager* network = Net::NetworkManager::Get();
    Net::MatchInterface* match = network != nullptr ? network->GetMatchInterface() : nullptr;
    // Without a match interface the session flag keeps its earlier value.
    if (match != nullptr)
    {
        setup->SetSessionFlag(match->IsHost());
    }

    for (size_t i = 0; i < gameInfo.GetOptionCount(); ++i)
    {
        const GameInfo::Option* option = gameInfo.GetOptionAt(i);
        setup->SetOption(option->id, static_cast<int32_t>(option->choice));
    }
    setup->SetRandomSeed(gameInfo.GetRandomSeed());
    setup->SetStartingWave(gameInfo.GetStartingWave());
    const ScenarioInfo& scenario = gameInfo.GetScenarioInfo();
    setup->SetScenarioNames(scenario.GetFileName(), scenario.GetName());

    uint32_t counts[GameInfo::kKindCounters];
    gameInfo.CountPlayersByKind(counts);
    // Open and closed slots are left out here but included in the player maximum below: eight
    // slots with three occupied give 3 and 8.
    setup->SetSlotCount(counts[GameInfo::LocalHuman] + counts[GameInfo::LocalComputer] +
                        counts[GameInfo::RemoteHuman] + counts[GameInfo::RemoteComputer]);
    setup->SetPlayerMax(static_cast<uint32_t>(gameInfo.GetPlayerCount()));

    // Set for every multiplayer campaign; a multiplayer skirmish gets it only when the match
    // record can be fetched and its type is 1.
    bool matchFlag = (type & GT_MULTIPLAYER_CAMPAIGN) != 0;
    if (!matchFlag && (type & GT_MULTIPLAYER_SKIRMISH) != 0 && match != nullptr)
    {
        Net::MatchInfo info;
        matchFlag = match->GetMatchInfo(info) && info.matchType == 1;
    }
    setup->SetMatchFlag(matchFlag);

    const bool campaign = (type & GT_SINGLEPLAYER_CAMPAIGN) != 0;
    const bool freeForAll = (type & GameInfo::kFreeForAllTypes) != 0;
    const bool solo = (type & GameInfo::kFreeForAllSoloTypes) != 0;
    // Counts occupied slots only, so it falls behind i after each gap. With slot 1 open, slots 0
    // and 2 become participants 0 and 1.
    size_t participant = 0;
    for (size_t i = 0; i < gameInfo.GetPlayerCount(); ++i)
    {
        const GameInfo::PlayerInfo& player = gameInfo.GetPlayer(i);
        switch (player.kind)
        {
            case GameInfo::LocalHuman:
            case GameInfo::RemoteHuman:
                setup->SetSlotHuman(participant);
                break;
            case GameInfo::LocalComputer:
            case GameInfo::RemoteComputer:
                setup->SetSlotComputer(participant);
                setup->SetSlotAIDiff(participant, static_cast<int32_t>(player.computerDifficulty));
                break;
            default:
                // Continues the slot loop, not just the switch, so an unoccupied slot uses up no
                // participant number.
                continue;
        }
        setup->SetSlotName(participant, player.name);
        // In a single-player campaign a slot passes on only its kind, name, slot index and, for a
        // computer, its difficulty.
        if (!campaign)
        {
            setup->SetSlotRaceByName(participant, player.raceName);
            setup->SetSlotTeam(participant, player.team);
            setup->SetSlotHeroIndex(participant, player.heroIndex);
            setup->SetSlotWasRandom(participant, player.wasRandom);
            setup->SetSlotOnlineLevel(participant, player.onlineLevel);
            // The 64-bit user id is passed as its high and low halves, in that order.
            setup->SetSlotOnlineId(participant, static_cast<uint32_t>(player.userId >> 32),
                                   static_cast<uint32_t>(player.userId));
            setup->SetSlotLoadout(participant, ColoursForModSetup(player));
            setup->SetSlotHeroLoadout(participant, player.heroLoadout);
        }
        // Must follow the block above, because it replaces the team set there. The team comes from
        // the slot number i, not the participant, so gaps do not move players between teams: slot
        // 2 is team 2 in a solo match and team 1 in a team match.
        if (freeForAll)
        {
            setup->SetSlotTeam(
                participant, static_cast<uint32_t>(FreeForAllTeam(static_cast<int32_t>(i), solo)));
        }
        // Keeps the way back from the packed participant to its slot in the description.
        setup->SetSlotIndex(participant, static_cast<uint32_t>(i));
        ++participant;
    }

    for (const GameInfo::WinCondition& winCondition : gameInfo.GetWinConditions())
    {
        if (winCondition.id == 0)
        {
            continue;
        }
        // The description holds only ids, while the setup takes names. An id the mod does not know
        // gives a negative index, hence an empty name, and is left out.
        const int32_t index = setup->FindWinConditionByCRC(winCondition.id);
        const std::string name = index >= 0 ? setup->GetWinConditionName(index) : std::string();
        if (!name.empty())
        {
            setup->AddWinConditionName(name);
        }
    }
    setup->SetStatsFlag(gameInfo.GetRanked());
    setup->SetCampaignHostFlag(static_cast<int32_t>(gameInfo.GetCampaignHostFlag()));
    // The local survival progress learns the heroes of the match it is about to play.
    OnBastionMatchStart();
}
