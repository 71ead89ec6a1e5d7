/*
 * Gives a developer's Lua state a set of functions that flip debug switches, paint overlays on the
 * terrain, time path searches, write reports to the log folder and disturb a running match. Calls
 * land on one library object, which holds the switches, the pass type under study and the lists of
 * shown cells and sectors. Work that reads or changes the simulation is wrapped in a task and
 * queued for the match's simulation channel, so it happens after the Lua call has returned.
 * Functions that change the world directly first check that no other machine, recording or replay
 * follows the match; the attack-ground cheat and the on-screen kill issue commands instead.
 */
#include "game/game/src/app/lua/simdebuglib.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/commandinterface.h"
#include "engine/corvane/controller/controllerbase.h"
#include "engine/corvane/controller/extensioncast.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/simdebug.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/state/basestate.h"
#include "engine/corvane/state/stateprocessor.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/debug/format.h"
#include "engine/debug/trace.h"
#include "engine/math/colour.h"
#include "engine/prismel/pngfile.h"
#include "engine/util/debugrender.h"
#include "engine/util/fourletterid.h"
#include "engine/util/logfile.h"
#include "engine/util/perfblock.h"
#include "engine/util/wholefile.h"
#include "engine/velloc/lualibman.h"
#include "engine/velloc/velloc.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/lua/gamelib.h"
#include "game/game/src/app/lua/gamelibgameobj.h"
#include "game/gamemod/ai/aipathplanner.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/aisectorpath.h"
#include "game/gamemod/mod/debuggridpainters.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/pathfinder.h"
#include "game/gamemod/mod/terraindebugdraw.h"
#include "game/gamemod/scripting/modparmtraits.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/queries/healthrecord.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathhigh.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathprecise.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathsectormapholder.h"
#include "game/gamemod/simulation/simbase/pathfinding/simpath.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "game/gamemod/simulation/states/stateknockback.h"
#include "game/gamemodui/commandproxy.h"
#include "game/gamemodui/eventgeneratorcommandproxy.h"
#include "game/gamemodui/modui.h"
#include "game/gamemodui/movecoverpreview.h"
#include "game/gamemodui/newselectioncl.h"
#include "game/gamemodui/panels/minimappanel.h"
#include "game/gamemodui/uientity.h"
#include "game/gamemodui/uigroupconversions.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmoviemanager.h"
#include "shared/velloc/binding/luaargs.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
using TerrainDebugDraw::FillDebugGridCell;
using TerrainDebugDraw::SetDebugOverlayColour;

// The switches that only keep their value for the displays that read them, in binding order.
constexpr std::array kSwitchNames = {
    "Debug_ToggleDebugTest",
    "Debug_IgnoreMouseOverCheck",
    "Path_DrawResMap",
    "Path_DrawConnectivityLines",
    "Path_DrawMouseOverSectorConnectivityLines",
    "Path_ToggleCollisionCircle",
    "Path_DrawPath",
    "Path_DrawElements",
    "Path_MajorSector",
    "Path_SparseOnly",
    "Path_Prediction",
    "AreaEffect_Info",
    "Cursor_Info",
    "Cursor_CoverInfo",
    "Cursor_WargearInfo",
    "Cursor_WeaponInfo",
    "Cursor_WeaponRanges",
    "Weapon_Firing",
    "Weapon_Tracking",
    "Weapon_ScatterInfo",
    "Weapon_Info",
    "Weapon_AttackRadii",
    "Weapon_AnimInfo",
    "Weapon_HardPointInfo",
    "Weapon_ProjectileInfo",
    "Weapon_ProjectileDetonateTimer",
    "Weapon_PrintBestTarget",
    "Hold_Info",
    "CombatHold_Info",
    "Hold_Doors",
    "Jump_Arc",
    "Charge_Info",
    "Leash_Info",
    "Infiltration_Info",
    "Vesk_GroupInfo",
    "Vesk_GroupList",
    "Vesk_DrawMarkers",
    "Sim_EntityTargetFiredInfo",
    "Sim_EntityModifier",
    "Sim_EntityDrawPosture",
    "Sim_EntityCoverInfo",
    "Sim_SelectedOnlyToggle",
    "Sim_SimBox",
    "Sim_EntityOBB",
    "Sim_WarnOverlappingEntityOBBs",
    "Sim_ShotBlockers",
    "Sim_SquadInfo",
    "Sim_SquadStateDebugRender",
    "Sim_SquadAI",
    "Sim_SquadSuppression",
    "Sim_EntityInfo",
    "Sim_CheckRequirements",
    "Sim_CollisionSystemDraw",
    "Sim_SquadHistory",
    "Sim_DrawFormation",
    "Sim_DrawMeleeDist",
    "Sim_EntityHistory",
    "Sim_DrawAttention",
    "Sim_DrawEntityCrusherOBB",
    "Sim_EntityDelay",
    "Sim_EntityAbility",
    "Sim_PlayerInfo",
    "Sim_ProjectileCollisionInfo",
    "Sim_EntityUpgrades",
    "Sim_EntityActions",
    "Sim_EntityOOCTarget",
    "AI_DrawHighPath",
};
// The constructor compares this with the entries of kSwitchNames by text, so it must be spelt
// exactly like one of them. After a rename in just one place no switch would start on.
constexpr const char* kStartsOn = "Sim_CheckRequirements";
constexpr const char* kCoverSpotFrame = "coverspot_render";
constexpr const char* kTestPlan = "squad_plan\\test_plan";
// LogEntities asks each controller about the extension indices 0 to 44. An extension with a higher
// index would not show up in the report until this bound grows.
constexpr int32_t kLoggedExtensions = 45;

// Colour takes blue first, so the arguments are reordered here: Rgba(255, 128, 64, 128) becomes
// Colour{64, 128, 255, 128}. Filling a Colour directly in red-first order would swap red and blue.
Math::Colour Rgba(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
{
    return Math::Colour{blue, green, red, alpha};
}

ModWorld* TheWorld()
{
    return ModWorld::Instance();
}

// Null without a world as well as without a pathfinder, so callers need one test for both cases.
// Tasks call it when they run and not when they are queued, because the match may have changed in
// between.
const Pathfinder* ThePathfinder()
{
    const ModWorld* world = TheWorld();
    return world != nullptr ? world->GetPathfinder() : nullptr;
}

// A count of 0 stands for "no match" too. SetDebugPassType then accepts no type, and
// IncDebugPassType returns before it would divide by the count.
size_t PassTypeCount()
{
    const Pathfinder* pathfinder = ThePathfinder();
    return pathfinder != nullptr ? pathfinder->GetSetup().passable.size() : 0;
}

// The passability blueprint's file name of a pass type; "" without one.
std::string PassTypeName(uint32_t type)
{
    const PropertyBagGroupManager* database = PropertyBagGroupManager::Instance();
    // The pass type index doubles as the blueprint's id within the passability group, so the name
    // is right as long as the pathfinder's tables use that same numbering.
    const PropertyBagGroup* group =
        database != nullptr ? database->GetGroup(BGT_Passability, type) : nullptr;
    return group != nullptr ? group->GetFilename() : std::string();
}

// A file of the log folder; "" for a name that is not a plain file name.
std::string LogFolderFile(const char* name, const char* extension)
{
    // MakeFilename serves as a validity test here: an empty answer rejects the name, and its
    // result is otherwise dropped because the path is put together below. The extension is passed
    // without its dot.
    if (name == nullptr || LogFile::MakeFilename(name, extension).empty())
    {
        return {};
    }
    std::string file = LogFile::GetLogFolder();
    // The separator is added just where it is needed. With an empty log folder nothing is put in
    // front, and the result is the bare file name.
    if (!file.empty() && file.back() != '/')
    {
        file += '/';
    }
    file += name;
    const std::string suffix = std::string(".") + extension;
    // The suffix is not doubled: "map" and "map.png" both end as "map.png". The size test has to
    // come first, since for a shorter string the unsigned subtraction would wrap round. The
    // comparison minds case, so "map.PNG" becomes "map.PNG.png".
    if (file.size() < suffix.size() ||
        file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0)
    {
        file += suffix;
    }
    return file;
}

bool WriteLogFolderFile(const char* name, const char* extension, const std::string& text)
{
    const std::string path = LogFolderFile(name, extension);
    std::string error;
    // An empty path skips the write, which leaves `error` empty; the trace below therefore picks
    // its reason by looking at the path again.
    if (path.empty() || !util::WriteFileReplacing(path, text, error))
    {
        dbTracef("LUA -- %s.%s not written: %s", name, extension,
                 path.empty() ? "not a file name" : error.c_str());
        return false;
    }
    return true;
}

// The type_identity_t wrapper keeps the format out of template deduction, so Args come from the
// values alone and the literal is then converted to the matching FormatString. Without it,
// deduction would fail on a plain string literal.
template <class... Args>
void AppendLine(std::string& text, db::FormatString<std::type_identity_t<Args>...> format,
                const Args&... args)
{
    text += db::Format(format, args...);
    text += '\n';
}

// Refuses (a Lua error naming the function) what would change a match that other machines or a
// replay follow.
void RequireUnsynchronisedMatch(const char* function)
{
    // The exception leaves the calling library function at once, so the check must stand before
    // that function queues anything. Inside the queued task it would come too late to reach the
    // script.
    if (!LuaDebugSimLib::IsUnsynchronisedMatch())
    {
        ThrowLuaBindingException(
            "%s: refused: it changes the world outside the command stream, which only an "
            "unrecorded single-player match allows",
            function);
    }
}

// Runs on the simulation channel, between two steps.
class SimulationTask : public TaskInterface::Task
{
public:
    explicit SimulationTask(std::function<void()> work) : m_work(std::move(work)) {}
    // The channel is what moves the work off the caller's path: the queue files the task under the
    // simulation frame instead of running it where Lua made the call.
    int GetChannel() const override { return TaskInterface::TC_SimulationFrame; }
    void Execute() override { m_work(); }

private:
    std::function<void()> m_work;
};

// Hands world-changing work to the match's simulation channel; false without a match.
bool RunBetweenSteps(const char* function, std::function<void()> work)
{
    // A true result means that the work was queued, not that it has run or succeeded. The lambda
    // outlives the calling function, so it must capture values, or objects that live on such as
    // the library itself, and never references to the caller's locals.
    GameLuaSession* session = LuaGame::GetSession();
    if (session == nullptr)
    {
        dbTracef("LUA -- %s: no match", function);
        return false;
    }
    session->GetTaskQueue().AddTask(std::make_unique<SimulationTask>(std::move(work)));
    return true;
}

// The cheat command from the machine's first player, handed to the match's command path (so it
// is synchronised and recorded).
void SendAttackGroundCheat(uint32_t playerId, bool on)
{
    GameLuaSession* session = LuaGame::GetSession();
    CommandInterface* commands = session != nullptr ? session->GetCommandInterface() : nullptr;
    // The player is looked up by id when the task runs. If it has gone by then, or the session
    // offers no command interface, the cheat is dropped without a trace.
    const Player* player = g_World != nullptr ? g_World->GetPlayerFromID(playerId) : nullptr;
    if (commands == nullptr || player == nullptr)
    {
        return;
    }
    std::unique_ptr<WorldCommand> command =
        WorldDoCommandPlayer(PCMD_CheatAllWeaponsAttackGround, false, player, *player);
    // The flag travels as 1 for on and 0 for off. A command that cannot take this value is thrown
    // away, since without it the receiver could not tell the two apart.
    if (command == nullptr || !SetCommandFlagData(*command, on ? 1u : 0u))
    {
        return;
    }
    commands->DoCommand(std::move(command));
}

// A cell test over a width x height map: impassable cells a red checkerboard, passable ones
// clear and grey (`solid`: red and black, opaque).
template <class Passable>
void PaintPassability(int32_t width, int32_t height, bool solid, Passable&& passable)
{
    // An empty map returns before the colours are touched, so an overlay painted earlier keeps its
    // look.
    if (width <= 0 || height <= 0)
    {
        return;
    }
    if (solid)
    {
        SetDebugOverlayColour(0, Rgba(255, 0, 0, 255));
        SetDebugOverlayColour(1, Rgba(0, 0, 0, 255));
    }
    else
    {
        SetDebugOverlayColour(0, Rgba(255, 0, 0, 128));
        SetDebugOverlayColour(1, Rgba(255, 0, 0, 64));
        SetDebugOverlayColour(2, Rgba(0, 0, 0, 0));
        SetDebugOverlayColour(3, Rgba(128, 128, 128, 128));
        SetDebugOverlayColour(4, Rgba(255, 128, 64, 128));
        SetDebugOverlayColour(5, Rgba(255, 128, 64, 64));
    }
    for (int32_t row = 0; row < height; ++row)
    {
        for (int32_t column = 0; column < width; ++column)
        {
            const bool open = passable(column, row);
            const uint32_t odd = ((row + column) & 1) != 0 ? 1 : 0;
            // Solid uses entry 0 for blocked and 1 for open cells. Otherwise the low bit is the
            // checkerboard and 2 is added for open cells: cell (3, 2) has the odd sum 5, so it
            // gets entry 1 when blocked and 3 when open, while cell (2, 2) gets 0 or 2.
            const uint32_t index = solid ? (open ? 1 : 0) : odd + (open ? 2 : 0);
            FillDebugGridCell(index, column, row, width, height);
        }
    }
    // Shown once at the end, after the colours are set and the whole map is filled.
    TerrainDebugDraw::ShowDebugOverlay();
}

// `second` picks the table of tests that ignore buildings. A non-null answer also tells the caller
// that a pathfinder exists, which the impass overlays rely on.
const pathmap::IsPassable* PassTest(uint32_t type, bool second)
{
    const Pathfinder* pathfinder = ThePathfinder();
    if (pathfinder == nullptr)
    {
        return nullptr;
    }
    const PathfinderSetup& setup = pathfinder->GetSetup();
    const auto& tests = second ? setup.passableIgnoringBuildings : setup.passable;
    // The pass type is kept by the library from one match to the next, so it can lie beyond this
    // match's table. Such a type gives null, and the callers then draw nothing.
    return type < tests.size() ? tests[type] : nullptr;
}

// Throws the entity backwards, 5 to 10 metres against its heading (the distance from the
// simulation's random stream), unless it is gone, dead, unconscious or already thrown. Runs
// between two steps.
void KnockBackEntity(uint32_t entityId)
{
    constexpr uint32_t kKnockBackStream = 0x454B4E42;
    ModWorld* world = TheWorld();
    // The id was taken when the script called, and the entity may have been removed before this
    // task runs. Looking it up again avoids holding a pointer across that gap.
    Entity* entity = world != nullptr ? world->GetEntityFromID(entityId) : nullptr;
    EntityController* controller = entity != nullptr ? entity->GetController() : nullptr;
    if (controller == nullptr || !entity->HasEntityFlag(Entity::EF_Spawned) ||
        !entity->HasEntityFlag(Entity::EF_Alive) || IsEntityUnconscious(entity))
    {
        return;
    }
    const BaseState* current = controller->GetStateProcessor().GetCurrentState();
    auto* knockback = ExtensionCast<StateKnockback*>(controller->QIState(ESID_Knockback));
    // A null state means that the entity cannot be knocked back. The test of the current state
    // stops a second call from restarting a throw that is still in progress.
    if (knockback == nullptr || (current != nullptr && current->GetStateID() == ESID_Knockback))
    {
        return;
    }
    // The heading is normalised first, so the distance below is the true length of the throw
    // whatever the heading's own length. An entity at x = 100 facing along +x that draws 7 is
    // aimed at x = 93.
    const Math::Vector3f direction = Math::Normalized(entity->GetHeading()) * -1.0f;
    // The draw comes after the refusals above, so an entity that cannot be thrown takes no number
    // from the simulation's stream.
    const float distance = world->GetRandRange(5.0f, 10.0f, FourLetterID(kKnockBackStream));
    StateKnockback::Flags flags;
    flags.findPassableLanding = true;
    flags.overridingPassType = -1;
    StateKnockback::StartKnockbackToPosition(entity->GetPosition() + direction * distance,
                                             knockback, 0, 0.0f, 1.0f, 0, 0.0f, flags);
}

// The passable cell nearest to `cell` (by rings of growing distance, at most `limit` cells
// looked at) on the precise map's layer; false for none.
bool NearestPassableCell(const PreciseMap& map, size_t layer, PathCell& cell, int32_t limit)
{
    // Counts the cells tested, not the rings, and is checked in the inner loops as well, so the
    // search can stop part-way round a ring.
    int32_t looked = 0;
    // Ring 0 is the cell itself, ring 1 its 8 neighbours, and ring n holds 8n cells. With a limit
    // of 8192 on a large map, rings 0 to 44 fit in whole (89 x 89 = 7921 cells) and the search
    // gives up inside ring 45.
    for (int32_t ring = 0; looked < limit && ring <= std::max(map.GetWidth(), map.GetHeight());
         ++ring)
    {
        for (int32_t dy = -ring; dy <= ring && looked < limit; ++dy)
        {
            for (int32_t dx = -ring; dx <= ring && looked < limit; ++dx)
            {
                // The two inner loops cover the full square, and this test keeps just its border,
                // since the inside was tested by the smaller rings. Skipped cells do not count
                // against the limit.
                if (std::max(std::abs(dx), std::abs(dy)) != ring)
                {
                    continue;
                }
                ++looked;
                // A non-zero value means passable. Coordinates beyond the map's edge are asked for
                // too: from cell (1, 1), ring 2 begins at (-1, -1). The search counts on getting 0
                // there.
                if (map.GetCell(layer, cell.x + dx, cell.y + dy) != 0)
                {
                    // Within a ring the lowest row wins, then the lowest column, so the answer is
                    // repeatable. `cell` changes on success alone; after a false return it still
                    // holds the caller's value.
                    cell = {cell.x + dx, cell.y + dy};
                    return true;
                }
            }
        }
    }
    return false;
}

// Times a precise and a high-level search across the precise map, from near its first corner
// to near the opposite one, and the major sector around cell (x, y). Runs between two steps:
// the searches use the pathfinder's work areas.
void TimePathSearches(int32_t x, int32_t y)
{
    constexpr int32_t kNearestLimit = 8192;
    ModWorld* world = TheWorld();
    Pathfinder* pathfinder = world != nullptr ? world->GetPathfinder() : nullptr;
    PathPrecise* precise = pathfinder != nullptr ? pathfinder->GetPathPrecise() : nullptr;
    // The precise search is required for this test, while the high-level search and the sector map
    // further down are optional and are left out when absent.
    if (precise == nullptr)
    {
        return;
    }
    const PreciseMap& map = pathfinder->GetPreciseMap();
    PathCell start{1, 1};
    // Both ends begin one cell inside the border: on a 512 x 512 map the goal is first tried at
    // (510, 510). NearestPassableCell then moves each of them to open ground.
    PathCell goal{map.GetWidth() - 2, map.GetHeight() - 2};
    if (!NearestPassableCell(map, 0, start, kNearestLimit) ||
        !NearestPassableCell(map, 0, goal, kNearestLimit))
    {
        return;
    }
    const auto centre = [&](const PathCell& cell)
    {
        // Turns a cell into the world position of its middle. The map is centred on the world
        // origin and a cell is one unit wide, so with a half width of 128, column 1 lies at 1 +
        // 0.5 - 128 = -126.5.
        return Math::Vector2f{static_cast<float>(cell.x) + 0.5f - map.GetHalfWidth(),
                              static_cast<float>(cell.y) + 0.5f - map.GetHalfHeight()};
    };
    const Math::Vector2f from = centre(start);
    const Math::Vector2f to = centre(goal);
    PathRequest request;
    request.footprint.centre = from;
    request.footprint.extents[0] = 0.5f;
    request.footprint.extents[1] = 0.5f;
    request.params.layer = 0;
    Target target;
    // The map's second axis is the world's z, so to.y goes into the third component and the height
    // stays 0.
    target.SetPosition(Math::Vector3f{to.x, 0.0f, to.y});
    SimPath path;
    PathSearchResult result;
    // Each measurement has a PerfBlock of its own, started directly before the search and stopped
    // directly after it, so that setting up the request is not part of the time. The route found
    // is dropped.
    PerfBlock preciseTime("");
    preciseTime.Start();
    precise->FindPathToTarget(request, path, result, start, goal, target, 0.0f, false, 4096, 0,
                              from, Math::Vector2f{1.0f, 0.0f});
    preciseTime.Stop();
    dbTracef("Test precise path time: %f seconds.", preciseTime.GetSeconds());
    if (PathHigh* high = pathfinder->GetPathHigh())
    {
        PathHigh::Request highRequest;
        highRequest.start = start;
        highRequest.goal = goal;
        highRequest.budget = 8192;
        std::vector<uint16_t> route;
        PathHigh::Result highResult;
        PerfBlock highTime("");
        highTime.Start();
        high->FindPath(highRequest, route, highResult, nullptr);
        highTime.Stop();
        dbTracef("Test high path time: %f seconds.", highTime.GetSeconds());
    }
    // This is the one measurement that uses the caller's x and y: they choose the sector to expand
    // from. The pass type and layer are not taken from the debug pass type.
    if (pathfinder->HasSectorMap())
    {
        std::vector<uint16_t> parents;
        PerfBlock majorTime("");
        majorTime.Start();
        CalcMajorSector(pathfinder->GetSectors(), 0, 1, pathfinder->GetSectorMap().GetCell(x, y),
                        parents);
        majorTime.Stop();
        // Printed in milliseconds, unlike the two searches above: a measured 0.0025 seconds
        // appears as 2.5.
        dbTracef("Calc Major Sector time: %f milliseconds.", majorTime.GetSeconds() * 1000.0);
    }
}

// Times the computer player's searches: its debug route between two corners of the world, the
// recalculation of the sectors its base reaches, and whether a path is possible at the point 5
// units inside the world's lower corner; then one more query over three fixed waypoints,
// untraced. Runs between two steps, while no host thinks.
void TimeAIPathSearches(int32_t playerId)
{
    // The player is found by id at run time. An id without a computer player is reported in the
    // trace and nothing is timed.
    AIPlayer* host = AIPlayer::FindAIPlayer(playerId);
    AIPathPlanner* planner = host != nullptr ? host->GetPathPlanner() : nullptr;
    const ModWorld* world = TheWorld();
    if (planner == nullptr || world == nullptr)
    {
        dbTracef("LUA -- AI_TestPathfinding: player %d has no computer player", playerId);
        return;
    }
    AIPathResult result = AIPR_Failed;
    AIWaypointPath waypoints;
    PerfBlock pathTime("");
    pathTime.Start();
    planner->TestCornerToCornerPath(result, waypoints);
    pathTime.Stop();
    dbTracef("Test AI Path time: %f seconds.", pathTime.GetSeconds());
    if (AISectorPath* search = planner->GetSectorPath())
    {
        PerfBlock recalcTime("");
        recalcTime.Start();
        // The base's sectors are worked out again before the connection query below, and each step
        // is timed separately, so the cost of the first does not hide in the second.
        search->RecalculateBase();
        recalcTime.Stop();
        dbTracef("Test AI Major Sector Recalc time: %f seconds.", recalcTime.GetSeconds());
        // The playable area is centred on the origin, so its lower corner is minus half of each
        // side. On a 512 x 512 area this gives (-251, 0, -251).
        const Math::Vector3f corner{5.0f - world->GetPlayableWidth() * 0.5f, 0.0f,
                                    5.0f - world->GetPlayableLength() * 0.5f};
        PerfBlock possibleTime("");
        possibleTime.Start();
        // The same point is passed as both ends. The answer is an enumeration value and is traced
        // as its number.
        const AISectorPath::Connection possible = search->GetConnection(corner, corner);
        possibleTime.Stop();
        dbTracef("Test AI IsPathPossible result: %d  Time: %f seconds.", static_cast<int>(possible),
                 possibleTime.GetSeconds());
    }
    // The route is a temporary of this function and is moved into the query, so it must not be
    // read afterwards.
    AIWaypointPath route{{50.0f, 50.0f}, {100.0f, 100.0f}, {75.0f, 75.0f}};
    PerfBlock queryTime("");
    queryTime.Start();
    AIPathPlanner::GetWaypointPathLength(0, std::move(route));
    queryTime.Stop();
}
}  // namespace

LuaDebugSimLib::LuaDebugSimLib()
{
    // Bindings hold the addresses of the elements of this vector. It is filled here, before a
    // state can be registered, and adding a switch after BindSwitches could move the elements and
    // leave Lua with dead pointers.
    m_switches.reserve(kSwitchNames.size());
    for (const char* name : kSwitchNames)
    {
        // The string_view makes this a comparison of characters. Comparing the two pointers would
        // depend on whether the compiler merges equal literals.
        m_switches.push_back({name, std::string_view(name) == kStartsOn});
    }
    LuaLibMan::AddLibrary(kName, this);
}

LuaDebugSimLib::~LuaDebugSimLib()
{
    // The name and pointer must match those given to AddLibrary in the constructor. The entry goes
    // first, so the manager no longer knows the object when its lists are emptied.
    LuaLibMan::RemLibrary(kName, this);
    m_shownCells.clear();
    m_shownSectors.clear();
}

LuaDebugSimLib& LuaDebugSimLib::Instance()
{
    // The first call builds the object, which also adds it to LuaLibMan. As a static it lives
    // until the program ends, which is what lets queued tasks capture `this`.
    static LuaDebugSimLib library;
    return library;
}

bool LuaDebugSimLib::Register(Velloc& state)
{
    return RegisterWith(state, LuaGame::IsDeveloper());
}

bool LuaDebugSimLib::IsSwitchOn(const std::string& name) const
{
    // A linear search by name. An unknown name counts as off and not as an error, so a misspelt
    // name in a caller shows itself merely as a switch that never works.
    const auto found = std::find_if(m_switches.begin(), m_switches.end(),
                                    [&](const DebugSwitch& s) { return name == s.name; });
    return found != m_switches.end() && found->on;
}

void LuaDebugSimLib::BindSwitches(Velloc& state)
{
    // The loop variable has to be a reference: its address goes into the binding, and the address
    // of a copy would be dead after each pass.
    for (DebugSwitch& debugSwitch : m_switches)
    {
        StoreLuaBindingObj(
            state, LuaBinding::Bind(state, debugSwitch.name, &debugSwitch, &DebugSwitch::Flip));
    }
}

bool LuaDebugSimLib::RegisterWith(Velloc& state, bool developer)
{
    // The two resets stand before the developer test, so they happen for each state that is
    // registered. The switches, the pass type and the shown cells are not reset and carry over
    // from one match to the next.
    m_allWeaponAttackGround = false;       // as the match's own switch starts
    m_debugAIPlayerId = kNoDebugAIPlayer;  // a new match has no computer player under study
    if (!developer)
    {
        // Success without bindings: a player who is no developer gets a working Lua state in which
        // these names do not exist.
        return true;
    }
    BindSwitches(state);
    // Ties a Lua name to a method of this very object. The `auto` parameter lets methods with
    // different arguments and results share the one helper.
    const auto bind = [&](const char* name, auto method)
    { StoreLuaBindingObj(state, LuaBinding::Bind(state, name, this, method)); };
    bind("Weapon_AllWeaponAttackGround", &LuaDebugSimLib::AllWeaponAttackGround);
    bind("CoverSpot_Render", &LuaDebugSimLib::CoverSpotRender);
    bind("Terrain_DrawCoverMap", &LuaDebugSimLib::DrawCoverMap);
    bind("Path_DrawSectorConnectivity", &LuaDebugSimLib::DrawSectorConnectivity);
    bind("Path_DrawPreciseMap", &LuaDebugSimLib::DrawPreciseMap);
    bind("Terrain_DrawGrid", &LuaDebugSimLib::DrawGrid);
    bind("Terrain_DrawGridLines", &LuaDebugSimLib::DrawGridLines);
    bind("FOW_DrawAccurate", &LuaDebugSimLib::DrawFogOfWar);
    bind("Path_DrawImpass", &LuaDebugSimLib::DrawImpass);
    bind("Path_DrawImpassSolid", &LuaDebugSimLib::DrawImpassSolid);
    bind("Path_DumpImpassImage", &LuaDebugSimLib::DumpImpassImage);
    bind("Path_DrawCanBuild", &LuaDebugSimLib::DrawCanBuild);
    bind("Path_DrawCanShoot", &LuaDebugSimLib::DrawCanShoot);
    bind("Path_SetDebugPassType", &LuaDebugSimLib::SetDebugPassType);
    bind("Path_IncDebugPassType", &LuaDebugSimLib::IncDebugPassType);
    bind("Path_DrawSectorNumbers", &LuaDebugSimLib::SetDrawSectorNumbers);
    bind("Path_DrawConnectivity", &LuaDebugSimLib::SetDrawConnectivity);
    bind("Path_CalcSectorStats", &LuaDebugSimLib::CalcSectorStats);
    bind("Path_ShowCell", &LuaDebugSimLib::ShowCell);
    bind("Path_ShowPreciseCell", &LuaDebugSimLib::ShowPreciseCell);
    bind("Path_ClearCells", &LuaDebugSimLib::ClearCells);
    bind("Path_ClearSectors", &LuaDebugSimLib::ClearSectors);
    bind("Path_ShowSector", &LuaDebugSimLib::ShowSector);
    bind("Path_Armageddon", &LuaDebugSimLib::Armageddon);
    bind("Path_SetPaintedImpassRenderOnTop", &LuaDebugSimLib::SetPaintedImpassOnTop);
    bind("UI_DebugUI", &LuaDebugSimLib::SetDebugUI);
    bind("Speech_EnableDrawCodes", &LuaDebugSimLib::SetSpeechDrawCodes);
    bind("Speech_DrawCodesEnabled", &LuaDebugSimLib::GetSpeechDrawCodes);
    bind("AI_SetThreatMap", &LuaDebugSimLib::SetThreatMap);
    bind("AI_GetThreatMap", &LuaDebugSimLib::GetThreatMap);
    bind("AI_SetRenderClumps", &LuaDebugSimLib::SetRenderClumps);
    bind("AI_GetRenderClumps", &LuaDebugSimLib::GetRenderClumps);
    bind("AI_SetRenderThreatHistory", &LuaDebugSimLib::SetRenderThreatHistory);
    bind("AI_GetRenderThreatHistory", &LuaDebugSimLib::GetRenderThreatHistory);
    bind("CoverSpot_SetRadius", &LuaDebugSimLib::SetCoverSpotRadius);
    bind("Sim_EntityFind", &LuaDebugSimLib::SetDebugEntity);
    bind("UI_TestPings", &LuaDebugSimLib::TestPings);
    bind("UI_GetScale", &LuaDebugSimLib::GetUIScale);
    bind("UI_SetScale", &LuaDebugSimLib::SetUIScale);
    bind("UI_GetMiniMapRotates", &LuaDebugSimLib::GetMiniMapRotates);
    bind("UI_SetMiniMapRotates", &LuaDebugSimLib::SetMiniMapRotates);
    bind("UI_DebugCoverPreview", &LuaDebugSimLib::DebugCoverPreview);
    bind("AI_SetDebugPlayer", &LuaDebugSimLib::SetDebugAIPlayer);
    bind("AI_TestPathfinding", &LuaDebugSimLib::TestAIPathfinding);
    bind("Sim_DoTestPlanOnTarget", &LuaDebugSimLib::TestPlanOnTarget);
    bind("Sim_TestCanShootMap", &LuaDebugSimLib::TestCanShootMap);
    bind("Sim_LogEntities", &LuaDebugSimLib::LogEntities);
    bind("Sim_TestPathfinding", &LuaDebugSimLib::TestPathfinding);
    bind("Sim_KillAllEntitiesOnScreen", &LuaDebugSimLib::KillAllEntitiesOnScreen);
    bind("Sim_KnockBackMouseOverEntity", &LuaDebugSimLib::KnockBackMouseOverEntity);
    // The two debugger functions stay bound to an empty method, so scripts that call them go on
    // running instead of failing on an unknown name.
    bind("Dbg_DoBreak", &LuaDebugSimLib::DoNothing);
    bind("Dbg_DoAlert", &LuaDebugSimLib::DoNothing);
    return true;
}

// Switches with an effect beside their own value

void LuaDebugSimLib::AllWeaponAttackGround()
{
    m_allWeaponAttackGround = !m_allWeaponAttackGround;
    GameLuaSession* session = LuaGame::GetSession();
    uint32_t player = 0;
    // The first slot of the match set-up that plays on this machine sends it.
    for (size_t slot = 0; slot < GameInfo::kMaxPlayers && player == 0; ++slot)
    {
        // A slot that cannot give orders from this machine yields 0, and the loop ends at the
        // first other answer. After the last slot a 0 therefore means that nobody here can send
        // the command.
        player = LLGameObj_Game::OrderingPlayer(static_cast<int32_t>(slot));
    }
    if (session == nullptr || player == 0)
    {
        dbTracef("LUA -- Weapon_AllWeaponAttackGround: no match with a player on this machine");
        return;
    }
    // The value is copied for the task. Two quick calls send on and then off, where a task reading
    // the member later could send the newest value twice.
    const bool on = m_allWeaponAttackGround;
    RunBetweenSteps("Weapon_AllWeaponAttackGround",
                    [player, on] { SendAttackGroundCheat(player, on); });
}

void LuaDebugSimLib::CoverSpotRender()
{
    m_coverSpotRender = !m_coverSpotRender;
    // Cleared on both flips, so marks drawn under this name do not stay behind once the display is
    // turned off.
    DebugRender::Clear(kCoverSpotFrame);
}

// Overlays

void LuaDebugSimLib::DrawPreciseMap(bool on)
{
    // The lambda reads the pass type and the sparse switch when it runs, so a change made after
    // the call but before the task still counts.
    RunBetweenSteps("Path_DrawPreciseMap",
                    [this, on]
                    {
                        const Pathfinder* pathfinder = ThePathfinder();
                        // Passing false paints nothing and also leaves an overlay that is already
                        // visible as it is.
                        if (!on || pathfinder == nullptr)
                        {
                            return;
                        }
                        DebugGridPainters::PreciseMapOptions options;
                        options.passType = m_debugPassType;
                        if (IsSwitchOn("Path_SparseOnly"))
                        {
                            // The coarse grid is handed over just while Path_SparseOnly is on;
                            // otherwise the option keeps its default.
                            options.coarse = pathfinder->GetSparseGrid();
                        }
                        DebugGridPainters::PaintPreciseMap(pathfinder->GetPreciseMap(), options);
                    });
}

void LuaDebugSimLib::DrawSectorConnectivity(bool on)
{
    RunBetweenSteps("Path_DrawSectorConnectivity",
                    [this, on]
                    {
                        const Pathfinder* pathfinder = ThePathfinder();
                        // Sectors exist once the sector map has been made, so HasSectorMap is
                        // asked before GetSectorMap is used. The list filled by Path_ShowSector
                        // goes along to the painter.
                        if (on && pathfinder != nullptr && pathfinder->HasSectorMap())
                        {
                            DebugGridPainters::PaintSectorConnectivity(
                                pathfinder->GetSectorMap(), m_debugPassType, m_shownSectors);
                        }
                    });
}

void LuaDebugSimLib::DrawCoverMap(bool on)
{
    RunBetweenSteps("Terrain_DrawCoverMap",
                    [on]
                    {
                        if (const ModWorld* world = TheWorld(); on && world != nullptr)
                        {
                            DebugGridPainters::PaintCoverMap(world->GetTerrainCoverMap());
                        }
                    });
}

void LuaDebugSimLib::DrawGrid(int size)
{
    // Painted at once and not queued: the painter gets a size and no data of the simulation.
    DebugGridPainters::PaintGrid(size);
}

void LuaDebugSimLib::DrawGridLines(int size)
{
    DebugGridPainters::PaintGridLines(size);
}

void LuaDebugSimLib::DrawFogOfWar()
{
    RunBetweenSteps("FOW_DrawAccurate",
                    []
                    {
                        // The world can exist without a fog grid, so both are tested before the
                        // grid is dereferenced.
                        if (const ModWorld* world = TheWorld();
                            world != nullptr && world->GetFogGrid() != nullptr)
                        {
                            DebugGridPainters::PaintFogOfWar(*world->GetFogGrid(), 0);
                        }
                    });
}

void LuaDebugSimLib::DrawImpass(bool second)
{
    RunBetweenSteps("Path_DrawImpass",
                    [this, second]
                    {
                        const pathmap::IsPassable* test = PassTest(m_debugPassType, second);
                        const Pathfinder* pathfinder = ThePathfinder();
                        // This one test covers the pathfinder too, because PassTest returns null
                        // without it.
                        if (test != nullptr)
                        {
                            PaintPassability(
                                pathfinder->GetSetup().width, pathfinder->GetSetup().height, false,
                                [&](int32_t x, int32_t y) { return test->Passable(x, y); });
                        }
                    });
}

void LuaDebugSimLib::DrawImpassSolid(bool second)
{
    RunBetweenSteps("Path_DrawImpassSolid",
                    [this, second]
                    {
                        // Same source as DrawImpass; the `true` further down selects the two
                        // opaque colours in place of the translucent checkerboard.
                        const pathmap::IsPassable* test = PassTest(m_debugPassType, second);
                        const Pathfinder* pathfinder = ThePathfinder();
                        if (test != nullptr)
                        {
                            PaintPassability(
                                pathfinder->GetSetup().width, pathfinder->GetSetup().height, true,
                                [&](int32_t x, int32_t y) { return test->Passable(x, y); });
                        }
                    });
}

void LuaDebugSimLib::DrawCanBuild()
{
    RunBetweenSteps("Path_DrawCanBuild",
                    []
                    {
                        // The map is skipped until it has been built. Its own grid gives the size
                        // here, not the pathfinder's set-up, so the coordinates passed to
                        // IsBuildable stay within that grid.
                        if (const ModWorld* world = TheWorld();
                            world != nullptr && world->GetCanBuildMap().IsBuilt())
                        {
                            const CanBuildMap& map = world->GetCanBuildMap();
                            PaintPassability(static_cast<int32_t>(map.GetGrid().GetWidth()),
                                             static_cast<int32_t>(map.GetGrid().GetHeight()), false,
                                             [&](int32_t x, int32_t y)
                                             { return map.IsBuildable(x, y); });
                        }
                    });
}

void LuaDebugSimLib::DrawCanShoot()
{
    RunBetweenSteps("Path_DrawCanShoot",
                    []
                    {
                        if (const ModWorld* world = TheWorld();
                            world != nullptr && world->GetCanShootMap().IsBuilt())
                        {
                            // Drawn like the can-build map, with cells that can be shot across in
                            // the place of passable ones.
                            const CanShootMap& map = world->GetCanShootMap();
                            PaintPassability(static_cast<int32_t>(map.GetGrid().GetWidth()),
                                             static_cast<int32_t>(map.GetGrid().GetHeight()), false,
                                             [&](int32_t x, int32_t y)
                                             { return map.CanShoot(x, y); });
                        }
                    });
}

void LuaDebugSimLib::DumpImpassImage(const char* file, bool second)
{
    if (file == nullptr || *file == '\0')
    {
        return;
    }
    // The name is checked before the work is queued, so that the error can still reach the script
    // that made the call.
    const std::string path = LogFolderFile(file, "png");
    if (path.empty())
    {
        ThrowLuaBindingException(
            "Path_DumpImpassImage: '%s' is not a file name (the picture goes to the log folder)",
            file);
    }
    // Copied now, so the picture shows the pass type that was current at the call even if the
    // script changes it before the task runs. The painted overlays read the member later instead.
    const uint32_t passType = m_debugPassType;
    RunBetweenSteps("Path_DumpImpassImage",
                    [path, passType, second]
                    {
                        const pathmap::IsPassable* test = PassTest(passType, second);
                        const Pathfinder* pathfinder = ThePathfinder();
                        if (test == nullptr || pathfinder == nullptr)
                        {
                            return;
                        }
                        const PathfinderSetup& setup = pathfinder->GetSetup();
                        // The cast makes the product a size_t before it is formed, so a big map
                        // does not overflow a 32-bit int. Pixels start at 0, which is fully clear.
                        std::vector<uint32_t> pixels(
                            static_cast<size_t>(setup.width) * setup.height, 0u);
                        for (int32_t y = 0; y < setup.height; ++y)
                        {
                            for (int32_t x = 0; x < setup.width; ++x)
                            {
                                // Rows follow each other without padding: at a width of 256, cell
                                // (3, 2) is pixel 515. Blocked cells get alpha 0x80 and full red,
                                // the values of the first checkerboard colour, and passable ones
                                // stay clear.
                                pixels[static_cast<size_t>(y) * setup.width + x] =
                                    test->Passable(x, y) ? 0u : 0x80FF0000u;
                            }
                        }
                        // The script has long returned by now, so a failed write can be reported
                        // in the trace but not as a Lua error.
                        if (!pm::WritePNG(path, pixels.data(), setup.width, setup.height))
                        {
                            dbTracef("LUA -- Path_DumpImpassImage: %s not written", path.c_str());
                        }
                    });
}

bool LuaDebugSimLib::WriteDebugGridPNG(const std::string& diskPath)
{
    const std::vector<uint32_t> pixels = DebugGridPainters::DebugGridPixels();
    // An empty pixel list means there is no grid to save, and the result is false without touching
    // the disk. The overlay's own width and height must describe the same grid as the pixels.
    return !pixels.empty() &&
           pm::WritePNG(diskPath, pixels.data(), TerrainDebugDraw::GetDebugOverlayWidth(),
                        TerrainDebugDraw::GetDebugOverlayHeight());
}

// Pass type, cells and sectors

void LuaDebugSimLib::SetDebugPassType(unsigned type)
{
    // A type outside the table is ignored and the old one stays. Without a match the count is 0,
    // so no value is accepted.
    if (type < PassTypeCount())
    {
        m_debugPassType = type;
    }
}

void LuaDebugSimLib::IncDebugPassType()
{
    const size_t count = PassTypeCount();
    if (count == 0)
    {
        return;
    }
    // Wraps to the first type after the last: with 5 types, 4 is followed by 0. The remainder also
    // brings back a type left over from a match with more types, so 9 becomes 10 % 5 = 0.
    m_debugPassType = static_cast<uint32_t>((m_debugPassType + 1) % count);
    // Nothing is repainted here; the new type takes effect when one of the overlay functions is
    // called again.
    dbTracef("Will show debug data for PassType \"%s\" on next grid draw.",
             PassTypeName(m_debugPassType).c_str());
}

void LuaDebugSimLib::CalcSectorStats()
{
    RunBetweenSteps(
        "Path_CalcSectorStats",
        []
        {
            const Pathfinder* pathfinder = ThePathfinder();
            if (pathfinder == nullptr || !pathfinder->HasSectorMap())
            {
                return;
            }
            constexpr size_t kBuckets = 16;  // 0 to 14 neighbours, then 15 or more
            const PathSectorMap& map = pathfinder->GetSectorMap();
            const size_t passTypes = PassTypeCount();
            // The arrays are value-initialised by the vector, so the buckets start at 0 without a
            // loop.
            std::vector<std::array<int32_t, kBuckets>> histograms(passTypes);
            std::vector<int64_t> sums(passTypes, 0);
            int32_t active = 0;
            const auto& records = map.GetRecords();
            // Slots below kFirstId are left out of the count and the histograms. The "Total Sector
            // Count" line further down prints the size of the whole record table, empty and
            // inactive slots included.
            for (size_t id = PathSectorMap::kFirstId; id < records.size(); ++id)
            {
                const PathSector* sector = records[id].get();
                if (sector == nullptr || !sector->active)
                {
                    continue;
                }
                ++active;
                // Bounded by the sector's own lists as well, since a sector may hold fewer of them
                // than there are pass types.
                for (size_t type = 0; type < passTypes && type < sector->lists.size(); ++type)
                {
                    const size_t links = sector->lists[type].GetLinks().size();
                    // The last bucket collects the rest: 3 links go to bucket 3, and 20 links go
                    // to bucket 15. The sum beside it takes the true number, so the averages are
                    // not capped.
                    ++histograms[type][std::min(links, kBuckets - 1)];
                    sums[type] += static_cast<int64_t>(links);
                }
            }
            // Gives 0 for an empty count, so a map without active sectors or pass types prints 0
            // instead of a division by zero.
            const auto share = [](double sum, double count)
            { return count > 0.0 ? sum / count : 0.0; };
            int64_t total = 0;
            for (const int64_t sum : sums)
            {
                total += sum;
            }
            std::string text;
            AppendLine(text, "SectorStats");
            AppendLine(text, "");
            AppendLine(text, "Active Sector Count: %d", active);
            AppendLine(text, "Total Sector Count: %d", static_cast<int>(records.size()));
            // The average over sectors and pass types together: 60 links with 2 pass types and 10
            // active sectors give 60 / 20 = 3. The average inside each pass type's block divides
            // by the active sectors alone.
            AppendLine(text, "Sector Avg Size: %5.5f",
                       share(static_cast<double>(total), static_cast<double>(passTypes) * active));
            for (size_t type = 0; type < passTypes; ++type)
            {
                AppendLine(text, "");
                AppendLine(text, "PassType: %s\n{",
                           PassTypeName(static_cast<uint32_t>(type)).c_str());
                AppendLine(text, "");
                AppendLine(text, "Avg Sector Size: %5.5f",
                           share(static_cast<double>(sums[type]), static_cast<double>(active)));
                AppendLine(text, "");
                for (int bucket = 0; bucket + 1 < static_cast<int>(kBuckets); ++bucket)
                {
                    AppendLine(text, "Sectors with %2d adj: %5d", bucket, histograms[type][bucket]);
                }
                AppendLine(text, "Sectors with more than %2d adj: %5d",
                           static_cast<int>(kBuckets - 1), histograms[type][kBuckets - 1]);
                AppendLine(text, "}");
            }
            AppendLine(text, "");
            AppendLine(text, "MCP: END OF LINE");
            WriteLogFolderFile(kSectorStatsLog, "txt", text);
        });
}

void LuaDebugSimLib::ShowCell(int x, int y)
{
    // Cells are appended as given, without a range check, and a cell shown twice is stored twice.
    m_shownCells.emplace_back(x, y);
}

void LuaDebugSimLib::ShowPreciseCell(int x, int y)
{
    // Two precise cells lie along each side of a shown cell, so the halves are cut to whole
    // numbers: precise (7, 4) and (6, 5) both store cell (3, 2).
    m_shownCells.emplace_back(x / 2, y / 2);
}

// In-game UI

float LuaDebugSimLib::GetUIScale()
{
    const SFMovieManager* movies = SFMovieManager::Instance();
    // Without a movie manager the answer is the neutral scale 1, so a script can still calculate
    // with it.
    return movies != nullptr ? movies->GetUIScale() : 1.0f;
}

void LuaDebugSimLib::SetUIScale(float scale)
{
    // The test is written as a negation so that a NaN, which fails each comparison, is refused
    // too. Infinity would pass it and is caught by isfinite.
    if (!(scale > 0.0f) || !std::isfinite(scale))
    {
        ThrowLuaBindingException("UI_SetScale: the scale must be a number above 0");
    }
    if (SFMovieManager* movies = SFMovieManager::Instance())
    {
        movies->SetUIScale(scale);
        // The layout is redone after the new scale is stored, so that movies already open are laid
        // out with it.
        movies->RelayoutAll();
    }
}

namespace
{
MiniMapPanel* FindMinimap()
{
    SFMovieManager* movies = SFMovieManager::Instance();
    const int32_t id = GetPanelMovieID(MiniMapPanel::kPanelSlot);
    // The id must be above 0 before it is used for the search. The cast gives null if the movie
    // found is not a minimap, so callers have a single null test for the different ways it can be
    // absent.
    return movies != nullptr && id > 0
               ? dynamic_cast<MiniMapPanel*>(movies->FindMovieInLayer(id, 1))
               : nullptr;
}
}  // namespace

bool LuaDebugSimLib::GetMiniMapRotates()
{
    const MiniMapPanel* panel = FindMinimap();
    // True as well when no minimap exists, and for whatever mode is not kMarkerRotates.
    return panel == nullptr || panel->GetRotationMode() != MiniMapPanel::kMarkerRotates;
}

void LuaDebugSimLib::SetMiniMapRotates(bool rotates)
{
    // Without a minimap the wish is dropped and not remembered; a panel opened later does not
    // learn of it.
    if (MiniMapPanel* panel = FindMinimap())
    {
        panel->SetRotationMode(rotates ? MiniMapPanel::kMapRotates : MiniMapPanel::kMarkerRotates);
    }
}

void LuaDebugSimLib::DebugCoverPreview(bool on)
{
    const ModUI* ui = ModUI::Instance();
    // Takes effect on the preview that exists at the moment of the call. Without a UI or a preview
    // the call does nothing.
    if (MoveCoverPreview* preview = ui != nullptr ? ui->GetMoveCoverPreview() : nullptr)
    {
        preview->SetDebug(on);
    }
}

// The computer player

// The host registry is the simulation's: it is read between two steps only.
void LuaDebugSimLib::SetDebugAIPlayer(ModPlayer* player)
{
    if (player == nullptr)
    {
        return;
    }
    // The id is read while the pointer is known to be good; the task carries just the number, as
    // the player might be gone when it runs.
    const auto playerId = static_cast<int32_t>(player->GetID());
    RunBetweenSteps("AI_SetDebugPlayer",
                    [this, playerId] {
                        // Naming a player without a computer host clears the choice instead of
                        // keeping the former one, so AI_TestPathfinding then does nothing.
                        m_debugAIPlayerId = AIPlayer::FindAIPlayer(playerId) != nullptr
                                                ? playerId
                                                : kNoDebugAIPlayer;
                    });
}

void LuaDebugSimLib::TestAIPathfinding()
{
    RunBetweenSteps("AI_TestPathfinding",
                    [this]
                    {
                        // The member is read inside the task, on the same channel where
                        // SetDebugAIPlayer writes it.
                        if (const int32_t playerId = m_debugAIPlayerId;
                            playerId != kNoDebugAIPlayer)
                        {
                            TimeAIPathSearches(playerId);
                        }
                    });
}

// The match

bool LuaDebugSimLib::IsUnsynchronisedMatch()
{
    const GameInfo* info = LLGameObj_Game::GetInfo();
    // A missing match set-up counts as synchronised, so doubt leads to a refusal. Playback is
    // compared as a whole value, while the multiplayer types are a mask of which one matching bit
    // is enough.
    if (info == nullptr || info->IsRecording() || info->GetGameType() == GT_PLAYBACK ||
        (info->GetGameType() & GameInfo::kMultiplayerTypes) != 0)
    {
        return false;
    }
    // The slots are looked at as well as the game type: a single remote human, computer or
    // observer is enough to make the match synchronised. Local players and local computer
    // opponents do not matter.
    for (size_t i = 0; i < info->GetPlayerCount(); ++i)
    {
        const int32_t kind = info->GetPlayer(i).kind;
        if (kind == GameInfo::RemoteHuman || kind == GameInfo::RemoteComputer ||
            kind == GameInfo::RemoteObserver)
        {
            return false;
        }
    }
    return true;
}

void LuaDebugSimLib::Armageddon()
{
    RequireUnsynchronisedMatch("Path_Armageddon");
    RunBetweenSteps("Path_Armageddon",
                    []
                    {
                        ModWorld* world = TheWorld();
                        if (world == nullptr)
                        {
                            return;
                        }
                        // Sight is given to players still in the game; those already out, and
                        // players that are not a ModPlayer, are passed over.
                        for (size_t i = 0; i < world->GetPlayerCount(); ++i)
                        {
                            auto* player = dynamic_cast<ModPlayer*>(world->GetPlayerAt(i));
                            if (player != nullptr && !player->IsOutOfGame())
                            {
                                player->GetFOW().RevealAll();
                            }
                        }
                        // One target at the world origin is shared by the commands below, so the
                        // squads converge on the middle of the map.
                        Target origin;
                        origin.SetPosition(Math::Vector3f{0.0f, 0.0f, 0.0f});
                        for (const Squad* squad : world->GetSquadsInIdOrder())
                        {
                            const Player* owner = world->GetPlayerFromID(squad->GetOwnerID());
                            std::unique_ptr<WorldCommand> command =
                                WorldDoCommandSquad(SCMD_AttackMove, false, owner, *squad);
                            if (command != nullptr && SetCommandSingleTargetData(*command, origin))
                            {
                                // The command goes straight to the world instead of through the
                                // session's command interface as in SendAttackGroundCheat. It
                                // reaches no other machine and no recording, which is why the
                                // check at the top of this function is needed.
                                world->DoCommand(*command);
                            }
                        }
                    });
}

void LuaDebugSimLib::TestPlanOnTarget()
{
    RequireUnsynchronisedMatch("Sim_DoTestPlanOnTarget");
    RunBetweenSteps("Sim_DoTestPlanOnTarget",
                    []
                    {
                        ModWorld* world = TheWorld();
                        // The squad is that of the entity under debug, as picked through
                        // Sim_EntityFind. Without such an entity, or for one whose squad is not
                        // found, no command is issued.
                        const Entity* entity = SimDebug::GetDebugEntity();
                        const Squad* squad = world != nullptr && entity != nullptr
                                                 ? world->GetSquadFromID(entity->GetSquadID())
                                                 : nullptr;
                        const PropertyBagGroupManager* database =
                            PropertyBagGroupManager::Instance();
                        const PropertyBagGroup* plan =
                            database != nullptr ? database->GetGroup(kTestPlan) : nullptr;
                        if (squad == nullptr || plan == nullptr)
                        {
                            return;
                        }
                        // Nothing in this program marks a mouse-over point for the debug library:
                        // the plan aims at the world origin.
                        PlanData data;
                        data.target.SetPosition(Math::Vector3f{0.0f, 0.0f, 0.0f});
                        // The plan is named by its blueprint id, not by its path, so the test
                        // blueprint has to be in the database.
                        data.planIndex = static_cast<int32_t>(plan->GetID());
                        const Player* owner = world->GetPlayerFromID(squad->GetOwnerID());
                        std::unique_ptr<WorldCommand> command =
                            WorldDoCommandSquad(SCMD_Plan, false, owner, *squad);
                        // A command whose plan data cannot be packed is dropped and not sent
                        // without a plan.
                        if (command != nullptr && PackCustomData(*command, data))
                        {
                            world->DoCommand(*command);
                        }
                    });
}

void LuaDebugSimLib::TestCanShootMap()
{
    RequireUnsynchronisedMatch("Sim_TestCanShootMap");
    RunBetweenSteps("Sim_TestCanShootMap",
                    []
                    {
                        ModWorld* world = TheWorld();
                        // Until the can-shoot map has been built, nothing is deleted. Afterwards
                        // the loop below goes through the full list of entities.
                        if (world == nullptr || !world->GetCanShootMap().IsBuilt())
                        {
                            return;
                        }
                        // By id: deleting one entity may take others with it.
                        std::vector<uint32_t> ids;
                        for (const Entity* entity : world->GetEntitiesInIdOrder())
                        {
                            ids.push_back(entity->GetID());
                        }
                        for (const uint32_t id : ids)
                        {
                            world->DeleteEntity(id);
                        }
                    });
}

void LuaDebugSimLib::KnockBackMouseOverEntity()
{
    RequireUnsynchronisedMatch("Sim_KnockBackMouseOverEntity");
    const ModUI* ui = ModUI::Instance();
    const NewSelectionCL* selection = ui != nullptr ? ui->GetSelection() : nullptr;
    // The hovered entity belongs to the UI, so it is read during the call. Just the id crosses
    // over to the simulation task, and 0 means that the pointer is over nothing.
    const uint32_t id = selection != nullptr ? selection->GetHoveredEntityID() : 0;
    if (id != 0)
    {
        RunBetweenSteps("Sim_KnockBackMouseOverEntity", [id] { KnockBackEntity(id); });
    }
}

void LuaDebugSimLib::TestPathfinding(int x, int y)
{
    RunBetweenSteps("Sim_TestPathfinding", [x, y] { TimePathSearches(x, y); });
}

// Returns how many destroy commands were accepted, not how many entities have died, since the
// commands take effect later. The list may hold null entries.
int32_t LuaDebugSimLib::KillEntities(const std::vector<const Entity*>& entities,
                                     CommandIssueProxy& proxy)
{
    int32_t sent = 0;
    for (const Entity* entity : entities)
    {
        if (entity == nullptr || !entity->HasEntityFlag(Entity::EF_Spawned) ||
            !entity->HasEntityFlag(Entity::EF_Alive) || IsEntityUnconscious(entity))
        {
            continue;
        }
        // One command per entity, so a refusal, shown by a negative result, costs that one entity
        // and the loop goes on with the rest.
        if (proxy.IssueDestroyEntities({entity}) >= 0)
        {
            ++sent;
        }
    }
    return sent;
}

void LuaDebugSimLib::KillAllEntitiesOnScreen()
{
    ModUI* ui = ModUI::Instance();
    NewSelectionCL* selection = ui != nullptr ? ui->GetSelection() : nullptr;
    CommandIssueProxy* proxy = ui != nullptr ? ui->GetCommandProxy() : nullptr;
    // Runs during the call and is not queued: the selection and the command proxy belong to the
    // UI, and the kills go out as commands.
    const World* world = g_World;
    if (selection == nullptr || proxy == nullptr || world == nullptr)
    {
        return;
    }
    std::vector<const Entity*> entities;
    for (const Visual* visual : selection->GetOnScreenVisuals())
    {
        const UIEntity* uiEntity = GetUIEntityOfVisual(visual);
        if (uiEntity != nullptr)
        {
            // The lookup may give null for an entity that is already dead in the world. It is
            // added all the same, because KillEntities skips null entries.
            entities.push_back(GetLiveEntityById(uiEntity->GetID(), world));
        }
    }
    KillEntities(entities, *proxy);
}

void LuaDebugSimLib::LogEntities()
{
    RunBetweenSteps("Sim_LogEntities",
                    []
                    {
                        const ModWorld* world = TheWorld();
                        if (world == nullptr)
                        {
                            return;
                        }
                        std::string text;
                        for (const Entity* entity : world->GetEntitiesInIdOrder())
                        {
                            const PropertyBagGroup* blueprint = entity->GetBlueprint();
                            // One row per entity with the id, blueprint file and flags as eight
                            // hex digits, then the index of each enabled extension, such as
                            // "17,name,00000003,0,4". Rows differ in length and there is no
                            // heading row, which a reader of the file has to allow for.
                            text += db::Format(
                                "%u,%s,%08x", entity->GetID(),
                                blueprint != nullptr ? blueprint->GetFilename().c_str() : "",
                                entity->GetEntityFlags());
                            // An entity without a controller still gets its row, ending after the
                            // flags.
                            if (const ControllerBase* controller = entity->GetController())
                            {
                                for (int32_t index = 0; index < kLoggedExtensions; ++index)
                                {
                                    if (controller->IsExtensionExecuteEnabled(index))
                                    {
                                        text += "," + std::to_string(index);
                                    }
                                }
                            }
                            text += '\n';
                        }
                        // The text is gathered first and written in one go, so a failed write
                        // leaves a line in the trace and not a half-filled report.
                        WriteLogFolderFile(kEntitiesLog, "csv", text);
                    });
}
