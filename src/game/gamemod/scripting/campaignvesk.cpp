/*
 * Gives campaign scripts a set of Campaign_ functions, bound to Lua by Register, that read the
 * current campaign state or ask for a change to it. Reads fetch the state through GetCampaign on
 * every call and hand back plain values or tables built on the Lua stack, with zero, empty or nil
 * where there is nothing to tell. Most changes are wrapped in a task and handed by QueueTask to
 * the match's task queue, while player setup and army upgrades act on the match world at once,
 * after a SimulationGuard check. The saved game flag is the one thing changed here that outlives a
 * call, so it has to be set before Campaign_SetupPlayers runs.
 */
#include "game/gamemod/scripting/campaignvesk.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <lua.hpp>

#include "engine/base/asciicase.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/simmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/debug/content.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/filepath.h"
#include "engine/localizer/localizer.h"
#include "game/gamemod/campaign/campaigndescription.h"
#include "game/gamemod/campaign/campaignlocation.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignmission.h"
#include "game/gamemod/campaign/campaignplanet.h"
#include "game/gamemod/campaign/campaignsquad.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/campaignstratagem.h"
#include "game/gamemod/campaign/campaigntuning.h"
#include "game/gamemod/campaign/campaignutil.h"
#include "game/gamemod/campaign/missionhistoryentry.h"
#include "game/gamemod/campaign/wargearitementry.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/scripting/campaignvesktasks.h"
#include "game/gamemod/scripting/luaconstants.h"
#include "game/gamemod/scripting/modparmtraits.h"
#include "game/gamemod/scripting/scriptfatalerror.h"
#include "game/gamemod/scripting/simulationguard.h"
#include "game/gamemod/simulation/propertybags/attributepoints.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/racebag.h"
#include "game/gamemod/simulation/upgrades/upgradecontainer.h"
#include "shared/network/internal/interfaces/matchinfo.h"
#include "shared/network/internal/interfaces/matchinterface.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "shared/velloc/binding/locstringparmtraits.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
using LuaBinding::StackVar;
using LuaBinding::StackVarTable;

constexpr const char* kSquadIndexError =
    "FATAL Vesk Error running Campaign_GetSquadAt(index) function.  Index is out of bounds.";
// World player slots count from 0. The two humans take 0 and 1 and the mission's own players start
// at 2, so the fixed slots 6 and 7 leave 2 to 5 for mission players.
constexpr int32_t kVyrmidSlot = 6;
constexpr int32_t kArmyBuilderSlot = 7;
constexpr int32_t kFirstMissionPlayerSlot = 2;
// Keeps slot 6 off team 0, which the two human slots share.
constexpr int32_t kVyrmidTeam = 10001;
constexpr const char* kVyrmidRace = "vyrmids";
// Highest owner value SetSquadOwner lets through; the accepted range is 0 to 3.
constexpr int32_t kMaxOwner = 3;

// Written by SetScenarioFromSavedGame and read by SetupCampaignPlayer, which hands it on to
// SetRace. Being atomic, it may be written and read on different threads.
std::atomic<bool> g_fromSavedGame{false};

// A missing blueprint becomes an empty string, so table fields filled from here exist even without
// one. Lua copies the text when it is pushed.
const char* FileName(const PropertyBagGroup* blueprint)
{
    return blueprint != nullptr ? blueprint->GetFilename().c_str() : "";
}

// Compares the whole file name without regard to case. A missing blueprint matches no name, not
// even an empty one.
bool SameName(const PropertyBagGroup* blueprint, std::string_view name)
{
    return blueprint != nullptr && base::EqualsNoCase(blueprint->GetFilename(), name);
}

// ---- Lua helpers -------------------------------------------------------------------------

StackVarTable NewTable()
{
    // The table stays on the stack, and its index is the absolute one from lua_gettop, so it
    // remains right while more values are pushed above it. With two values already on the stack,
    // the table gets index 3.
    lua_State* state = LuaBinding::GetContext();
    lua_newtable(state);
    return StackVarTable{state, lua_gettop(state)};
}

// The index must be absolute: the value is pushed before lua_setfield runs, so a relative -1 would
// by then mean the value and not the table. lua_setfield pops the value again, which leaves the
// stack as high as before.
void SetNumber(lua_State* state, int table, const char* key, double value)
{
    lua_pushnumber(state, value);
    lua_setfield(state, table, key);
}

// Takes an absolute index for the same reason as SetNumber. Lua keeps its own copy of key and
// value, so callers may build either in a local buffer.
void SetString(lua_State* state, int table, const char* key, const char* value)
{
    lua_pushstring(state, value);
    lua_setfield(state, table, key);
}

void SetBool(lua_State* state, int table, const char* key, bool value)
{
    lua_pushboolean(state, value ? 1 : 0);
    lua_setfield(state, table, key);
}

// A table keyed "1", "2", ... (strings) in list order.
template <class List, class Push>
StackVarTable StringKeyedList(const List& list, Push push)
{
    // The push callback must leave exactly one value on the stack, because lua_setfield takes the
    // top one. A list of two items gives t["1"] and t["2"]; as the keys are strings, neither
    // ipairs nor the # operator sees them, and a script has to turn its counter into a string
    // first.
    const StackVarTable table = NewTable();
    int32_t count = 0;
    for (const auto& item : list)
    {
        char key[16];
        // The count is raised before it is printed, so the first key is "1". Sixteen bytes hold
        // any 32-bit number with its terminator.
        std::snprintf(key, sizeof(key), "%d", ++count);
        push(table.state, item);
        lua_setfield(table.state, table.index, key);
    }
    return table;
}

// ---- The campaign ------------------------------------------------------------------------

CampaignMission* DeployedMission(const CampaignState* campaign)
{
    // Accepts null, so callers can pass on the result of GetCampaign untested. Null therefore
    // means either no campaign or no current mission.
    return campaign != nullptr ? campaign->GetCurrentMission() : nullptr;
}

// Folds a missing campaign, mission and location into one null, so callers need a single test.
CampaignLocation* DeployedLocation(const CampaignState* campaign)
{
    const CampaignMission* mission = DeployedMission(campaign);
    return mission != nullptr ? mission->GetLocation() : nullptr;
}

const CampaignDescription* Description(const CampaignState* campaign)
{
    // Accepts a null campaign, like DeployedMission.
    return campaign != nullptr ? campaign->GetCampaignRecord() : nullptr;
}

// Calls `visit(stratagem, location)` for every stratagem of every location of every planet.
template <class Visit>
void ForEachStratagem(const CampaignState& campaign, Visit visit)
{
    // Visits in planet index order, then by location, then by stratagem; GetStratagems numbers its
    // result in this order. Stratagems without a blueprint are visited too, so the visitor has to
    // cope with a null m_PBG.
    for (int32_t p = 0; p < campaign.GetPlanetCount(); ++p)
    {
        for (const auto& location : campaign.GetPlanet(p)->locations)
        {
            for (const CampaignStratagem& stratagem : location->stratagems)
            {
                visit(stratagem, *location);
            }
        }
    }
}

// -1 for a locked squad or one without owner, otherwise its 1-based place in the deployment
// order of its owner.
int32_t GetDefaultControlGroup(const CampaignState& campaign, int32_t squadIndex)
{
    // A missing squad is treated like a locked one.
    const CampaignSquad* squad = campaign.GetSquad(squadIndex);
    if (squad == nullptr || squad->IsLocked() || squad->GetOwner() == CampaignSquad::OwnerNone)
    {
        return -1;
    }
    return campaign.GetSquadDeploymentPosition(squadIndex);
}

// Takes ownership of the task and passes it to the queue. Without a queue the task is destroyed
// here and leaves only a trace line; the script gets no return value that tells a queued change
// from a dropped one.
void QueueTask(std::unique_ptr<CampaignVeskTask> task)
{
    ModGameInterface* game = ModGameInterface::Instance();
    TaskInterface* tasks = game != nullptr ? game->GetTaskInterface() : nullptr;
    if (tasks == nullptr)
    {
        dbTracef("campaign_vesk - no task queue outside a match; %s dropped", task->GetName());
        return;
    }
    tasks->AddTask(std::move(task));
}

// ---- Squads ------------------------------------------------------------------------------

int GetSquadCount()
{
    // With no campaign the answer is 0, so a script loop over the squads simply does not run.
    const CampaignState* campaign = CampaignVesk::GetCampaign(true);
    return campaign != nullptr ? campaign->GetSquadCount() : 0;
}

// The index counts from 0: with three squads 0, 1 and 2 are valid, and 3 reports a fatal script
// error. The script gets a table in every case, an empty one where no squad could be described.
StackVarTable GetSquadAt(int index)
{
    const CampaignState* campaign = CampaignVesk::GetCampaign(true);
    // Created before the checks, so each return below has a table on the stack to hand back.
    const StackVarTable table = NewTable();
    if (campaign == nullptr)
    {
        return table;
    }
    if (index < 0 || index >= campaign->GetSquadCount())
    {
        ReportFatalScriptError(kSquadIndexError);
        return table;
    }
    if (const CampaignSquad* squad = campaign->GetSquad(index))
    {
        // Fills whatever table is on top of the stack, so nothing may be left above the new table
        // before this call.
        CampaignVesk::PushCampaignSquadTable(*campaign, *squad, table.state);
    }
    return table;
}

void SetSquadLocked(const char* sbp, bool locked)
{
    // No squad is looked up here; the blueprint name travels with the task.
    QueueTask(std::make_unique<SetSquadLockedTask>(sbp, locked));
}

void SetSquadOwner(const char* sbp, int owner)
{
    // The unsigned comparison does both range tests in one: -1 turns into 4294967295 and fails,
    // while 0 to 3 pass. Bad input is ignored without a report.
    if (*sbp == 0 || static_cast<unsigned>(owner) > static_cast<unsigned>(kMaxOwner))
    {
        return;
    }
    // Outside a network campaign there is no client to own a squad, so it goes to the host
    // instead.
    if (owner == CampaignSquad::OwnerClient && !CampaignManager::IsNetworkCampaign())
    {
        owner = CampaignSquad::OwnerHost;
    }
    // Stays -1 only if there is no manager to search; a search that finds nothing returns before
    // the task is queued.
    int32_t index = -1;
    if (CampaignManager::Exists())
    {
        const CampaignState* campaign = CampaignVesk::GetCampaign(false);
        for (int32_t i = 0; campaign != nullptr && i < campaign->GetSquadCount(); ++i)
        {
            const CampaignSquad* squad = campaign->GetSquad(i);
            // Goes by the effective blueprint, the same one that fills the "sbp" field of the
            // squad table, so a script can pass that field straight back. The first match wins.
            if (squad != nullptr && SameName(squad->GetEffectiveBlueprint(), sbp))
            {
                index = i;
                break;
            }
        }
        if (index < 0)
        {
            return;  // no such squad: nothing to change
        }
    }
    // Without a manager the task reports it when it runs.
    QueueTask(std::make_unique<SetSquadOwnerTask>(index, owner));
}

// Leads from a squad on the battlefield to its campaign record by way of the blueprint's file
// name. Without a campaign manager it returns null and reports nothing, so the two point queries
// below quietly answer 0 there.
const CampaignSquad* CampaignSquadOf(const Squad* squad)
{
    if (squad == nullptr || squad->GetBlueprint() == nullptr || !CampaignManager::Exists())
    {
        return nullptr;
    }
    return CampaignVesk::FindCampaignSquadByBlueprint(squad->GetBlueprint()->GetFilename());
}

int GetAdditionalBonusPoints(Squad* squad, int category)
{
    // Has to come before the cast to unsigned further down, which would turn -1 into a huge
    // category.
    if (category < 0 || category >= static_cast<int>(AttributePoints::kCategoryCount))
    {
        return 0;
    }
    const CampaignSquad* campaignSquad = CampaignSquadOf(squad);
    return campaignSquad != nullptr
               ? static_cast<int>(campaignSquad->GetAdditionalBonusAttributePoints().Get(
                     static_cast<uint32_t>(category)))
               : 0;
}

int GetAdditionalDiscretionaryPoints(Squad* squad)
{
    const CampaignSquad* campaignSquad = CampaignSquadOf(squad);
    return campaignSquad != nullptr ? campaignSquad->GetAdditionalDiscretionaryPoints() : 0;
}

// ---- The deployed mission ----------------------------------------------------------------

StackVar GetDeployedMissionData()
{
    const CampaignMission* mission = DeployedMission(CampaignVesk::GetCampaign(true));
    lua_State* state = LuaBinding::GetContext();
    if (mission == nullptr)
    {
        CampaignVesk::ReportMissingDeployedMission();
        // An empty table stands in for the missing data, so the script can still index the result.
        lua_newtable(state);
    }
    else
    {
        // Without stored data nothing is pushed, and the binding raises "Invalid Stack".
        mission->PushVeskData(state);
    }
    // The result is whatever lies on top of the stack, so nothing else may be pushed between the
    // branches above and this line.
    return StackVar{state, lua_gettop(state)};
}

void SetDeployedMissionComplete()
{
    const ModWorld* world = ModWorld::Instance();
    // The play time is fixed at the moment of the call, not when the task runs. The division drops
    // the rest: at a rate of 8 ticks a second, 100 ticks would count as 12 seconds. With no world
    // the time is 0.
    const int32_t seconds =
        world != nullptr
            ? static_cast<int32_t>(world->GetTick() / static_cast<uint32_t>(SimManager::kTickRate))
            : 0;
    QueueTask(std::make_unique<SetDeployedMissionCompleteTask>(seconds));
}

int GetDeployedMissionVyrmidLevel()
{
    const CampaignLocation* location = DeployedLocation(CampaignVesk::GetCampaign(true));
    const CampaignPlanet* planet = location != nullptr ? location->GetParent() : nullptr;
    // The 0 for a missing mission, location or planet equals the script constant
    // VYRMID_WEATHER_NONE, so a script sees no difference between the two.
    return planet != nullptr ? GetVyrmidWeatherLevel(*location, *planet) : 0;
}

// The negative test must precede the cast to size_t, where -1 would become a huge index. The
// dynamic_cast also gives null for a player that is no ModPlayer, so callers have one test for all
// cases.
ModPlayer* WorldPlayerAt(int32_t slot)
{
    ModWorld* world = ModWorld::Instance();
    if (world == nullptr || slot < 0 || static_cast<size_t>(slot) >= world->GetPlayerCount())
    {
        return nullptr;
    }
    return dynamic_cast<ModPlayer*>(world->GetPlayerAt(static_cast<size_t>(slot)));
}

// Sets name and team first and the race last, so an empty race name still renames the player and
// moves it to the team but leaves its race alone. A slot without a player is skipped, which lets
// SetupPlayers go through its slots without checking how many the match has.
void SetupCampaignPlayer(std::string_view raceName, int32_t slot, const LocString& name,
                         int32_t team)
{
    ModPlayer* player = WorldPlayerAt(slot);
    if (player == nullptr)
    {
        return;
    }
    player->SetName(name);
    // The world needs no test here: WorldPlayerAt could only find a player through it.
    ModWorld::Instance()->GetAlliance().SetPlayerTeam(player, team);
    if (raceName.empty())
    {
        return;
    }
    ModSetup* setup = ModSetup::Instance();
    if (setup == nullptr)
    {
        return;
    }
    // The race is recorded twice, by name in the setup's slot and by id on the player; both must
    // change together to stay in step.
    setup->SetSlotRaceByName(static_cast<size_t>(slot), raceName);
    player->SetRace(setup->GetRaceIDByName(raceName), g_fromSavedGame.load());
}

// The names of the two human slots: the match players' in a running match, else the local
// player's co-operative name in the first; the default texts where there is no name.
void GetHumanPlayerNames(LocString (&names)[2])
{
    // The defaults go in first, so both names are filled whichever way the function returns.
    for (size_t i = 0; i < 2; ++i)
    {
        names[i] = Localizer::GetString(CampaignVesk::kDefaultPlayerNameIds[i]);
    }
    Net::NetworkManager* network = Net::NetworkManager::Get();
    Net::MatchInterface* match = network != nullptr ? network->GetMatchInterface() : nullptr;
    Net::MatchInfo info;
    std::vector<Net::MatchPlayerInfo> members;
    if (match != nullptr && match->GetMatchInfo(info))
    {
        if (match->GetMembers(members))
        {
            // Members after the second are ignored. With a single member the second slot keeps its
            // default text, as does a member whose name is empty.
            for (size_t i = 0; i < 2 && i < members.size(); ++i)
            {
                if (!members[i].name.empty())
                {
                    names[i] = LocString(members[i].name);
                }
            }
        }
        // Once the match gives its info, the local name is no longer considered, even if the
        // member list could not be read; the defaults stand then.
        return;
    }
    LocString own;
    GetCoopPlayerName(own, 0);
    if (!own.IsEmpty())
    {
        names[0] = own;
    }
}

void SetupPlayers()
{
    // Checked before any player is touched, because this function changes the match directly
    // instead of queueing a task.
    SimulationGuard::CheckChange("Campaign_SetupPlayers");
    const CampaignState* campaign = CampaignVesk::GetCampaign(true);
    const PropertyBagGroup* raceGroup =
        campaign != nullptr ? campaign->GetRaceBlueprint() : nullptr;
    const RaceBag* race = raceGroup != nullptr ? QueryOfGroupType<RaceBag>(raceGroup) : nullptr;
    // Also covers a missing campaign and a missing race group. Past this point the campaign is
    // known to exist, since the race could only come from it, and the code below uses it untested.
    if (race == nullptr)
    {
        return;
    }
    LocString names[2];
    GetHumanPlayerNames(names);
    // Both human slots get the campaign's race and team 0. If the match has only one of them, the
    // other call does nothing.
    SetupCampaignPlayer(race->raceName, 0, names[0], 0);
    SetupCampaignPlayer(race->raceName, 1, names[1], 0);
    const CampaignMission* mission = campaign->GetCurrentMission();
    // Without a mission the human slots are already set up, but the mission, vyrmid and army
    // builder slots stay as they are.
    if (mission == nullptr)
    {
        return;
    }
    int32_t slot = kFirstMissionPlayerSlot;
    for (const MissionPlayerEntry& entry : mission->GetNonHumanPlayers())
    {
        // Entries take consecutive slots in list order, so the third one lands in slot 4.
        // GetPlayerByName works the slot out from the same order, so the two must change together.
        // An entry with an empty race keeps the race its player has.
        SetupCampaignPlayer(entry.race.data(), slot++, entry.name, entry.team);
    }
    const LocString blank(std::u16string_view(u" "));
    SetupCampaignPlayer(kVyrmidRace, kVyrmidSlot, blank, kVyrmidTeam);
    const CampaignDescription* description = campaign->GetCampaignRecord();
    if (description != nullptr && description->IsArmyBuilder())
    {
        // The extra player shares race and team with the humans, and is set up only in army
        // builder campaigns.
        SetupCampaignPlayer(race->raceName, kArmyBuilderSlot, blank, 0);
    }
}

// Takes the id of a localized name, not its text. The place in the mission's list gives the world
// slot: a match at i = 1 means slot 3. The first match wins, and the result is null if no entry
// has the id or the slot holds no player.
ModPlayer* GetPlayerByName(int nameId)
{
    const CampaignMission* mission = DeployedMission(CampaignVesk::GetCampaign(true));
    if (mission == nullptr)
    {
        return nullptr;
    }
    const std::vector<MissionPlayerEntry>& players = mission->GetNonHumanPlayers();
    for (size_t i = 0; i < players.size(); ++i)
    {
        if (players[i].name.GetID() == static_cast<uint32_t>(nameId))
        {
            return WorldPlayerAt(kFirstMissionPlayerSlot + static_cast<int32_t>(i));
        }
    }
    return nullptr;
}

StackVarTable GetDeployedMissionStratagems()
{
    const CampaignLocation* location = DeployedLocation(CampaignVesk::GetCampaign(true));
    const StackVarTable table = NewTable();
    if (location == nullptr)
    {
        return table;
    }
    // The key is the stratagem's 1-based place in the location, so skipped entries leave gaps: if
    // the second of three has no blueprint, the keys are 1 and 3. A script should walk the result
    // with pairs, as ipairs stops at the first gap.
    for (size_t i = 0; i < location->stratagems.size(); ++i)
    {
        const CampaignStratagem& stratagem = location->stratagems[i];
        if (stratagem.m_PBG == nullptr)
        {
            continue;
        }
        // The inner table lies on top while PushStratagemTable fills it, and lua_rawseti then pops
        // it into the outer one.
        lua_newtable(table.state);
        CampaignVesk::PushStratagemTable(table.state, stratagem, *location);
        lua_rawseti(table.state, table.index, static_cast<int>(i) + 1);
    }
    return table;
}

void SetStratagemThreatened(const char* ebp, bool threatened)
{
    // An empty name is dropped here and no task is queued.
    if (*ebp == 0)
    {
        return;
    }
    QueueTask(std::make_unique<SetStratagemThreatenedTask>(ebp, threatened));
}

StackVarTable GetPlanetStratagemsPlayerOwns()
{
    const CampaignState* campaign = CampaignVesk::GetCampaign(true);
    // A missing campaign yields an empty table, whereas a missing mission, location or planet
    // raises a Lua error below.
    if (campaign == nullptr)
    {
        return NewTable();
    }
    const CampaignMission* mission = campaign->GetCurrentMission();
    if (mission == nullptr)
    {
        // Relies on the throw not returning: the pointer is used right after the test. The same
        // goes for the two checks that follow.
        ThrowLuaBindingException("DeployedMission not available");
    }
    const CampaignLocation* location = mission->GetLocation();
    if (location == nullptr)
    {
        ThrowLuaBindingException("DeployedMission's location not available");
    }
    const CampaignPlanet* planet = location->GetParent();
    if (planet == nullptr)
    {
        ThrowLuaBindingException("DeployedMission's planet not available");
    }
    // Gathers from the whole planet, not just the deployed location. A blueprint owned in two
    // places is listed twice, so the number of entries is the number of stratagems owned.
    std::vector<const PropertyBagGroup*> owned;
    for (const auto& place : planet->locations)
    {
        for (const CampaignStratagem& stratagem : place->stratagems)
        {
            if (stratagem.m_PBG != nullptr && stratagem.m_Owner == OWNER_SELF)
            {
                owned.push_back(stratagem.m_PBG);
            }
        }
    }
    return StringKeyedList(owned, [](lua_State* state, const PropertyBagGroup* blueprint)
                           { lua_pushstring(state, FileName(blueprint)); });
}

StackVar GetCurrentMissionMapPath()
{
    const CampaignLocation* location = DeployedLocation(CampaignVesk::GetCampaign(true));
    const char* path = location != nullptr ? location->GetMapPath() : nullptr;
    lua_State* state = LuaBinding::GetContext();
    // Nil, unlike an empty string, counts as false in Lua, so a script can test the result
    // directly.
    if (path != nullptr)
    {
        lua_pushstring(state, path);
    }
    else
    {
        lua_pushnil(state);
    }
    return StackVar{state, lua_gettop(state)};
}

void ModifyPotentialEnemyCount(int amount)
{
    // Shares its task type with SetPotentialEnemyCount; only the last argument tells the two
    // apart.
    QueueTask(std::make_unique<PotentialEnemyCountTask>(amount, false));
}

void SetPotentialEnemyCount(int amount)
{
    QueueTask(std::make_unique<PotentialEnemyCountTask>(amount, true));
}

int GetDeployedLocationDeployCount()
{
    const CampaignLocation* location = DeployedLocation(CampaignVesk::GetCampaign(true));
    return location != nullptr ? location->deployCount : 0;
}

int GetDeployedMissionLevelOffset()
{
    const CampaignState* campaign = CampaignVesk::GetCampaign(true);
    const CampaignMission* mission = DeployedMission(campaign);
    // A mission without a location counts as no mission. A mission also implies a campaign, so the
    // campaign is used below without a test of its own.
    if (mission == nullptr || mission->GetLocation() == nullptr)
    {
        return 0;
    }
    const CampaignTuning* tuning = campaign->GetTuning();
    // The offset grows with each failure: a multiplier of 2 and three failed tries give 6.
    return tuning != nullptr ? tuning->GetMissionLossLevelMultiplier() * mission->GetFailCount()
                             : 0;
}

// ---- Stratagems --------------------------------------------------------------------------

int GetMaxOwnedStratagems(const char* ebp)
{
    const CampaignState* campaign = CampaignVesk::GetCampaign(true);
    const int32_t most = campaign != nullptr ? campaign->GetMaxOwnedStratagems(ebp) : 0;
    // A negative limit reaches the script as 0.
    return most > 0 ? most : 0;
}

int GetOwnedStratagemCount(const char* ebp)
{
    const CampaignState* campaign = CampaignVesk::GetCampaign(true);
    // An empty name answers 0 without a search.
    if (campaign == nullptr || *ebp == 0)
    {
        return 0;
    }
    int count = 0;
    ForEachStratagem(*campaign,
                     [&](const CampaignStratagem& stratagem, const CampaignLocation&)
                     {
                         // Counts every owned copy on all planets, so the same blueprint held in
                         // two locations gives 2.
                         if (stratagem.m_Owner == OWNER_SELF && SameName(stratagem.m_PBG, ebp))
                         {
                             ++count;
                         }
                     });
    return count;
}

StackVarTable GetStratagems()
{
    const CampaignState* campaign = CampaignVesk::GetCampaign(true);
    const StackVarTable table = NewTable();
    if (campaign == nullptr)
    {
        return table;
    }
    // The key runs on across planets and locations, so the result is a list from 1 without gaps.
    // Stratagems without a blueprint are included, with an empty "ebp".
    int key = 0;
    ForEachStratagem(*campaign,
                     [&](const CampaignStratagem& stratagem, const CampaignLocation& location)
                     {
                         lua_newtable(table.state);
                         CampaignVesk::PushStratagemTable(table.state, stratagem, location);
                         lua_rawseti(table.state, table.index, ++key);
                     });
    return table;
}

// ---- Wargear and upgrades ----------------------------------------------------------------

bool HasWargearInInventory(const PropertyBagGroup* item, bool includeEquipped)
{
    const CampaignState* campaign = CampaignVesk::GetCampaign(true);
    if (campaign == nullptr || item == nullptr)
    {
        return false;
    }
    const int32_t type = GetWargearType(item);
    // Consumables answer false without a report. The test has to stay ahead of the range check,
    // which would otherwise decide what happens to them.
    if (type == CampaignState::kConsumableType)
    {
        return false;
    }
    // The type selects the inventory list to search, so a value outside the range must not get any
    // further.
    if (type < 0 || type >= CampaignState::kInventoryTypeCount)
    {
        char text[512];
        std::snprintf(text, sizeof(text),
                      "Campaign_HasWargearInInventory: pbg %s has an invalid type (%i).",
                      FileName(item), static_cast<int>(type));
        ReportFatalScriptError(text);
        return false;
    }
    for (int32_t i = 0; i < campaign->GetInventoryCount(type); ++i)
    {
        const WargearItemEntry* entry = campaign->GetInventoryItem(type, i);
        // Items match by blueprint object, not by name, and only the list of the item's own type
        // is searched.
        if (entry != nullptr && entry->m_PBG == item)
        {
            return true;
        }
    }
    if (!includeEquipped)
    {
        return false;
    }
    // Looks through the slots of all squads, whether or not they are owned, locked or due to
    // deploy.
    for (int32_t s = 0; s < campaign->GetSquadCount(); ++s)
    {
        const CampaignSquad* squad = campaign->GetSquad(s);
        for (int32_t slot = 0; squad != nullptr && slot < CampaignSquad::kSlotCount; ++slot)
        {
            const WargearItemEntry* entry = squad->GetSlotItem(slot);
            if (entry != nullptr && entry->m_PBG == item)
            {
                return true;
            }
        }
    }
    return false;
}

bool HasWargearBeenDestroyed(const char* wargear)
{
    const CampaignState* campaign = CampaignVesk::GetCampaign(true);
    if (campaign == nullptr || *wargear == 0)
    {
        return false;
    }
    // Scripts pass a name here and not a blueprint, so the match is by file name, without regard
    // to case.
    for (const PropertyBagGroup* destroyed : campaign->GetDestroyedWargear())
    {
        if (SameName(destroyed, wargear))
        {
            return true;
        }
    }
    return false;
}

StackVarTable GetPlayerUpgrades()
{
    const CampaignState* campaign = CampaignVesk::GetCampaign(true);
    std::vector<const PropertyBagGroup*> upgrades;
    for (int32_t i = 0; campaign != nullptr && i < campaign->GetPlayerUpgradeCount(); ++i)
    {
        // A missing upgrade keeps its place and shows up as an empty string, so key "1" is upgrade
        // 0, key "2" is upgrade 1, and so on.
        upgrades.push_back(campaign->GetPlayerUpgrade(i));
    }
    return StringKeyedList(upgrades, [](lua_State* state, const PropertyBagGroup* upgrade)
                           { lua_pushstring(state, FileName(upgrade)); });
}

bool IsArmyBuilderEnabled()
{
    // Asks without reporting, so scripts may call this where no campaign is running and get false.
    const CampaignDescription* description = Description(CampaignVesk::GetCampaign(false));
    return description != nullptr && description->IsArmyBuilder();
}

void ApplyArmyCategoryUpgrades(ModPlayer* player)
{
    SimulationGuard::CheckChange("Campaign_ApplyArmyCategoryUpgrades");
    const CampaignState* campaign = CampaignVesk::GetCampaign(false);
    for (int32_t i = 0; campaign != nullptr && i < campaign->GetSquadCount(); ++i)
    {
        const CampaignSquad* squad = campaign->GetSquad(i);
        // Squads that will deploy are left out: only those staying behind pass their unlocked
        // upgrades on to the player.
        if (squad == nullptr || squad->GetWillDeploy())
        {
            continue;
        }
        // A fresh list for each squad, so that no upgrade of an earlier squad is completed again
        // with the next one.
        std::vector<const PropertyBagGroup*> upgrades;
        CollectSquadUnlockedUpgrades(upgrades, *squad);
        for (const PropertyBagGroup* upgrade : upgrades)
        {
            player->GetUpgrades().Complete(player, upgrade, true);
        }
    }
}

// ---- Missions and the campaign -----------------------------------------------------------

int GetNumCompletedMissions(int kind, const char* planet, int sinceDay)
{
    // An entry must pass all three filters. A kind of -1 and an empty planet name each let
    // everything through, and the day is inclusive: for missions completed on days 2, 5 and 7, a
    // sinceDay of 5 counts two.
    const CampaignState* campaign = CampaignVesk::GetCampaign(true);
    int count = 0;
    for (int32_t i = 0; campaign != nullptr && i < campaign->GetCompletedMissionCount(); ++i)
    {
        const MissionHistoryEntry* entry = campaign->GetCompletedMission(i);
        if (entry != nullptr && (kind == -1 || entry->GetMissionKind() == kind) &&
            (*planet == 0 || base::EqualsNoCase(entry->GetPlanetCompletedOn(), planet)) &&
            entry->GetDayCompletedOn() >= sinceDay)
        {
            ++count;
        }
    }
    return count;
}

int GetMissionTypePlayCount(int kind)
{
    const CampaignState* campaign = CampaignVesk::GetCampaign(true);
    if (campaign == nullptr)
    {
        return 0;
    }
    // The unsigned comparison sends negative kinds as well as too large ones to the sum below, so
    // -1 asks for the total over all kinds.
    if (static_cast<unsigned>(kind) < static_cast<unsigned>(CampaignState::kMissionKindCount))
    {
        return campaign->GetDeployCountTotal(kind);
    }
    int sum = 0;
    for (int32_t k = 0; k < CampaignState::kMissionKindCount; ++k)
    {
        sum += campaign->GetDeployCountTotal(k);
    }
    return sum;
}

LocString GetName()
{
    const CampaignState* campaign = CampaignVesk::GetCampaign(true);
    return campaign != nullptr ? campaign->GetCommanderName() : LocString();
}

void SetComplete()
{
    QueueTask(std::make_unique<SetCampaignCompleteTask>());
}

StackVar GetCampaignID()
{
    const CampaignState* campaign = CampaignVesk::GetCampaign(false);
    lua_State* state = LuaBinding::GetContext();
    if (campaign != nullptr)
    {
        lua_pushstring(state, campaign->GetCampaignId());
    }
    else
    {
        // Nil marks the missing campaign; the lookup itself reports nothing.
        lua_pushnil(state);
    }
    return StackVar{state, lua_gettop(state)};
}

int GetCampaignDifficulty()
{
    const CampaignState* campaign = CampaignVesk::GetCampaign(false);
    // -1 stands for no campaign, because 0 is already GD_Easy.
    return campaign != nullptr ? campaign->GetDifficulty() : -1;
}

bool IsCoop()
{
    return CampaignManager::IsNetworkCampaign();
}

// Returns a pointer into the campaign's description, not a copy, so it is meant for use within the
// call. Null means no campaign or no description.
const std::vector<CoopComboBonus>* CoopCombos()
{
    const CampaignDescription* description = Description(CampaignVesk::GetCampaign(true));
    return description != nullptr ? &description->GetCoopComboBonuses() : nullptr;
}

int GetCoopSquadComboAbilitiesInfoCount()
{
    const std::vector<CoopComboBonus>* combos = CoopCombos();
    return combos != nullptr ? static_cast<int>(combos->size()) : 0;
}

// The combo index counts from 0, while the keys of the returned table start at "1". An index out
// of range gives an empty table and no error.
StackVarTable CoopComboList(int index, bool abilities)
{
    const std::vector<CoopComboBonus>* combos = CoopCombos();
    // Static, so the list pointer has something to point at when no combo is found.
    static const std::vector<const PropertyBagGroup*> kNone;
    const std::vector<const PropertyBagGroup*>* list = &kNone;
    if (combos != nullptr && index >= 0 && static_cast<size_t>(index) < combos->size())
    {
        const CoopComboBonus& combo = (*combos)[static_cast<size_t>(index)];
        list = abilities ? &combo.abilities : &combo.squads;
    }
    return StringKeyedList(
        *list, [](lua_State* state, const PropertyBagGroup* blueprint)
        { lua_pushnumber(state, blueprint != nullptr ? blueprint->GetID() : 0); });
}

StackVarTable GetCoopSquadComboAbilitiesAt(int index)
{
    return CoopComboList(index, true);
}

StackVarTable GetCoopSquadComboSquadsAt(int index)
{
    return CoopComboList(index, false);
}
}  // namespace

// ---- Shared operations -------------------------------------------------------------------

CampaignState* CampaignVesk::GetCampaign(bool report)
{
    // Only a missing manager is reported, and only if the caller asks for it. The manager's
    // current state is passed on as it is, so callers test the result for null in either case.
    CampaignManager* manager = CampaignManager::Instance();
    if (manager == nullptr)
    {
        if (report)
        {
            ReportFatalScriptError(kNoManagerText);
        }
        return nullptr;
    }
    return manager->GetCurrentState();
}

void CampaignVesk::ReportMissingDeployedMission()
{
    // Logged as a note and not as a fatal script error, so the calling script carries on.
    dbContent::LogMessage(dbContent::MT_Note, dbContent::CT_Campaign, "Deployed Mission",
                          "The mission that is being played was not found in the campaign system");
}

// Goes by the squad's GetBlueprint, while SetSquadOwner and the "sbp" field use
// GetEffectiveBlueprint, so a path that is found one way need not be found the other. The result
// counts from 0, with -1 for no campaign, an empty path or no match.
int32_t CampaignVesk::FindCampaignSquadIndexByBlueprint(std::string_view path)
{
    const CampaignState* campaign = GetCampaign(false);
    if (campaign == nullptr || path.empty())
    {
        return -1;
    }
    for (int32_t i = 0; i < campaign->GetSquadCount(); ++i)
    {
        const CampaignSquad* squad = campaign->GetSquad(i);
        if (squad != nullptr &&
            fs::FilePath::ArePathsEqual(squad->GetBlueprint()->GetFilename(), path))
        {
            return i;
        }
    }
    return -1;
}

CampaignSquad* CampaignVesk::FindCampaignSquadByBlueprint(std::string_view path)
{
    const int32_t index = FindCampaignSquadIndexByBlueprint(path);
    // The second lookup needs no null test, since an index of 0 or more could only come from an
    // existing campaign.
    return index >= 0 ? GetCampaign(false)->GetSquad(index) : nullptr;
}

void CampaignVesk::PushCampaignSquadTable(const CampaignState& campaign, const CampaignSquad& squad,
                                          lua_State* state)
{
    // The caller must have the table to fill on top of the stack. Its absolute index is kept
    // because nested tables are pushed above it; each is popped again by lua_setfield, so at the
    // end the caller's table is back on top.
    const int table = lua_gettop(state);
    SetNumber(state, table, "experience", squad.GetExperience());

    lua_newtable(state);
    for (int32_t slot = 0; slot < CampaignSquad::kSlotCount; ++slot)
    {
        const WargearItemEntry* item = squad.GetSlotItem(slot);
        // While the nested table is open, lua_gettop gives its index, as SetString leaves nothing
        // behind. An empty slot is written as an empty string, so the script finds a key for every
        // slot.
        SetString(state, lua_gettop(state), CampaignSquad::kSlotNames[static_cast<size_t>(slot)],
                  item != nullptr ? FileName(item->m_PBG) : "");
    }
    lua_setfield(state, table, "inventory");

    // Spent points by category: 0 health, 1 energy, 2 melee, 3 ranged, 4 offense.
    static constexpr const char* kLeveling[AttributePoints::kCategoryCount] = {
        "stamina", "will", "strength", "ranged", "offense"};
    lua_newtable(state);
    for (uint32_t category = 0; category < AttributePoints::kCategoryCount; ++category)
    {
        SetNumber(state, lua_gettop(state), kLeveling[category],
                  squad.GetSpentAttributePoints(category));
    }
    lua_setfield(state, table, "leveling");

    // Also true for a squad in doubt that is to be locked while doubting. GetDefaultControlGroup
    // looks at IsLocked alone, so such a squad can read as locked here and still have a control
    // group.
    SetBool(state, table, "locked",
            squad.IsLocked() || (squad.IsInDoubt() && squad.IsLockedIfDoubting()));
    SetBool(state, table, "owned", squad.GetOwner() != CampaignSquad::OwnerNone);
    SetBool(state, table, "deployed", squad.GetWillDeploy());
    // The raw owner value, to be compared with OwnerNone, OwnerHost and OwnerClient; "owned" above
    // is just the short form of that test.
    SetNumber(state, table, "player", squad.GetOwner());
    SetString(state, table, "sbp", FileName(squad.GetEffectiveBlueprint()));
    std::vector<const PropertyBagGroup*> alternates;
    squad.GetAlternateBlueprints(alternates);
    for (size_t i = 0; i < alternates.size(); ++i)
    {
        char key[32];
        // Numbered from 0 with two digits: two alternates give alternate_sbp_00 and
        // alternate_sbp_01. There is no count field, so a script reads on until a key is nil.
        std::snprintf(key, sizeof(key), "alternate_sbp_%02d", static_cast<int>(i));
        SetString(state, table, key, FileName(alternates[i]));
    }

    lua_newtable(state);
    SetNumber(state, lua_gettop(state), "squad_tab_index", squad.GetSquadTabIndex());
    SetNumber(state, lua_gettop(state), "default_control_group",
              GetDefaultControlGroup(campaign, campaign.GetSquadIndex(&squad)));
    lua_setfield(state, table, "ui_data");
}

void CampaignVesk::PushStratagemTable(lua_State* state, const CampaignStratagem& stratagem,
                                      const CampaignLocation& location)
{
    // Like PushCampaignSquadTable, fills the table the caller left on top of the stack and leaves
    // it there.
    const int table = lua_gettop(state);
    const CampaignPlanet* planet = location.GetParent();
    // A location without a planet gives an empty string, so the field is present either way.
    SetString(state, table, "planet", planet != nullptr ? planet->id.data() : "");
    SetString(state, table, "location", location.id.data());
    SetString(state, table, "ebp", FileName(stratagem.m_PBG));
    // Comparable with OWNER_SELF, OWNER_NEUTRAL and OWNER_ENEMY, which Register defines for the
    // scripts.
    SetNumber(state, table, "owner", stratagem.m_Owner);
    SetBool(state, table, "threatened", stratagem.m_Threatened);
    SetNumber(state, table, "defend_count", stratagem.m_DefendCount);
}

void CampaignVesk::SetScenarioFromSavedGame(bool fromSavedGame)
{
    // Affects only later calls of Campaign_SetupPlayers; players already set up are not touched.
    g_fromSavedGame.store(fromSavedGame);
}

bool CampaignVesk::Register(Velloc& state)
{
    // Scripts compare these with values returned by the functions bound below, so the literal
    // numbers must stay in step with them: the weather levels with
    // Campaign_GetDeployedMissionVyrmidLevel and the GD_ values with
    // Campaign_GetCampaignDifficulty.
    static constexpr LuaConstant kConstants[] = {
        {"OWNER_SELF", OWNER_SELF},
        {"OWNER_NEUTRAL", OWNER_NEUTRAL},
        {"OWNER_ENEMY", OWNER_ENEMY},
        {"VYRMID_WEATHER_NONE", 0},
        {"VYRMID_WEATHER_LIGHT", 1},
        {"VYRMID_WEATHER_HEAVY", 2},
        {"Mission_Scripted", Mission_Scripted},
        {"Mission_Assassinate", Mission_Assassinate},
        {"Mission_Defend", Mission_Defend},
        {"Mission_Bonus", Mission_Bonus},
        {"OwnerNone", CampaignSquad::OwnerNone},
        {"OwnerHost", CampaignSquad::OwnerHost},
        {"OwnerClient", CampaignSquad::OwnerClient},
        {"GD_Easy", 0},
        {"GD_Normal", 1},
        {"GD_Hard", 2},
        {"GD_Legendary", 3},
    };
    SetLuaConstants(state, kConstants);

    // The binding takes its argument and result types from the C++ function, so changing a
    // signature changes what scripts must pass. The string is the name scripts call and has to
    // stay fixed, while the C++ name can differ, as with GetAdditionalBonusPoints.
    const auto bind = [&](const char* name, auto function)
    { StoreLuaBindingObj(state, LuaBinding::Bind(state, name, function)); };
    bind("Campaign_GetSquadCount", &GetSquadCount);
    bind("Campaign_GetSquadAt", &GetSquadAt);
    bind("Campaign_GetDeployedMissionData", &GetDeployedMissionData);
    bind("Campaign_SetDeployedMissionComplete", &SetDeployedMissionComplete);
    bind("Campaign_GetDeployedMissionVyrmidLevel", &GetDeployedMissionVyrmidLevel);
    bind("Campaign_SetupPlayers", &SetupPlayers);
    bind("Campaign_GetPlayerByName", &GetPlayerByName);
    bind("Campaign_GetDeployedMissionStratagems", &GetDeployedMissionStratagems);
    bind("Campaign_SetStratagemThreatened", &SetStratagemThreatened);
    bind("Campaign_GetMaxOwnedStratagems", &GetMaxOwnedStratagems);
    bind("Campaign_GetPlanetStratagemsPlayerOwns", &GetPlanetStratagemsPlayerOwns);
    bind("Campaign_HasWargearInInventory", &HasWargearInInventory);
    bind("Campaign_GetCurrentMissionMapPath", &GetCurrentMissionMapPath);
    bind("Campaign_ModifyPotentialEnemyCount", &ModifyPotentialEnemyCount);
    bind("Campaign_SetPotentialEnemyCount", &SetPotentialEnemyCount);
    bind("Campaign_GetDeployedLocationDeployCount", &GetDeployedLocationDeployCount);
    bind("Campaign_GetDeployedMissionLevelOffset", &GetDeployedMissionLevelOffset);
    bind("Campaign_GetOwnedStratagemCount", &GetOwnedStratagemCount);
    bind("Campaign_GetNumCompletedMissions", &GetNumCompletedMissions);
    bind("Campaign_GetMissionTypePlayCount", &GetMissionTypePlayCount);
    bind("Campaign_GetName", &GetName);
    bind("Campaign_SetComplete", &SetComplete);
    bind("Campaign_GetStratagems", &GetStratagems);
    bind("Campaign_SetSquadLocked", &SetSquadLocked);
    bind("Campaign_GetCampaignID", &GetCampaignID);
    bind("Campaign_SetSquadOwner", &SetSquadOwner);
    bind("Campaign_GetCoopSquadComboAbilitiesInfoCount", &GetCoopSquadComboAbilitiesInfoCount);
    bind("Campaign_GetCoopSquadComboAbilitiesAt", &GetCoopSquadComboAbilitiesAt);
    bind("Campaign_GetCoopSquadComboSquadsAt", &GetCoopSquadComboSquadsAt);
    bind("Campaign_IsCoop", &IsCoop);
    bind("Campaign_GetCampaignSquadAdditionalBonusPoints", &GetAdditionalBonusPoints);
    bind("Campaign_GetCampaignSquadAdditionalDiscretionaryPoints",
         &GetAdditionalDiscretionaryPoints);
    bind("Campaign_GetCampaignDifficulty", &GetCampaignDifficulty);
    bind("Campaign_HasWargearBeenDestroyed", &HasWargearBeenDestroyed);
    bind("Campaign_GetPlayerUpgrades", &GetPlayerUpgrades);
    bind("Campaign_IsArmyBuilderEnabled", &IsArmyBuilderEnabled);
    bind("Campaign_ApplyArmyCategoryUpgrades", &ApplyArmyCategoryUpgrades);
    return true;
}
