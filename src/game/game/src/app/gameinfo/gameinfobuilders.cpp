/*
 * Turns the state of an online match into a GameInfo, for skirmish and free-for-all, survival and
 * co-op campaign matches. The match path runs in fixed steps: read the MatchInfo, derive a
 * MatchLayout, plan a Placement for each slot record, and only then reset the description and fill
 * its slots. The survival builder runs that same path first, changes the game type and, on the
 * final call, adds the starting wave and hero loadouts. A finalCall of 1 is more than a check,
 * because it can write drawn races and slot resets back to the match. The validating functions run
 * the same builders on a scratch description and keep only the verdict.
 */
#include "game/game/src/app/gameinfo/gameinfobuilders.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/utf.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/debug/trace.h"
#include "engine/localizer/localizer.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/gameinfo/gameinfoslotmetadata.h"
#include "game/gameengine/worldmanager.h"
#include "game/gamemod/campaign/campaignlocation.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignmission.h"
#include "game/gamemod/contentmanagement/bastionmanager.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/teamcolourmanager.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/racebag.h"
#include "shared/assist/messagebuffer.h"
#include "shared/network/internal/interfaces/networkmanager.h"

namespace
{
// Not owned: nothing here deletes it, so whoever registers an object must register null or another
// one before that object goes away.
FreeForAllChoice* g_freeForAllChoice = nullptr;

// The names of the computer difficulties sit at consecutive string ids, so difficulty 2 uses
// 555037.
constexpr uint32_t kFirstComputerNameId = 555035;
// Highest difficulty that has a name id. PlanPlacements refuses computer records above it.
constexpr uint32_t kMaxComputerDifficulty = 3;
constexpr size_t kSlotCount = GameInfo::kMaxPlayers;

// How the online match's slot records map onto the description's slots.
struct MatchLayout
{
    bool solo = false;
    bool team = false;
    bool bastion = false;
    // Both the member limit of a team and the distance between the first slots of two teams when
    // slots are dealt out by team.
    uint32_t teamSize = 4;
    // Number of team ids a record may use; it must not exceed kMaxTeams, the size of the counter
    // array in PlanPlacements.
    size_t teamCounters = 2;

    bool FreeForAll() const { return solo || team; }
};

// Where one slot record goes.
struct Placement
{
    bool placed = false;   // it takes a slot position
    bool changes = false;  // it fills that slot (statuses 0, 2, 3, 4 and 5)
    // Checked against the slot count only when changes is set. A closed survival record 9 keeps
    // target 9, so test changes before using this as an index.
    uint32_t target = 0;
    uint32_t counter = 0;  // its team's counter after it
};

// Null when there is no network manager, so callers check it before they touch a description.
Net::MatchInterface* GetMatchInterface()
{
    Net::NetworkManager* network = Net::NetworkManager::Get();
    return network != nullptr ? network->GetMatchInterface() : nullptr;
}

bool IsBastionActive()
{
    const BastionManager* bastion = BastionManager::Instance();
    return bastion != nullptr && bastion->IsActive();
}

// Yields three shapes: solo gives 8 teams of 1, team free-for-all 8 teams of 2, and everything
// else, survival included, 2 teams of 4.
MatchLayout GetMatchLayout(const Net::MatchInfo& info)
{
    MatchLayout layout;
    // A registered choice replaces the match options completely: if it reports neither mode, the
    // match is not free-for-all, whatever the options say. Solo wins when both are reported.
    if (const FreeForAllChoice* choice = FreeForAllChoice::Instance())
    {
        layout.solo = choice->IsSoloFreeForAll();
        layout.team = !layout.solo && choice->IsTeamFreeForAll();
    }
    else
    {
        const int32_t kind = Net::MatchOptions::Of(info.options).GetKind();
        layout.solo = kind == Net::MatchOptions::kKindFreeForAllSolo;
        layout.team = kind == Net::MatchOptions::kKindFreeForAllTeam;
    }
    layout.bastion = IsBastionActive();
    layout.teamSize = layout.solo ? 1 : (layout.team ? 2 : 4);
    layout.teamCounters = layout.FreeForAll() ? GameInfo::kMaxTeams : 2;
    return layout;
}

// Returns false so that a caller can trace the reason and refuse the match in one statement.
bool RefuseSlot(size_t record, const char* reason)
{
    dbTracef("BuildGameInfoFromMatch() - Invalid slot[%d] - %s", static_cast<int32_t>(record),
             reason);
    return false;
}

// Decides where every record goes and refuses the match when one does not fit: an unknown
// status, a team without a counter, more members than the team size, a slot beyond the
// eight or taken twice, a name or computer difficulty out of range. Closed records write
// nothing; one whose team has no counter takes no position.
bool PlanPlacements(const Net::MatchInfo& info, const MatchLayout& layout,
                    std::vector<Placement>& plan)
{
    // Members seen so far in each team, in record order. A record's position therefore depends on
    // the records before it.
    std::array<uint32_t, GameInfo::kMaxTeams> counters{};
    std::array<bool, kSlotCount> taken{};
    plan.assign(info.slots.size(), Placement());
    for (size_t k = 0; k < info.slots.size(); ++k)
    {
        const Net::MatchSlotInfo& slot = info.slots[k];
        Placement& placement = plan[k];
        if (slot.status < 0 || slot.status > Net::kSlotStatusLast)
        {
            return RefuseSlot(k, "unknown status");
        }
        // Closed records skip the name and difficulty checks because nothing of theirs is copied
        // into a slot.
        const bool closed =
            slot.status == Net::kSlotClosed || slot.status == Net::kSlotClosedObserver;
        if (!closed && slot.name.size() > GameInfo::kMaxPlayerNameLength)
        {
            return RefuseSlot(k, "name too long");
        }
        if (!closed && slot.status == Net::kSlotComputer && slot.raceStat1 > kMaxComputerDifficulty)
        {
            return RefuseSlot(k, "computer difficulty out of range");
        }
        const size_t team = slot.teamID;
        if (team >= layout.teamCounters)
        {
            if (closed)
            {
                continue;
            }
            return RefuseSlot(k, "team out of range");
        }
        // In free-for-all a closed record takes no position, so later members of its team move up.
        // In a plain team match it holds a position while its team has room: with team 0 as
        // player, closed, player, the second player gets slot 2, not 1.
        if (layout.FreeForAll())
        {
            placement.placed = !closed;
        }
        else
        {
            // An open or filled record is placed even in a full team, so that the member check
            // below refuses the match instead of dropping the record silently.
            placement.placed = layout.bastion || counters[team] < layout.teamSize || !closed;
        }
        if (!placement.placed)
        {
            continue;
        }
        placement.changes = !closed;
        // Survival takes the record index as the slot, which lets BuildBastionGameInfo hand record
        // k's hero to slot k. The two must use the same order.
        const bool bySlotOrder = layout.bastion && !layout.FreeForAll();
        // By team, the third member of team 1 in a 4 against 4 match goes to 1 * 4 + 2 = slot 6.
        // The counter is read here before it is advanced, so the next member gets slot 7.
        placement.target = bySlotOrder
                               ? static_cast<uint32_t>(k)
                               : static_cast<uint32_t>(team) * layout.teamSize + counters[team];
        placement.counter = ++counters[team];
        if (!placement.changes)
        {
            continue;
        }
        // Without this limit a fifth member of team 0 would get target 4, the first slot of team
        // 1. Survival is exempt because its target does not come from the counter.
        if (!bySlotOrder && placement.counter > layout.teamSize)
        {
            return RefuseSlot(k, "more members than the team size");
        }
        // Free-for-all accepts team ids up to 7, but with two slots per team only teams 0 to 3
        // fit: team 4 starts at 4 * 2 = 8 and is refused here.
        if (placement.target >= kSlotCount)
        {
            return RefuseSlot(k, "beyond the match's slots");
        }
        if (taken[placement.target])
        {
            return RefuseSlot(k, "slot filled twice");
        }
        taken[placement.target] = true;
    }
    return true;
}

// Returns a default ScenarioInfo when there is no world manager, so callers compare the result
// with a default one to detect failure. The survival test comes first and therefore decides the
// list even if a free-for-all mode is set too.
ScenarioInfo FindMatchScenario(const std::u16string& mapName, const MatchLayout& layout)
{
    const WorldManager* world = WorldManager::Instance();
    if (world == nullptr)
    {
        return ScenarioInfo();
    }
    const std::string name = base::Utf16ToUtf8(mapName);
    if (layout.bastion)
    {
        return world->FindScenarioInList(WorldManager::ScenarioList::Bastion, name);
    }
    if (layout.FreeForAll())
    {
        return world->FindScenarioInList(WorldManager::ScenarioList::FreeForAll, name);
    }
    // The test and multiplayer list is a fallback, consulted only when the search by file name
    // gives the default scenario.
    ScenarioInfo scenario = world->FindScenarioByFileName(name, true);
    if (scenario.IsSameScenario(ScenarioInfo()))
    {
        scenario = world->FindScenarioInList(WorldManager::ScenarioList::TestAndMultiplayer, name);
    }
    return scenario;
}

// The first station marked as host; 0 when none is.
uint64_t GetHostStation(const Net::MatchInfo& info)
{
    for (const Net::StationInfo& station : info.stations)
    {
        if (station.isHost)
        {
            return station.stationID;
        }
    }
    return 0;
}

std::u16string GetComputerName(uint32_t difficulty)
{
    // The check keeps an out-of-range difficulty from reading an unrelated string; the result is
    // then an empty name.
    if (difficulty > kMaxComputerDifficulty)
    {
        return std::u16string();
    }
    return Localizer::GetString(kFirstComputerNameId + difficulty).GetText();
}

// A badge from another machine becomes a texture path only when it is one we know.
ArmyColours WithKnownBadge(const ArmyColours& colours)
{
    // Works on a copy, so the metadata keeps the badge it was sent with. Without a colour manager
    // no badge can be confirmed, and any badge name is replaced.
    ArmyColours result = colours;
    const TeamColourManager* teamColours = TeamColourManager::Instance();
    if (!result.badgeName.empty() &&
        (teamColours == nullptr || !teamColours->IsKnownBadge(result.badgeName)))
    {
        result.badgeName = ArmyColours::kNoBadge;
    }
    return result;
}

bool IsValidRaceAndHero(uint8_t raceId, uint8_t heroIndex)
{
    // Survival looks at the hero index alone, 0 to 6, and ignores the race. Otherwise the race
    // must have a blueprint and the index must lie within its hero list; a missing mod setup
    // counts as invalid.
    if (IsBastionActive())
    {
        return heroIndex < 7;
    }
    if (raceId == Net::kNoRace)
    {
        return false;
    }
    const ModSetup* setup = ModSetup::Instance();
    const RaceBlueprint* race = setup != nullptr ? setup->GetRaceBlueprint(raceId) : nullptr;
    return race != nullptr && heroIndex < race->heroes.size();
}

// Fills the description's slot from its record (the record was checked by PlanPlacements).
void FillSlot(GameInfo::PlayerInfo& player, const Net::MatchSlotInfo& slot,
              const Net::MatchInfo& info, int32_t finalCall, bool& valid, uint32_t& humans)
{
    // Neither pointer is tested here; BuildGameInfoFromMatch has returned early if one of them is
    // null.
    Net::MatchInterface* match = GetMatchInterface();
    const ModSetup* setup = ModSetup::Instance();
    SlotMetaData metaData;
    const bool hasMetaData = !slot.metaData.empty();
    if (hasMetaData)
    {
        MessageBuffer buffer(slot.metaData);
        ReadSlotArmyColours(buffer, metaData);
    }
    // Once one slot has failed, later ones are no longer validated, but they are still filled. The
    // flag can only go from true to false.
    if (valid)
    {
        valid = ValidateSlotRaceAndHero(slot, metaData);
    }
    const bool computer = slot.status == Net::kSlotComputer;
    const bool observer = slot.status == Net::kSlotObserver;
    // Colours are taken over on the final call alone, so a description from an earlier call does
    // not carry them. The drawn race and hero are written back to the match under the record's own
    // slotIndex, not the index of the description's slot.
    if (finalCall == 1 && (computer || slot.userID != 0))
    {
        if (slot.raceID == Net::kRandomRace)
        {
            match->SetSlotRandomRaceAndHero(slot.slotIndex, metaData.randomRaceId,
                                            metaData.randomHeroIndex);
        }
        player.colours = WithKnownBadge(metaData.colours);
    }

    std::u16string name = slot.name;
    if (computer)
    {
        player.computerDifficulty = slot.raceStat1;
        name = GetComputerName(slot.raceStat1);
        // Computers belong to the host's station: they are local on the host's machine and remote
        // on the others.
        player.stationAddress = GetHostStation(info);
        player.kind = match->IsHost() ? GameInfo::LocalComputer : GameInfo::RemoteComputer;
    }
    else if (slot.userID == 0)
    {
        player.kind = GameInfo::Closed;
        if (match->IsHost() && finalCall == 1)
        {
            match->ResetSlot(slot.slotIndex);
        }
    }
    else
    {
        Net::StationInfo peer;
        // A user whose peer is not known counts as remote and gets station address 0.
        const bool known = match->GetPeerInfo(slot.userID, peer);
        if (known && peer.isLocal)
        {
            player.kind = observer ? GameInfo::LocalObserver : GameInfo::LocalHuman;
        }
        else
        {
            player.kind = observer ? GameInfo::RemoteObserver : GameInfo::RemoteHuman;
        }
        // Counts observers as well as players, so one player watched by one observer makes two and
        // the match stays multiplayer.
        ++humans;
        player.stationAddress = known ? peer.stationID : 0;
    }
    player.name = name;
    player.userId = slot.userID;
    player.setupPosition = slot.slotIndex;

    // Needs the kind set above: observers and closed slots get no race or hero from their record.
    if (GameInfo::FieldsArmy(player.kind))
    {
        if (slot.raceID != Net::kRandomRace)
        {
            player.heroIndex = slot.factionID;
            player.raceName = setup->GetRaceName(slot.raceID);
            player.raceId = slot.raceID;
            player.wasRandom = false;
        }
        else
        {
            // A random race without metadata has no drawn result to copy, so race and hero keep
            // the values the slot already had and only the random mark is set.
            if (hasMetaData)
            {
                player.heroIndex = metaData.randomHeroIndex;
                player.raceName = setup->GetRaceName(metaData.randomRaceId);
                player.raceId = metaData.randomRaceId;
            }
            player.wasRandom = true;
        }
    }
    // An observer's level comes with its slot record, a player's with his metadata.
    if (observer && slot.userID != 0)
    {
        player.onlineLevel = slot.raceStat2;
    }
    else
    {
        player.onlineLevel = hasMetaData ? metaData.onlineLevel : 0;
    }
    player.referee = slot.slotFlag;
    player.ready = true;
    player.team = slot.teamID;
}
}  // namespace

bool IsFreeForAllMatch(const Net::MatchInfo& info)
{
    return GetMatchLayout(info).FreeForAll();
}

FreeForAllChoice* FreeForAllChoice::Instance()
{
    return g_freeForAllChoice;
}

void FreeForAllChoice::SetInstance(FreeForAllChoice* choice)
{
    g_freeForAllChoice = choice;
}

// A computer is checked even with user id 0. For a random race the pair drawn in the metadata is
// checked in place of the record's own race and hero.
bool ValidateSlotRaceAndHero(const Net::MatchSlotInfo& slot, const SlotMetaData& metaData)
{
    // Empty slots and observers field no army.
    if ((slot.status != Net::kSlotComputer && slot.userID == 0) ||
        slot.status == Net::kSlotObserver)
    {
        return true;
    }
    if (slot.raceID == Net::kRandomRace)
    {
        if (!IsValidRaceAndHero(metaData.randomRaceId, metaData.randomHeroIndex))
        {
            dbTracef(
                "ValidateSlotRaceAndHero() - Invalid slot[%d] - metaData.randomRaceID[%d], "
                "metaData.randomHeroID[%d], userID[%I64d]",
                slot.slotIndex, metaData.randomRaceId, metaData.randomHeroIndex,
                static_cast<int64_t>(slot.userID));
            return false;
        }
        return true;
    }
    if (!IsValidRaceAndHero(slot.raceID, slot.factionID))
    {
        dbTracef(
            "ValidateSlotRaceAndHero() - Invalid slot[%d] - raceID[%d], factionID[%d], "
            "userID[%I64d]",
            slot.slotIndex, slot.raceID, slot.factionID, static_cast<int64_t>(slot.userID));
        return false;
    }
    return true;
}

// Uses the same layout and search as BuildGameInfoFromMatch, so both agree on whether the map can
// be found.
bool IsMatchScenarioKnown(const Net::MatchInfo& info)
{
    return FindMatchScenario(info.mapName, GetMatchLayout(info))
        .IsDifferentScenario(ScenarioInfo());
}

// False can leave the description in different states: untouched when an interface is missing or
// the plan is refused, reset and partly set when the scenario is unknown, and completely filled
// when a race, hero or the closing validation fails. Use the description only on true.
bool BuildGameInfoFromMatch(GameInfo& gameInfo, int32_t finalCall)
{
    const ModSetup* setup = ModSetup::Instance();
    Net::MatchInterface* match = GetMatchInterface();
    if (setup == nullptr || match == nullptr)
    {
        return false;
    }
    Net::MatchInfo info;
    match->GetMatchInfo(info);
    const MatchLayout layout = GetMatchLayout(info);
    std::vector<Placement> plan;
    // Planning comes before Reset so that a refused match neither alters the description nor
    // writes anything back to the match.
    if (!PlanPlacements(info, layout, plan))
    {
        return false;
    }

    bool valid = true;
    gameInfo.Reset();
    if (layout.solo)
    {
        gameInfo.SetGameType(GT_MULTIPLAYER_FFA_SOLO);
        gameInfo.SetFreeForAll(true);
    }
    else if (layout.team)
    {
        gameInfo.SetGameType(GT_MULTIPLAYER_FFA_TEAM);
        gameInfo.SetFreeForAll(true);
    }
    else
    {
        gameInfo.SetGameType(GT_MULTIPLAYER_SKIRMISH);
        gameInfo.SetTeamsByRace(true);
    }
    Net::StationInfo localPeer;
    // Online id 0 stands for a local peer that could not be obtained.
    gameInfo.SetOnlineId(match->GetLocalPeer(localPeer) ? localPeer.stationID : 0);

    const ScenarioInfo scenario = FindMatchScenario(info.mapName, layout);
    if (scenario.IsSameScenario(ScenarioInfo()))
    {
        dbTracef("Invalid Scenario - passed mapName =  %ws", info.mapName.c_str());
        return false;
    }
    gameInfo.SetScenario(scenario);
    // All eight slots must exist before filling, because GetPlayer treats an index not below the
    // count as fatal and targets run from 0 to 7.
    gameInfo.SetPlayerCount(kSlotCount);
    const Net::MatchOptions options = Net::MatchOptions::Of(info.options);
    for (const auto& [id, choice] : options.options)
    {
        gameInfo.SetOption(id, static_cast<uint32_t>(choice));
    }
    gameInfo.SetWinConditions(
        {GameInfo::WinCondition{setup->GetWinConditionCRC(options.winConditionIndex)}});

    uint32_t humans = 0;
    const bool bySlotOrder = layout.bastion && !layout.FreeForAll();
    for (size_t k = 0; k < info.slots.size(); ++k)
    {
        const Placement& placement = plan[k];
        if (!placement.placed)
        {
            continue;
        }
        if (bySlotOrder)
        {
            dbTracef("Bastion slot debug B: %d %d %d %d %d", static_cast<int32_t>(k),
                     info.slots[k].teamID, static_cast<int32_t>(layout.teamSize),
                     static_cast<int32_t>(placement.counter),
                     static_cast<int32_t>(placement.target));
        }
        if (placement.changes)
        {
            FillSlot(gameInfo.GetPlayer(placement.target), info.slots[k], info, finalCall, valid,
                     humans);
        }
    }

    // The type can be settled only after all records are filled, since FillSlot does the counting.
    // One person with seven computers turns GT_MULTIPLAYER_SKIRMISH into GT_SINGLEPLAYER_SKIRMISH;
    // with no person at all the multiplayer type stays.
    if (humans == 1)
    {
        if (layout.solo)
        {
            gameInfo.SetGameType(GT_SINGLEPLAYER_FFA_SOLO);
            gameInfo.SetFreeForAll(true);
        }
        else if (layout.team)
        {
            gameInfo.SetGameType(GT_SINGLEPLAYER_FFA_TEAM);
            gameInfo.SetFreeForAll(true);
        }
        else
        {
            gameInfo.SetGameType(GT_SINGLEPLAYER_SKIRMISH);
        }
    }
    // Skipped after a failed slot, so that a passing overall check cannot turn the verdict back to
    // true. The code Validate reports is not passed on.
    if (valid)
    {
        int32_t code = 0;
        valid = gameInfo.Validate(true, code);
    }
    return valid;
}

// Members fill the scenario's slots in list order as team 0, and the remaining slots become
// computers of team 1. Two members in a scenario with four slots give people in 0 and 1 and
// computers in 2 and 3; members beyond the slot count get no slot.
bool BuildCoopCampaignGameInfo(GameInfo& gameInfo)
{
    const ModSetup* setup = ModSetup::Instance();
    Net::MatchInterface* match = GetMatchInterface();
    if (setup == nullptr || match == nullptr)
    {
        return false;
    }
    const CampaignManager* campaigns = CampaignManager::Instance();
    const CampaignState* state = campaigns != nullptr ? campaigns->GetCurrentState() : nullptr;
    Net::MatchInfo info;
    match->GetMatchInfo(info);
    std::vector<Net::MatchPlayerInfo> members;
    match->GetMembers(members);
    // Names are checked before Reset, so a refused member list leaves the description as it was.
    for (size_t i = 0; i < members.size(); ++i)
    {
        if (members[i].name.size() > GameInfo::kMaxPlayerNameLength)
        {
            dbTracef("BuildCoopCampaignGameInfo() - Invalid member[%d] - name too long",
                     static_cast<int32_t>(i));
            return false;
        }
    }

    gameInfo.Reset();
    gameInfo.SetGameType(GT_MULTIPLAYER_CAMPAIGN);
    // The campaign state has no host flag to hand on yet.
    gameInfo.SetCampaignHostFlag(0);
    Net::StationInfo localStation;
    match->GetLocalStation(localStation);
    gameInfo.SetOnlineId(localStation.stationID);

    const WorldManager* world = WorldManager::Instance();
    const ScenarioInfo scenario =
        world != nullptr ? world->FindScenarioByFileName(base::Utf16ToUtf8(info.mapName), false)
                         : ScenarioInfo();
    if (scenario.IsSameScenario(ScenarioInfo()))
    {
        dbTracef("Invalid Scenario - passed mapName =  %ws", info.mapName.c_str());
        return false;
    }
    gameInfo.SetScenario(scenario);
    const int32_t slots = scenario.GetMaxPlayers();
    // SetPlayerCount refuses more than kMaxPlayers, which limits co-op scenarios to eight slots.
    if (slots < 0 || !gameInfo.SetPlayerCount(static_cast<size_t>(slots)))
    {
        dbTracef("BuildCoopCampaignGameInfo() - scenario has %d slots", slots);
        return false;
    }

    const uint64_t hostStation = GetHostStation(info);
    // Stays empty when there is no campaign state, no race bag or no index for its race; members
    // then get an empty race name.
    std::string campaignRace;
    const PropertyBagGroup* raceGroup = state != nullptr ? state->GetRaceBlueprint() : nullptr;
    if (const RaceBag* race = raceGroup != nullptr ? Query<RaceBag>(*raceGroup) : nullptr)
    {
        const int32_t index = setup->GetRaceIndex(race->raceId);
        if (index >= 0)
        {
            campaignRace = setup->GetRaceName(setup->GetRaceIDAt(static_cast<size_t>(index)));
        }
    }
    for (size_t i = 0; i < gameInfo.GetPlayerCount(); ++i)
    {
        GameInfo::PlayerInfo& player = gameInfo.GetPlayer(i);
        if (i < members.size())
        {
            const Net::MatchPlayerInfo& member = members[i];
            player.kind = member.stationID == localStation.stationID ? GameInfo::LocalHuman
                                                                     : GameInfo::RemoteHuman;
            player.name = member.name;
            player.stationAddress = member.stationID;
            player.team = 0;
            player.userId = member.userID;
            player.raceName = campaignRace;
        }
        else
        {
            // Computers run on the host, so they are local exactly when the host's station is this
            // machine's own.
            player.kind = hostStation == localStation.stationID ? GameInfo::LocalComputer
                                                                : GameInfo::RemoteComputer;
            player.name = GetComputerName(0);
            player.stationAddress = hostStation;
            player.team = 1;
            player.raceName = "ordovars";
        }
        player.computerDifficulty = 0;
        player.ready = true;
    }
    int32_t code = 0;
    return gameInfo.Validate(true, code);
}

// The match is built and validated as a skirmish first and renamed afterwards, so Validate sees
// the skirmish type. Free-for-all types pass through unchanged.
bool BuildBastionGameInfo(GameInfo& gameInfo, int32_t finalCall)
{
    const bool result = BuildGameInfoFromMatch(gameInfo, finalCall);
    if (gameInfo.GetGameType() == GT_MULTIPLAYER_SKIRMISH)
    {
        gameInfo.SetGameType(GT_MULTIPLAYER_BASTION);
    }
    else if (gameInfo.GetGameType() == GT_SINGLEPLAYER_SKIRMISH)
    {
        gameInfo.SetGameType(GT_SINGLEPLAYER_BASTION);
    }
    // Earlier calls stop here with the builder's verdict; starting wave and hero loadouts are set
    // on the final call alone.
    if (finalCall != 1)
    {
        return result;
    }

    Net::MatchInterface* match = GetMatchInterface();
    if (match == nullptr)
    {
        return false;
    }
    Net::MatchInfo info;
    match->GetMatchInfo(info);
    const BastionManager* bastion = BastionManager::Instance();
    const bool debugTrace = bastion != nullptr && bastion->IsDebugTrace();

    // Everything is checked before the description changes.
    if (info.slots.size() > kSlotCount)
    {
        dbTracef("BuildBastionGameInfo() - %d slots, survival holds %d",
                 static_cast<int32_t>(info.slots.size()), static_cast<int32_t>(kSlotCount));
        return false;
    }
    // Accepts waves 1 to 20, both included; 0 and 21 are refused.
    const int32_t startingWave = Net::MatchOptions::Of(info.options).startingWave;
    if (startingWave < 1 || startingWave > GameInfo::kMaxStartingWave)
    {
        dbTracef("BuildBastionGameInfo() - starting wave %d outside 1 to %d", startingWave,
                 GameInfo::kMaxStartingWave);
        return false;
    }
    // One loadout per record, gathered apart from the description so that a bad record is refused
    // before any hero or wave is stored.
    std::vector<SlotHeroLoadout> loadouts(info.slots.size());
    for (size_t k = 0; k < info.slots.size(); ++k)
    {
        const Net::MatchSlotInfo& slot = info.slots[k];
        const bool takesHero = slot.status == Net::kSlotPlayer ||
                               slot.status == Net::kSlotComputer || slot.status == 3 ||
                               slot.status == 4;
        // Records passed over here keep a default loadout, and that includes computers without a
        // user id.
        if (!takesHero || slot.userID == 0)
        {
            continue;
        }
        // Metadata that ends early leaves the rest of the loadout at its initial values.
        MessageBuffer buffer(slot.metaData);
        SlotMetaData colours;
        SlotHeroLoadout& loadout = loadouts[k];
        // The hero data follows the colours in the same buffer, so the colours must be read first
        // even though they are not used here. If that read fails, the hero is not read at all.
        if (ReadSlotArmyColours(buffer, colours))
        {
            ReadSlotHeroLoadout(buffer, loadout);
        }
        // The level comes from the slot's metadata, so its range is checked after reading; 0 and
        // kMaxPrestigeLevel are both accepted.
        if (loadout.prestigeLevel < 0 || loadout.prestigeLevel > SlotHeroLoadout::kMaxPrestigeLevel)
        {
            dbTracef("BuildBastionGameInfo() - Invalid slot[%d] - prestige level %d",
                     static_cast<int32_t>(k), loadout.prestigeLevel);
            return false;
        }
        // The hero is the survival hero of the slot's race.
        loadout.raceId = slot.raceID;
    }

    // Survival slots follow the record order: record k's hero goes to slot k; the slots
    // beyond the records bring none.
    gameInfo.SetStartingWave(startingWave);
    for (size_t k = 0; k < gameInfo.GetPlayerCount(); ++k)
    {
        // Slots past the last record are given a default loadout explicitly, so no earlier hero
        // can remain there.
        gameInfo.GetPlayer(k).heroLoadout = k < loadouts.size() ? loadouts[k] : SlotHeroLoadout();
    }
    // These counters serve the debug trace alone. Teams other than 0 and 1 are traced with counter
    // 0, and the description does not depend on them.
    std::array<uint32_t, 2> counters{};
    for (size_t k = 0; k < info.slots.size(); ++k)
    {
        const Net::MatchSlotInfo& slot = info.slots[k];
        uint32_t counter = 0;
        if (slot.teamID < counters.size())
        {
            counter = ++counters[slot.teamID];
        }
        if (debugTrace)
        {
            dbTracef("Bastion slot debug A: %d %d %d %d %d", static_cast<int32_t>(k), slot.teamID,
                     4, static_cast<int32_t>(counter), static_cast<int32_t>(k));
        }
    }
    // The verdict of the skirmish build, which may be false even though wave and loadouts have
    // been stored.
    return result;
}

// The scratch object protects the caller's description, not the match: finalCall is passed on, so
// 1 still writes drawn races and slot resets.
bool ValidateMatchSetup(int32_t finalCall)
{
    GameInfo scratch;
    return BuildGameInfoFromMatch(scratch, finalCall);
}

// With finalCall 1 this also checks the starting wave and prestige levels, which other values
// skip.
bool ValidateBastionMatchSetup(int32_t finalCall)
{
    GameInfo scratch;
    return BuildBastionGameInfo(scratch, finalCall);
}

// Does nothing when the mission has no location or its map path is null or empty, so the
// description keeps its present scenario.
void SetScenarioFromMission(GameInfo& gameInfo, const CampaignMission& mission)
{
    const CampaignLocation* location = mission.GetLocation();
    const char* map = location != nullptr ? location->GetMapPath() : nullptr;
    if (map == nullptr || map[0] == '\0')
    {
        return;
    }
    // The description hands out its scenario read-only, so a copy gets the new path and is
    // assigned back.
    ScenarioInfo scenario = gameInfo.GetScenarioInfo();
    scenario.SetPath(map);
    gameInfo.SetScenario(scenario);
}
