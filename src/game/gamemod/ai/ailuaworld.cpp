/*
 * Answers scripts' questions about players, teams, unit classes, positions and victory points by
 * binding plain C++ functions into a Lua state. Register ties each script name to a function, and
 * most of those read the current world, set-up, family manager or AI records on the spot and
 * return a fallback value when a link is missing. The victory-point answers go the other way: they
 * call a function in the scenario's own Lua state, under a proxy environment that refuses global
 * writes. That proxy is the one thing kept between calls, in the scenario state's registry.
 */
#include "game/gamemod/ai/ailuaworld.h"

#include <algorithm>
#include <set>
#include <string>
#include <string_view>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/target/ownerpointer.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "engine/velloc/lualibrary.h"
#include "engine/velloc/luastackguard.h"
#include "engine/velloc/luax.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/ai/aicapturepointregistry.h"
#include "game/gamemod/ai/ailuatasks.h"
#include "game/gamemod/ai/ailuautil.h"
#include "game/gamemod/ai/aipathplanner.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/aiplayerstats.h"
#include "game/gamemod/ai/aiproductionqueue.h"
#include "game/gamemod/ai/aisharedstatistics.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/scripting/gameparmtraits.h"
#include "game/gamemod/scripting/modparmtraits.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/costextinfo.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/victorypointinfo.h"
#include "shared/velloc/binding/luaargs.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
constexpr int32_t kNeutralTeam = ModAlliance::TEAM_NEUTRAL;
// Used for a failed open-cell search only. The base position functions return a zero vector when
// they have no record, so a script has to test for the two cases differently.
const Math::Vector3f kNoPosition{-10000.0f, -10000.0f, -10000.0f};

// A squad group of the host: nil before its Init.
struct OptionalGroupResult
{
    // Null becomes nil in the Push below, so SGroupRef's own conversion is reached only with a
    // real group.
    GMGroupBase* group = nullptr;
};
}  // namespace

// The specialisation stands between two blocks of the unnamed namespace because C++ wants it in a
// namespace enclosing LuaBinding. It must also come before the binds in Register that first use
// it.
template <>
struct LuaBinding::ParmTraits<OptionalGroupResult>
{
    static void Push(const OptionalGroupResult& value, lua_State* state)
    {
        if (value.group == nullptr)
        {
            lua_pushnil(state);
            return;
        }
        ParmTraits<SGroupRef>::Push(SGroupRef{value.group}, state);
    }
    static const char* GetTypeName() { return ParmTraits<SGroupRef>::GetTypeName(); }
};

namespace
{
// Unit classes: the armour types of the family manager.
const FamilyTable* ArmourTypes()
{
    // The count is checked before the armour family is fetched, so a manager that holds too few
    // families gives null, just as a missing manager does. Callers need one null test for both.
    const FamilyManager* families = FamilyManager::Instance();
    return families != nullptr && families->GetFamilyCount() > FamilyManager::kTypeArmour
               ? &families->GetFamily(FamilyManager::kTypeArmour)
               : nullptr;
}

unsigned long GetUnitClassCount()
{
    const FamilyTable* types = ArmourTypes();
    const size_t count = types != nullptr ? types->typeNames.size() : 0;
    // The cap applies to the count alone: with 14 armour types this gives 11, while
    // GetUnitClassAt(12) still returns a real name. The minimum is taken in size_t, before the
    // result is narrowed.
    return static_cast<unsigned long>(std::min<size_t>(count, AILuaWorld::kMaxUnitClasses));
}

const char* GetUnitClassAt(unsigned long index)
{
    // The kNoUnitClass test lets the result of a failed name lookup be passed straight in, giving
    // the undefined name. The returned text belongs to the family table or is a constant, so
    // nobody frees it.
    const FamilyTable* types = ArmourTypes();
    return types != nullptr && index != AILuaWorld::kNoUnitClass && index < types->typeNames.size()
               ? types->typeNames[index].c_str()
               : AILuaWorld::kUndefinedUnitClass;
}

unsigned long GetUnitClassID(const char* name)
{
    return AILuaWorld::FindUnitClassID(name);
}

Math::Vector3f FindOpenNearPos(Math::Vector3f position)
{
    Math::Vector3f found;
    if (!AIPathPlanner::FindOpenNearPos(position, AIPathPlanner::kOpenNearPosKind, found))
    {
        return kNoPosition;
    }
    // Only x and z of the found cell go into the height query, and y is then overwritten with the
    // terrain's height. Without a world the planner's own y stays.
    if (const ModWorld* world = ModWorld::Instance())
    {
        found.y = world->GetCollisionSystem().QueryTerrainHeight(found.x, found.z,
                                                                 CollisionSystem::QT_Terrain);
    }
    return found;
}

// The statistics record of a player, through the first registered host when the caller has
// none of its own; null without statistics or a record.
AIPlayerStats* StatsOf(const AIPlayer* ai, uint32_t playerId)
{
    if (ai == nullptr)
    {
        const std::vector<AIPlayer*>& hosts = AIPlayer::GetRegisteredHosts();
        ai = hosts.empty() ? nullptr : hosts.front();
    }
    // The player id picks the record, not the host. This lets GetHomePosition, which is given a
    // player but no AI, pass null and read through whichever host is registered first.
    AISharedStatistics* shared = ai != nullptr ? ai->GetSharedStatistics() : nullptr;
    return shared != nullptr ? shared->FindPlayerStats(playerId) : nullptr;
}

// The closest enemy named in the AI player's own record.
const ModPlayer* ClosestEnemyOf(const AIPlayer& ai)
{
    const AIPlayerStats* own = ai.GetOwnStats();
    return own != nullptr ? own->GetNearestEnemy() : nullptr;
}

// Works in two steps: the AI's own record names the enemy, then the shared statistics give that
// enemy's record, which holds the base position. If either step finds nothing, the answer is the
// zero vector.
Math::Vector3f FindClosestEnemyPos(AIPlayer* ai)
{
    const ModPlayer* enemy = ClosestEnemyOf(*ai);
    AIPlayerStats* record = enemy != nullptr ? StatsOf(ai, enemy->GetID()) : nullptr;
    return record != nullptr ? record->GetBasePosition() : Math::Vector3f{};
}

// The game team of a player of the world (10000 for a missing one).
int32_t TeamOf(const ModWorld& world, const Player* player)
{
    return player != nullptr ? world.GetAlliance().GetGameTeamID(player->GetID()) : kNeutralTeam;
}

int GetTeamsCount()
{
    const ModWorld* world = ModWorld::Instance();
    if (world == nullptr)
    {
        return 0;
    }
    // The set drops repeats, so players on teams 0, 1, 0, 1 count as 2 teams.
    std::set<int32_t> teams;  // counted only
    for (size_t i = 0; i < world->GetPlayerCount(); ++i)
    {
        teams.insert(TeamOf(*world, world->GetPlayerAt(i)));
    }
    return static_cast<int>(teams.size());
}

bool DebugEnabled()
{
    return false;
}

void ProfileMarker(const char* /*label*/) {}

const char* GetRace(ModPlayer* player)
{
    // The returned text is the blueprint's own string, not a copy made here.
    const RaceBlueprint* race = player->GetRaceBlueprint();
    return race != nullptr ? race->name.c_str() : "";
}

int GetDifficultyLevel(AIPlayer* ai)
{
    return ai->GetDifficulty();
}

// Nil without one.
ModPlayer* GetClosestEnemy(AIPlayer* ai)
{
    // The record hands out a const player while the script functions take a mutable one, so the
    // const is cast away here for the binding.
    return const_cast<ModPlayer*>(ClosestEnemyOf(*ai));
}

Math::Vector3f GetHomePosition(ModPlayer* player)
{
    AIPlayerStats* record = StatsOf(nullptr, player->GetID());
    return record != nullptr ? record->GetBasePosition() : Math::Vector3f{};
}

// The wrapper type, not a bare group pointer, is what selects the Push that can answer nil.
OptionalGroupResult GetSoldierSquads(AIPlayer* ai)
{
    return {ai->GetSoldierGroup()};
}

OptionalGroupResult GetVehicleSquads(AIPlayer* ai)
{
    return {ai->GetVehicleGroup()};
}

ResourceAmount GetStructureCost(ModPlayer* player, const PropertyBagGroup* blueprint)
{
    // The type is checked before any cost is worked out, so a blueprint of another type ends in a
    // script error that names its file. The total below is for a quantity of 1.
    if (blueprint->GetType() != BGT_Entity)
    {
        ThrowLuaBindingException("AIPlayer_GetStructureCost: blueprint '%s' is no entity",
                                 blueprint->GetFilename().c_str());
    }
    return GetEntityBlueprintTotalCost(*blueprint, 1, player);
}

ResourceAmount GetProductionItemCost(ModPlayer* player, unsigned long kind,
                                     const PropertyBagGroup* blueprint)
{
    // The kind is still the script's raw number here. It is matched against the blueprint first
    // and narrowed to int32_t only afterwards, for the cost lookup.
    if (!FitsItemKind(*blueprint, kind))
    {
        ThrowLuaBindingException("AIPlayer_GetProductionCost: blueprint '%s' is no item of kind %u",
                                 blueprint->GetFilename().c_str(), static_cast<unsigned>(kind));
    }
    return GetProductionCost(static_cast<int32_t>(kind), ConstOwnerPointer(player), blueprint);
}

void SimulatePre(AIPlayer* ai)
{
    // An AI player without a registry is skipped silently.
    if (AICapturePointRegistry* registry = ai->GetCapturePointRegistry())
    {
        registry->Refresh();
    }
}

int LuaGetVPTickets(int team)
{
    return GetVPTickets(team);
}

int LuaGetVPTicketsUntilWin(int team)
{
    return GetVPTicketsUntilWin(team);
}

float LuaGetMaxVPTickets()
{
    return GetMaxVPTickets();
}

int LuaGetBestVPEnemyTeam(int team)
{
    return GetBestVPEnemyTeam(team);
}

// The read-only environment of a ticker call: an empty table whose reads go to the function's
// own environment and whose writes are refused; "_G" names the environment itself. It is made
// once per state and kept in the registry (no garbage per call); a raw write into it is
// cleared after the call.
const char kEnvironmentKey = 0;

int RefuseWrite(lua_State* state)
{
    // The type is tested first because lua_tostring would turn a numeric key into a string in
    // place; keys that are not strings show as "?". luaL_error does not return, so the write never
    // happens and the error unwinds to the call made in CallTeamTickersScript.
    const char* name = lua_type(state, 2) == LUA_TSTRING ? lua_tostring(state, 2) : "?";
    return luaL_error(state, "%s may not change the scenario's state (global '%s')",
                      AILuaWorld::kTickerFunction, name);
}

// Upvalue 1: the environment read through; upvalue 2: the proxy.
int ReadThrough(lua_State* state)
{
    // Handing back the proxy for "_G" means that a write such as _G.x = 1 also ends in RefuseWrite
    // instead of reaching the real table. The type test keeps lua_tostring from altering a numeric
    // key that is looked up further down.
    if (lua_type(state, 2) == LUA_TSTRING && std::string_view(lua_tostring(state, 2)) == "_G")
    {
        lua_pushvalue(state, lua_upvalueindex(2));
        return 1;
    }
    lua_pushvalue(state, 2);
    // A normal, not a raw, read, so a metatable on the real environment still takes effect.
    lua_gettable(state, lua_upvalueindex(1));
    return 1;
}

// Pushes the read-only view of the environment at `environment` (an absolute index).
void PushReadOnlyEnvironment(lua_State* state, int environment)
{
    // The address of kEnvironmentKey is the registry key and its value is never read. The address
    // is unique in the process, so it cannot clash with a string key.
    lua_pushlightuserdata(state, const_cast<char*>(&kEnvironmentKey));
    lua_rawget(state, LUA_REGISTRYINDEX);
    if (lua_istable(state, -1) && lua_getmetatable(state, -1))
    {
        // The metatable remembers which environment the cached proxy was built for. If the
        // function has since been given another environment table, the comparison fails and a new
        // proxy replaces the cached one.
        lua_pushliteral(state, "__environment");
        lua_rawget(state, -2);
        const bool same = lua_rawequal(state, -1, environment) != 0;
        // Drops the remembered environment and the metatable, which leaves the cached proxy on top
        // as the result.
        lua_pop(state, 2);
        if (same)
        {
            return;
        }
    }
    // Exactly one value is left here in each case: nil on first use, a table without a metatable,
    // or a proxy for another environment.
    lua_pop(state, 1);
    lua_newtable(state);  // the proxy
    const int proxy = lua_gettop(state);
    lua_newtable(state);  // its metatable
    lua_pushliteral(state, "__environment");
    lua_pushvalue(state, environment);
    lua_rawset(state, -3);
    lua_pushliteral(state, "__index");
    // The two pushes become upvalues 1 and 2 of ReadThrough in this order, so swapping them would
    // make reads go to the proxy itself.
    lua_pushvalue(state, environment);
    lua_pushvalue(state, proxy);
    lua_pushcclosure(state, &ReadThrough, 2);
    lua_rawset(state, -3);
    // Lua calls __newindex only for keys absent from the table, so the proxy has to stay empty for
    // ordinary writes to be refused.
    lua_pushliteral(state, "__newindex");
    lua_pushcfunction(state, &RefuseWrite);
    lua_rawset(state, -3);
    // With this field set, the script's getmetatable returns false and its setmetatable raises an
    // error. The C call lua_getmetatable ignores the field, so the check at the top of this
    // function still works.
    lua_pushliteral(state, "__metatable");
    lua_pushboolean(state, 0);
    lua_rawset(state, -3);
    lua_setmetatable(state, proxy);
    lua_pushlightuserdata(state, const_cast<char*>(&kEnvironmentKey));
    // The registry takes a copy of the reference and the proxy itself stays on the stack, which is
    // how the caller receives it.
    lua_pushvalue(state, proxy);
    lua_rawset(state, LUA_REGISTRYINDEX);
}

// Empties the table at the absolute index (what a raw write put there).
void ClearTable(lua_State* state, int table)
{
    lua_pushnil(state);
    // Each round removes the first entry found and starts again from nil, so the traversal never
    // continues from a key that was just deleted. The stack is back to its starting height when
    // lua_next returns 0, since that call pops the key.
    while (lua_next(state, table) != 0)
    {
        lua_pop(state, 1);
        lua_pushvalue(state, -1);
        lua_pushnil(state);
        lua_rawset(state, table);
        lua_pop(state, 1);
        lua_pushnil(state);
    }
}

lua_State* ScenarioState()
{
    // Looked up anew on each call, so no state pointer is held here across a change of world.
    const ModWorld* world = ModWorld::Instance();
    Vesk* vesk = world != nullptr ? world->GetVesk() : nullptr;
    return vesk != nullptr ? vesk->GetState().GetState() : nullptr;
}

bool IsFreeForAllMatch()
{
    // The game type is tested as a bit against a mask of types. Without a set-up the match counts
    // as a team game.
    const ModSetup* setup = ModSetup::Instance();
    return setup != nullptr &&
           (static_cast<uint32_t>(setup->GetRecord().gameType) & ModSetup::kFreeForAllTypes) != 0;
}
}  // namespace

namespace AILuaWorld
{
uint32_t FindUnitClassID(const char* name)
{
    const FamilyTable* types = ArmourTypes();
    // Searches the same table that GetUnitClassAt indexes, so a found index can be passed back
    // there. The search's -1 becomes kNoUnitClass, and a found index may lie past the cap of
    // GetUnitClassCount.
    const int32_t index = types != nullptr ? FindFamilyTypeIndex(*types, name) : -1;
    return index >= 0 ? static_cast<uint32_t>(index) : kNoUnitClass;
}

void Register(LuaLibrary& library, Velloc& state)
{
    // The generic parameter keeps each function's exact signature, from which Bind works out the
    // argument and result conversions. The binding object is handed to the library to store.
    const auto bind = [&](const char* name, auto function)
    { library.StoreLuaBindingObj(state, LuaBinding::Bind(state, name, function)); };
    bind("AI_GetUnitClassCount", &GetUnitClassCount);
    bind("AI_GetUnitClassAt", &GetUnitClassAt);
    bind("AI_GetUnitClassID", &GetUnitClassID);
    bind("AI_FindOpenNearPos", &FindOpenNearPos);
    bind("AI_FindClosestEnemyPos", &FindClosestEnemyPos);
    bind("AI_GetTeamsCount", &GetTeamsCount);
    bind("AI_DebugEnabled", &DebugEnabled);
    bind("AIPlayer_GetRace", &GetRace);
    bind("AIPlayer_GetDifficultyLevel", &GetDifficultyLevel);
    bind("AIPlayer_GetClosestEnemy", &GetClosestEnemy);
    bind("AIPlayer_GetHomePosition", &GetHomePosition);
    bind("AIPlayer_GetSoldierSquads", &GetSoldierSquads);
    bind("AIPlayer_GetVehicleSquads", &GetVehicleSquads);
    bind("AIPlayer_GetStructureCost", &GetStructureCost);
    bind("AIPlayer_GetProductionCost", &GetProductionItemCost);
    bind("AIPlayer_SimulatePre", &SimulatePre);
    bind("WinCondition_GetVPTickets", &LuaGetVPTickets);
    bind("WinCondition_GetVPTicketsUntilWin", &LuaGetVPTicketsUntilWin);
    bind("WinCondition_GetMaxVPTickets", &LuaGetMaxVPTickets);
    bind("WinCondition_GetBestVPEnemyTeam", &LuaGetBestVPEnemyTeam);
    for (const char* marker :
         {"AIProfile_Marker", "AIProfile_Marker2", "AIProfile_Marker3", "AIProfile_Marker4"})
    {
        bind(marker, &ProfileMarker);
    }
}
}  // namespace AILuaWorld

const ModTuning::VictoryPoint* QueryVictoryPointTuningBag()
{
    const PropertyBagGroup* group = GetTuningGroup();
    // Loading must be complete before the group is queried, so callers see a group still loading
    // as no bag at all.
    return group != nullptr && group->IsLoadComplete()
               ? QueryOfGroupType<ModTuning::VictoryPoint>(group)
               : nullptr;
}

float GetMaxVPTickets()
{
    const ModTuning::VictoryPoint* bag = QueryVictoryPointTuningBag();
    if (bag == nullptr)
    {
        return ModTuning::VictoryPoint::kDefaultTickerValue;
    }
    // Without a set-up the bag is still asked, for setting 0; kDefaultTickerValue is used only
    // when the bag itself is missing.
    const ModSetup* setup = ModSetup::Instance();
    return bag->GetTickerOptionValue(setup != nullptr ? setup->GetOption(Option_victoryPointTicker)
                                                      : 0);
}

bool CallTeamTickersScript(lua_State* scenario, int32_t team, int32_t& tickets)
{
    // Both the early return and the normal one leave values on the scenario's stack, and the guard
    // takes them off.
    LuaStackGuard guard(scenario);
    lua_getglobal(scenario, AILuaWorld::kTickerFunction);
    if (!lua_isfunction(scenario, -1))
    {
        return false;
    }
    const int function = lua_gettop(scenario);
    // The function, its environment and the proxy are kept by absolute index, because the call
    // below changes the top of the stack and negative indices would shift.
    lua_getfenv(scenario, function);
    const int environment = lua_gettop(scenario);
    PushReadOnlyEnvironment(scenario, environment);
    const int proxy = lua_gettop(scenario);
    lua_pushvalue(scenario, proxy);
    // lua_setfenv changes the function object itself, which the scenario shares, so the real
    // environment has to be put back after the call whether or not it succeeded.
    lua_setfenv(scenario, function);
    lua_pushvalue(scenario, function);
    lua_pushinteger(scenario, team);
    const bool called = luax_callalert(scenario, 1, 1);
    int value = 0;
    // The result is read only after a successful call, as otherwise the top of the stack is no
    // answer. It goes into a local first, so the caller's tickets change only on success.
    const bool read = called && LuaToIntExact(value, scenario, -1);
    // The function keeps its own environment again; the view keeps nothing.
    lua_pushvalue(scenario, environment);
    lua_setfenv(scenario, function);
    // The proxy is reused by the next call. An entry left in it by a raw write would hide the
    // environment's value of that name and let later writes to it bypass RefuseWrite.
    ClearTable(scenario, proxy);
    if (read)
    {
        tickets = value;
    }
    return read;
}

int32_t GetVPTickets(int32_t team)
{
    lua_State* scenario = ScenarioState();
    int32_t tickets = 0;
    return scenario != nullptr && CallTeamTickersScript(scenario, team, tickets) ? tickets : 0;
}

int32_t GetVPTicketsUntilWin(int32_t team)
{
    const int32_t tickets = GetVPTickets(team);
    if (!IsFreeForAllMatch())
    {
        return tickets;
    }
    // With a largest count of 500, a team holding 120 tickets still needs 380, and one holding 520
    // gives -20 and so 0. In a team game the 120 is returned as it is.
    const float left = GetMaxVPTickets() - static_cast<float>(tickets);
    return left > 0.0f ? static_cast<int32_t>(left) : 0;
}

int32_t GetBestVPEnemyTeam(int32_t team)
{
    const ModWorld* world = ModWorld::Instance();
    // Returning here spares the script calls when the asker has no team or there is no world.
    if (team == kNeutralTeam || world == nullptr)
    {
        return AILuaWorld::kNoBestTeam;
    }
    std::vector<int32_t> seen;
    int32_t best = AILuaWorld::kNoBestTeam;
    int32_t fewest = 2147483647;
    for (size_t i = 0; i < world->GetPlayerCount(); ++i)
    {
        const Player* player = world->GetPlayerAt(i);
        const int32_t playerTeam = TeamOf(*world, player);
        // TeamOf accepts a null player, so it can run before this test. A killed player is skipped
        // before its team is noted as seen, so a living teammate later in the list still brings
        // that team in.
        if (player == nullptr || player->IsKilled() || playerTeam == kNeutralTeam ||
            playerTeam == team || std::find(seen.begin(), seen.end(), playerTeam) != seen.end())
        {
            continue;
        }
        // Noting the team limits the scenario script to one ticket call per team, however many
        // players share it.
        seen.push_back(playerTeam);
        const int32_t left = GetVPTicketsUntilWin(playerTeam);
        // The strict comparison keeps the earlier team on a tie. In a free-for-all to 500, rivals
        // holding 120 and 300 tickets need 380 and 200, so the second one is chosen.
        if (left < fewest)
        {
            fewest = left;
            best = playerTeam;
        }
    }
    return best;
}
