/*
 * Turns the state at a match's end into the rows of the simulation report. SetFinalStates has to
 * run on the log before GatherSimStats, which reads the log as const and shows a result that is
 * not set as still playing; ratings likewise appear only once the result report has marked the
 * standings as rated. GatherSimStats fills the players' rows itself and takes the campaign row,
 * the survival row and the blueprint names from the other functions here. FindBastionHero stands
 * apart: it supplies the hero in the form the survival result report uses.
 */
#include "game/game/src/app/stats/matchstatsgather.h"

#include <algorithm>

#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/world.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/gamemod/campaign/campaignmission.h"
#include "game/gamemod/campaign/campaignsquad.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/contentmanagement/bastionherorecord.h"
#include "game/gamemod/contentmanagement/bastionstate.h"
#include "game/gamemod/contentmanagement/statlogging.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/propertybags/racebag.h"
#include "game/gamemod/simulation/propertybags/squadloadoutextinfo.h"
#include "game/gamemod/simulation/propertybags/squaduiextinfo.h"
#include "game/gamemod/simulation/propertybags/typeextinfo.h"
#include "game/gamemod/simulation/propertybags/uiextinfo.h"
#include "game/gamemod/simulation/propertybags/upgradebag.h"

namespace
{

// The world's kill types of a player taken out of the match.
constexpr int32_t kKillDropped = 5;
constexpr int32_t kKillKicked = 4;
constexpr int32_t kKillOutOfSync = 3;

// A missing race, a race group still loading, a group without a RaceBag and the kNoRace marker all
// give -1, so callers need no checks of their own before asking.
int32_t RaceIdOf(const PropertyBagGroup* race)
{
    const RaceBag* bag =
        race != nullptr && race->IsLoadComplete() ? Query<RaceBag>(*race) : nullptr;
    return bag != nullptr && bag->raceId != RaceBag::kNoRace ? static_cast<int32_t>(bag->raceId)
                                                             : -1;
}

int32_t EntityRaceOf(const PropertyBagGroup& entity)
{
    const TypeExtInfo* type = Query<TypeExtInfo>(entity);
    return RaceIdOf(type != nullptr ? type->race : nullptr);
}

// A name key of 0 means there is no localised name, and the whole result is then none, even when
// the race is known.
std::optional<SimStatsReport::NamedBlueprint> Named(uint32_t nameKey, int32_t race)
{
    if (nameKey == 0)
    {
        return std::nullopt;
    }
    return SimStatsReport::NamedBlueprint{static_cast<int32_t>(nameKey), race};
}

std::string FileOf(const PropertyBagGroup* blueprint)
{
    return blueprint != nullptr ? blueprint->GetFilename() : std::string("(none)");
}

// The name key of the hero a slot chose from its race's hero list; 0 without one.
int32_t HeroNameKeyOf(const ModPlayer& player, int32_t heroIndex)
{
    const PropertyBagGroup* race = player.GetRaceGroup();
    const RaceBag* bag =
        race != nullptr && race->IsLoadComplete() ? Query<RaceBag>(*race) : nullptr;
    // The index comes from the slot and is checked against this race's own list: below 0 or past
    // the end it gives 0, the same as a race that is missing or still loading.
    if (bag == nullptr || heroIndex < 0 || static_cast<size_t>(heroIndex) >= bag->heroes.size())
    {
        return 0;
    }
    return static_cast<int32_t>(bag->heroes[static_cast<size_t>(heroIndex)].name.GetID());
}
}  // namespace

namespace MatchStatsGather
{
std::optional<SimStatsReport::NamedBlueprint> NameOf(const PropertyBagGroup* blueprint,
                                                     bool production)
{
    // A group still loading has no bags to ask.
    if (blueprint == nullptr || !blueprint->IsLoadComplete())
    {
        return std::nullopt;
    }
    // Deaths ask with production false: an upgrade or ability then keeps a null bag, reaches Named
    // with key 0 and comes out as none. Squads and entities are named either way.
    switch (blueprint->GetType())
    {
        case BGT_Squad:
        {
            const SquadUIExtInfo* ui = Query<SquadUIExtInfo>(*blueprint);
            const SquadLoadoutExtInfo* loadout = Query<SquadLoadoutExtInfo>(*blueprint);
            const PropertyBagGroup* unit = loadout != nullptr ? loadout->GetUnitEBP(0) : nullptr;
            // A unit still loading is treated as missing: the squad keeps its name and only its
            // race falls back to -1.
            unit = unit != nullptr && unit->IsLoadComplete() ? unit : nullptr;
            return Named(ui != nullptr ? ui->ui.screenName.GetID() : 0,
                         unit != nullptr ? EntityRaceOf(*unit) : -1);
        }
        case BGT_Entity:
        {
            const UIExtInfo* ui = Query<UIExtInfo>(*blueprint);
            return Named(ui != nullptr ? ui->ui.screenName.GetID() : 0, EntityRaceOf(*blueprint));
        }
        case BGT_Upgrade:
        {
            const UpgradeBag* upgrade = production ? Query<UpgradeBag>(*blueprint) : nullptr;
            return Named(upgrade != nullptr ? upgrade->ui.screenName.GetID() : 0, -1);
        }
        case BGT_Ability:
        {
            const AbilityBag* ability = production ? Query<AbilityBag>(*blueprint) : nullptr;
            return Named(ability != nullptr ? ability->ui.screenName.GetID() : 0, -1);
        }
        default:
            return std::nullopt;
    }
}

std::optional<SimStatsReport::CampaignRow> GatherCampaignRow(uint32_t gameType,
                                                             const CampaignState* campaign,
                                                             const StatLoggingInternal& log)
{
    // Either campaign bit is enough. The pointer is tested before the squad count is read, so
    // these conditions must keep their order.
    if ((gameType & (GT_SINGLEPLAYER_CAMPAIGN | GT_MULTIPLAYER_CAMPAIGN)) == 0 ||
        campaign == nullptr || campaign->GetSquadCount() == 0)
    {
        return std::nullopt;
    }
    SimStatsReport::CampaignRow row;
    row.race = RaceIdOf(campaign->GetRaceBlueprint());
    // The deployed mission's outcome: won or not.
    if (const CampaignMission* mission = campaign->GetCurrentMission())
    {
        row.victory = mission->IsComplete() ? 1 : 0;
    }
    // The state's own average also takes in squads without a blueprint: the row's is over
    // the squads it counts, truncated.
    uint32_t deployment = 0;
    int32_t levels = 0;
    for (int32_t i = 0; i < campaign->GetSquadCount(); ++i)
    {
        const CampaignSquad* squad = campaign->GetSquad(i);
        // The bit follows the squad's index, not the number counted so far: with squads 0 and 2
        // taken and 1 skipped, heroCount is 2 and deployment is 1 + 4 = 5.
        if (squad != nullptr && !squad->IsSkippedByDeployment())
        {
            ++row.heroCount;
            levels += squad->GetLevel();
            // The remainder keeps the shift below 32, as a 32-bit shift requires; index 33
            // therefore sets the same bit as index 1.
            deployment |= 1u << (static_cast<uint32_t>(i) % 32u);
        }
    }
    row.squadDeployment = static_cast<int32_t>(deployment);
    // Integer division drops the fraction, so levels 4 and 7 give 11 / 2 = 5; the test avoids a
    // division by zero when no squad counts.
    row.averageHeroLevel = row.heroCount > 0 ? levels / row.heroCount : 0;
    for (uint32_t id = Player::Base_PlayerID; id < Player::Base_PlayerID + 2; ++id)
    {
        // An id without a tally gives null here and adds nothing to the units built.
        if (const StatLogPlayerTally* tally = log.FindTally(id))
        {
            row.unitsBuilt += tally->built[0] + tally->built[1];
        }
    }
    row.wargearDropCount = log.wargearDrops;
    return row;
}

// Makes two passes over the slots: the first gathers the heroes' levels, the second takes the
// final wave and score from the humans' statistics entries. A null state ends the first pass at
// once and leads to the row without values.
SimStatsReport::BastionRow GatherBastionRow(const GameInfo& info, const StatLoggingInternal& log,
                                            const BastionState* state)
{
    SimStatsReport::BastionRow row;
    int32_t heroes = 0;
    int64_t levels = 0;
    int32_t lowest = 0;
    int32_t highest = 0;
    for (size_t i = 0; i < info.GetPlayerCount() && state != nullptr; ++i)
    {
        const GameInfo::PlayerInfo& slot = info.GetPlayer(i);
        // The slot's index, not its player id, selects the hero record, so the state's heroes must
        // be in slot order.
        const BastionHeroRecord* hero = GameInfo::FieldsArmy(slot.kind)
                                            ? state->GetPlayerHeroRecord(static_cast<int32_t>(i))
                                            : nullptr;
        if (hero == nullptr || hero->GetBlueprint() == nullptr)
        {
            continue;
        }
        const int32_t level = hero->GetLevel();
        // The first hero found names the row and starts both bounds; starting the lowest level
        // from 0 instead would make the spread too large.
        if (heroes == 0)
        {
            const auto named = NameOf(hero->GetBlueprint(), false);
            row.heroNameKey = named ? named->nameKey : 0;
            lowest = level;
            highest = level;
        }
        lowest = std::min(lowest, level);
        highest = std::max(highest, level);
        levels += level;
        ++heroes;
    }
    if (heroes == 0)
    {
        // Without a hero the final wave and score stay out too, even if the humans have statistics
        // entries.
        return SimStatsReport::BastionRow{};
    }
    for (size_t i = 0; i < info.GetPlayerCount(); ++i)
    {
        const GameInfo::PlayerInfo& slot = info.GetPlayer(i);
        // Computer slots get no entry here, so their scores and waves cannot raise the match's
        // values.
        const PlayerStatsEntry* entry =
            slot.kind == GameInfo::LocalHuman || slot.kind == GameInfo::RemoteHuman
                ? log.FindPlayerEntry(static_cast<uint32_t>(slot.playerId))
                : nullptr;
        if (entry != nullptr)
        {
            // Once one human has completed the final wave the value stays 1, whatever the later
            // slots hold.
            row.finalWave = row.finalWave != 0 || entry->finalWaveCompleted ? 1 : 0;
            row.finalScore = LargerBastionScore(row.finalScore, entry->bastionScore);
        }
    }
    row.hasHero = true;
    // The division is done in double, so the fraction is kept: levels 5, 8 and 9 give about 7.33,
    // with a spread of 4.
    row.averageHeroLevel = static_cast<float>(static_cast<double>(levels) / heroes);
    row.heroLevelSpread = highest - lowest;
    return row;
}

MatchStatsReport::BastionHero FindBastionHero(bool survivalActive, const BastionState* state,
                                              const MatchStatsReport::BastionHero& lastHero,
                                              size_t slotIndex)
{
    // Outside the survival mode the state is not consulted at all; the caller's kept copy is the
    // answer, even if a state is passed.
    if (!survivalActive)
    {
        return lastHero;
    }
    const BastionHeroRecord* hero =
        state != nullptr && slotIndex < BastionState::kPlayerHeroCount
            ? state->GetPlayerHeroRecord(static_cast<int32_t>(slotIndex))
            : nullptr;
    if (hero == nullptr)
    {
        return {};
    }
    // The record holds the hero as it came into the match; the experience it gained lives on
    // in the local progress's selected hero, which is the hero the local player brought.
    const BastionHeroRecord* selected = state->GetSelectedHero();
    // The blueprint must be present as well as equal: two records without one would otherwise
    // compare as the same hero, and the selected hero's experience would be given for the wrong
    // record.
    if (selected != nullptr && hero->GetBlueprint() != nullptr &&
        selected->GetBlueprint() == hero->GetBlueprint())
    {
        hero = selected;
    }
    return {hero->GetLevel(), hero->GetExperience(), hero->GetPrestigeLevel()};
}

void SetFinalStates(StatLoggingInternal& log, const World& world)
{
    for (size_t i = 0; i < world.GetPlayerCount(); ++i)
    {
        const Player* player = world.GetPlayerAt(i);
        StatLogPlayerTally& tally = log.TallyOf(player->GetID());
        // A result of 0 or more was set earlier and stands, so calling this again changes nothing
        // for a player it has already handled. MatchStatsDigest resets these results in its copy,
        // so they do not affect the digest.
        if (tally.result >= 0)
        {
            continue;
        }
        // Winning is tested before being killed, so a player for whom both hold is recorded as the
        // winner. The kill type is looked at only for a killed player who did not win.
        if (player->HasPlayerWon())
        {
            tally.result = StatLogging::PS_WON;
        }
        else if (!player->IsKilled())
        {
            tally.result = StatLogging::PS_PLAYING;
        }
        else
        {
            switch (player->GetKillType())
            {
                case kKillDropped:
                    tally.result = StatLogging::PS_DISCONNECTED;
                    break;
                case kKillKicked:
                    tally.result = StatLogging::PS_KICKED;
                    break;
                case kKillOutOfSync:
                    tally.result = StatLogging::PS_OUTOFSYNC;
                    break;
                // Kill types other than the three named above count as an ordinary defeat.
                default:
                    tally.result = StatLogging::PS_KILLED;
                    break;
            }
        }
    }
}

// Every source pointer may be null; the part of the input that depends on it is then empty or
// keeps its default. The log's records are copied in their own order.
SimStatsReport::Input GatherSimStats(const GameInfo& info, const StatLoggingInternal& log,
                                     const Sources& sources)
{
    SimStatsReport::Input in;
    in.matchId = info.GetOnlineId();
    in.duration = static_cast<int32_t>(log.GetElapsedSeconds());
    in.scenarioName = info.GetScenarioInfo().GetFileName();
    in.matchType = SimStatsReport::GetMatchTypeCode(info.GetGameType(), info.GetRanked());
    // Without a setup the code is worked out from the game type and an empty list of win
    // conditions.
    in.victoryCondition = SimStatsReport::GetVictoryConditionCode(
        info.GetGameType(), sources.setup != nullptr ? sources.setup->GetRecord().winConditionNames
                                                     : std::vector<std::string>());
    in.highResources =
        sources.setup != nullptr && sources.setup->GetRecord().options[Option_resStart] != 0 ? 1
                                                                                             : 0;
    in.humanPlayers = log.humanPlayers;
    in.players = log.totalPlayers;
    in.devMode = sources.developerMode ? 1 : 0;
    if (sources.world != nullptr)
    {
        for (size_t i = 0; i < sources.world->GetPlayerCount(); ++i)
        {
            const Player* player = sources.world->GetPlayerAt(i);
            const GameInfo::PlayerInfo* slot =
                info.FindPlayerById(static_cast<int32_t>(player->GetID()));
            // Rows need the slot for account, kind and difficulty, so a world player whose id
            // matches no slot gets none.
            if (slot == nullptr)
            {
                continue;
            }
            SimStatsReport::PlayerRow row;
            row.accountId = slot->userId;
            // A player that is not a ModPlayer gives null here, and its row keeps the default race
            // and hero name key.
            const auto* modPlayer = dynamic_cast<const ModPlayer*>(player);
            if (const RaceBlueprint* race =
                    modPlayer != nullptr ? modPlayer->GetRaceBlueprint() : nullptr)
            {
                row.race = static_cast<int32_t>(race->raceId);
                row.heroNameKey = HeroNameKeyOf(*modPlayer, slot->heroIndex);
            }
            row.isAI =
                slot->kind == GameInfo::LocalComputer || slot->kind == GameInfo::RemoteComputer ? 1
                                                                                                : 0;
            row.aiDifficulty = static_cast<int32_t>(slot->computerDifficulty);
            const StatLogPlayerTally* tally = log.FindTally(player->GetID());
            row.finalState =
                tally != nullptr && tally->result >= 0 ? tally->result : StatLogging::PS_PLAYING;
            // Ratings belong to humans of ranked games. The rated flag is set by
            // UpdatePlayerRatings, so a standing it passed over leaves both fields at their
            // defaults.
            if (row.isAI == 0 && info.GetRanked() && sources.standings != nullptr)
            {
                const auto standing = sources.standings->find(slot->userId);
                if (standing != sources.standings->end() && standing->second.rated)
                {
                    // Clamping comes before the cast because converting a negative float to an
                    // unsigned integer is undefined; -3.5 becomes 0 and 1499.8 becomes 1499.
                    row.ratingStart =
                        static_cast<uint32_t>(std::max(0.0f, standing->second.rating));
                    row.ratingResult =
                        static_cast<uint32_t>(std::max(0.0f, standing->second.ratingResult));
                }
            }
            in.playerRows.push_back(row);
        }
    }
    in.campaign = GatherCampaignRow(info.GetGameType(), sources.campaign, log);
    if (sources.survivalActive)
    {
        in.bastion = GatherBastionRow(info, log, sources.bastionState);
    }
    for (const StatLogDeathRecord& death : log.deaths)
    {
        SimStatsReport::DeathRow row;
        row.time = death.time;
        row.victimFile = FileOf(death.victim);
        // A missing blueprint gives the file \"(none)\" and no name, so the row is still written;
        // hasKiller tells a death without a killer from one whose killer has no localised name.
        row.victim = NameOf(death.victim, false);
        row.victimX = death.victimX;
        row.victimY = death.victimY;
        row.hasKiller = death.killer != nullptr;
        row.killerFile = FileOf(death.killer);
        row.killer = NameOf(death.killer, false);
        row.killerX = death.killerX;
        row.killerY = death.killerY;
        row.killType = death.killType;
        in.deaths.push_back(std::move(row));
    }
    for (const StatLogProductionRecord& production : log.productions)
    {
        SimStatsReport::UpgradeRow row;
        row.time = production.time;
        row.file = FileOf(production.blueprint);
        // Production is true here, which lets NameOf name upgrades and abilities besides squads
        // and entities.
        row.blueprint = NameOf(production.blueprint, true);
        row.groupType = production.blueprint != nullptr ? production.blueprint->GetType() : 0;
        in.upgrades.push_back(std::move(row));
    }
    return in;
}
}  // namespace MatchStatsGather
