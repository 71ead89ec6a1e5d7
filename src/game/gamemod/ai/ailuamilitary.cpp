/*
 * Exposes military points, target lists, squads and threat values to Lua as free functions that a
 * library object binds for a state. A call has its arguments converted by the ParmTraits, small
 * helpers then raise Lua errors for nil or unusable ones, and the work goes to the squad registry,
 * statistics, threat map or capture points reached through the AI player. Where one of these is
 * absent, point and target queries answer 0 or nil and target edits do nothing, while the squad
 * functions raise an error. Filling, sorting and suggesting targets are separate calls, and
 * nothing here enforces their order.
 */
#include "game/gamemod/ai/ailuamilitary.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "engine/corvane/vesk/veskmetatype.h"
#include "engine/velloc/lualibman.h"
#include "engine/velloc/lualibrary.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/ai/aicapturepoint.h"
#include "game/gamemod/ai/aicapturepointregistry.h"
#include "game/gamemod/ai/ailuautil.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/aiplayerstats.h"
#include "game/gamemod/ai/aisharedstatistics.h"
#include "game/gamemod/ai/aisquad.h"
#include "game/gamemod/ai/aisquadregistry.h"
#include "game/gamemod/ai/aistatsmilitarypoint.h"
#include "game/gamemod/ai/aithreatmap.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/scripting/gameparmtraits.h"
#include "game/gamemod/scripting/modparmtraits.h"
#include "game/gamemod/simulation/extensions/strategicpointext.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
// Arguments that may be nil (null then); the functions raise their own errors for them. A
// military point handle whose point has gone reads as null too.
struct OptionalPoint
{
    // Null covers both nil and a handle whose point has gone. A non-null point may still fail
    // IsValid, so ValidPoint tests for both.
    AIStatsMilitaryPoint* point = nullptr;
};
}  // namespace

// The specialization has to be declared before the first binding that uses OptionalPoint, and in a
// namespace that encloses LuaBinding. That is why the unnamed namespace is closed above and opened
// again below.
template <>
struct LuaBinding::ParmTraits<OptionalPoint>
{
    // Succeeds with a null point for nil and for a handle of the right type that no longer
    // resolves; a value of another kind fails and becomes an argument error. The cheap nil test
    // runs first, and the handle test is reached only when the normal Pop has refused the value.
    static bool Pop(OptionalPoint& out, lua_State* state, int index)
    {
        // The nil branch below never writes to out, so without this reset a reused object would
        // keep its earlier point.
        out.point = nullptr;
        return lua_isnil(state, index) ||
               ParmTraits<AIStatsMilitaryPoint*>::Pop(out.point, state, index) ||
               IsAIHandle(state, index, VESKTYPE_AISTATSMILITARYPOINT);
    }
    // A null point is nil.
    static void Push(const OptionalPoint& value, lua_State* state)
    {
        ParmTraits<NilOr<AIStatsMilitaryPoint>>::Push({value.point}, state);
    }
    // Shares the name of the plain pointer traits, so a point has one type name whether or not nil
    // is accepted.
    static const char* GetTypeName() { return ParmTraits<AIStatsMilitaryPoint*>::GetTypeName(); }
};

namespace
{
// Team number that stands for "no owner". IsMilitaryPointOwnedByTeam compares against it for
// unowned points and CapturerTeam returns it for ownerless squads, so both must keep using the
// same value.
constexpr uint32_t kNeutralTeam = 10000;

// The values come from the C++ enums, so scripts and engine code cannot drift apart. A new point
// kind or target list needs its own entry here before scripts can name it; MPT_COUNT follows
// kKinds by itself.
const AILuaConstant kConstants[] = {
    {"MPT_NONE", AIStatsMilitaryPoint::MPK_None},
    {"MPT_PowerPoint", AIStatsMilitaryPoint::MPK_PowerPoint},
    {"MPT_RequisitionPoint", AIStatsMilitaryPoint::MPK_RequisitionPoint},
    {"MPT_VictoryPoint", AIStatsMilitaryPoint::MPK_VictoryPoint},
    {"MPT_HQ", AIStatsMilitaryPoint::MPK_HQ},
    {"MPT_Spawner", AIStatsMilitaryPoint::MPK_Spawner},
    {"MPT_Defence", AIStatsMilitaryPoint::MPK_Defence},
    {"MPT_ImmobileDefence", AIStatsMilitaryPoint::MPK_ImmobileDefence},
    {"MPT_SupportStructure", AIStatsMilitaryPoint::MPK_SupportStructure},
    {"MPT_COUNT", static_cast<int>(AITargetChoice::kKinds)},
    {"MTARGET_Defend", AISquadRegistry::MTARGET_Defend},
    {"MTARGET_Attack", AISquadRegistry::MTARGET_Attack},
};

// The one place where a nil AI player turns into a Lua error; Registry, PointsOf, NeutralPointsOf
// and MapOf all pass through it, so code after them can rely on a real player.
AIPlayer& Host(const OptionalAIPlayer& ai)
{
    return RequireAIPlayer(ai);
}

// A valid point; `message` is the error otherwise.
AIStatsMilitaryPoint& ValidPoint(const OptionalPoint& point,
                                 const char* message = "AIMilitaryPoint not valid")
{
    // The null test must come first, as IsValid is called through the pointer. The throw leaves
    // the function, so the dereference below is reached only with a usable point.
    if (point.point == nullptr || !point.point->IsValid())
    {
        ThrowLuaBindingException("%s", message);
    }
    return *point.point;
}

// Checks the list number before it reaches the registry. The callers run this first, so it wins
// over other errors: AddTarget with a nil AI player, a kind past the range and a nil point reports
// the target type, not the player or the point.
uint32_t TargetKind(unsigned kind)
{
    if (kind >= AISquadRegistry::kTargetKinds)
    {
        ThrowLuaBindingException("MilitaryTargetType not valid");
    }
    return kind;
}

// Null before the host's Init and after its Shutdown.
AISquadRegistry* Registry(const OptionalAIPlayer& ai)
{
    return Host(ai).GetSquadRegistry();
}

// Null means that no points are known: either the host has no shared statistics or these hold no
// record for the player. A nil AI player is reported before a nil ModPlayer, because Host runs
// first.
const AIStatsManager<AIStatsMilitaryPoint>* PointsOf(const OptionalAIPlayer& ai,
                                                     const OptionalModPlayer& player)
{
    const AISharedStatistics* shared = Host(ai).GetSharedStatistics();
    if (player.player == nullptr)
    {
        ThrowLuaBindingException("ModPlayer not valid");
    }
    const AIPlayerStats* stats =
        shared != nullptr ? shared->FindPlayerStats(player.player->GetID()) : nullptr;
    return stats != nullptr ? &stats->GetMilitaryPoints() : nullptr;
}

// Points that belong to no player sit in a manager of their own in the shared statistics, so no
// player argument is needed.
const AIStatsManager<AIStatsMilitaryPoint>* NeutralPointsOf(const OptionalAIPlayer& ai)
{
    const AISharedStatistics* shared = Host(ai).GetSharedStatistics();
    return shared != nullptr ? &shared->GetNeutralPoints() : nullptr;
}

// Indices start at zero: with 3 points, 0 to 2 give a point and 3 gives null, which Push turns
// into nil. A missing manager acts like an empty one.
OptionalPoint PointAt(const AIStatsManager<AIStatsMilitaryPoint>* points, unsigned index)
{
    return {points != nullptr && index < points->GetCount() ? points->GetObjects()[index]
                                                            : nullptr};
}

unsigned GetTargetCount(OptionalAIPlayer ai, unsigned kind)
{
    const uint32_t list = TargetKind(kind);
    const AISquadRegistry* registry = Registry(ai);
    return registry != nullptr ? static_cast<unsigned>(registry->GetTargetCount(list)) : 0u;
}

// The index goes to the registry unchecked, which answers for the range; a null result reaches the
// script as nil.
OptionalPoint GetTargetAt(OptionalAIPlayer ai, unsigned kind, unsigned index)
{
    const uint32_t list = TargetKind(kind);
    const AISquadRegistry* registry = Registry(ai);
    return {registry != nullptr ? registry->GetTargetAt(list, index) : nullptr};
}

void ClearTargets(OptionalAIPlayer ai, unsigned kind)
{
    const uint32_t list = TargetKind(kind);
    if (AISquadRegistry* registry = Registry(ai))
    {
        registry->ClearTargets(list);
    }
}

// The point is checked before the registry is looked up, so a bad point raises an error even when
// there is no registry to add it to. Taking the priority as FiniteFloat keeps NaN and infinities
// out of the list that SortAndCapTargets later orders.
void AddTarget(OptionalAIPlayer ai, unsigned kind, OptionalPoint point, FiniteFloat priority)
{
    const uint32_t list = TargetKind(kind);
    AIStatsMilitaryPoint& target = ValidPoint(point);
    if (AISquadRegistry* registry = Registry(ai))
    {
        registry->AddTarget(list, &target, priority.value);
    }
}

void SortAndCapTargets(OptionalAIPlayer ai, unsigned kind)
{
    const uint32_t list = TargetKind(kind);
    if (AISquadRegistry* registry = Registry(ai))
    {
        registry->SortAndCapTargets(list);
    }
}

void SuggestSquadTargets(OptionalAIPlayer ai)
{
    if (AISquadRegistry* registry = Registry(ai))
    {
        registry->SuggestSquadTargets();
    }
}

// Upper bound for a loop over GetMilitaryPointAt with the same player. Both calls look the manager
// up afresh, so a count kept while the statistics change may no longer fit; an index past the end
// then gives nil, not an error.
unsigned GetMilitaryPointCount(OptionalAIPlayer ai, OptionalModPlayer player)
{
    const AIStatsManager<AIStatsMilitaryPoint>* points = PointsOf(ai, player);
    return points != nullptr ? static_cast<unsigned>(points->GetCount()) : 0u;
}

OptionalPoint GetMilitaryPointAt(OptionalAIPlayer ai, OptionalModPlayer player, unsigned index)
{
    return PointAt(PointsOf(ai, player), index);
}

unsigned GetNeutralMilitaryPointCount(OptionalAIPlayer ai)
{
    const AIStatsManager<AIStatsMilitaryPoint>* points = NeutralPointsOf(ai);
    return points != nullptr ? static_cast<unsigned>(points->GetCount()) : 0u;
}

OptionalPoint GetNeutralMilitaryPointAt(OptionalAIPlayer ai, unsigned index)
{
    return PointAt(NeutralPointsOf(ai), index);
}

// Deliberately avoids ValidPoint, which would raise. A script that keeps a point between calls can
// test it here before using a function that insists on a valid one.
bool IsMilitaryPointValid(OptionalPoint point)
{
    return point.point != nullptr && point.point->IsValid();
}

// Passes its own message, so the error names the Lua function that was called; the ownership test
// below does the same.
unsigned long GetMilitaryPointType(OptionalPoint point)
{
    return static_cast<unsigned long>(
        ValidPoint(point, "AIMilitaryPoint not valid in Military_GetMilitaryPointType").GetKind());
}

// Compares game teams, not player ids, so a point held by a team mate counts as owned by the team.
bool IsMilitaryPointOwnedByTeam(OptionalPoint point, int team)
{
    const AIStatsMilitaryPoint& valid =
        ValidPoint(point, "AIMilitaryPoint not valid in Military_IsMilitaryPointOwnedByTeam");
    const Entity* entity = valid.GetEntity();
    const ModWorld* world = ModWorld::Instance();
    // Without an owner or a world the only team that matches is the neutral one: asking for 10000
    // gives true, asking for 0 or 1 gives false. The cast is harmless for negative teams, since -1
    // becomes 4294967295 and does not match.
    if (entity->GetOwnerID() == Player::InvalidID || world == nullptr)
    {
        return static_cast<uint32_t>(team) == kNeutralTeam;
    }
    return world->GetAlliance().GetGameTeamID(entity->GetOwnerID()) == team;
}

// No AI player takes part: the value is set on the point object itself and stays until it is set
// again or cleared.
void SetMilitaryPointImportance(OptionalPoint point, FiniteFloat importance)
{
    ValidPoint(point).SetImportance(importance.value);
}

void ClearMilitaryPointImportance(OptionalPoint point)
{
    ValidPoint(point).ClearImportance();
}

Math::Vector3f GetMilitaryPointPosition(OptionalPoint point)
{
    return ValidPoint(point).GetPosition();
}

// Straight-line length over all three axes, so height differences count: a base at (0, 0, 0) and a
// point at (30, 0, 40) give 50.
float GetMilitaryPointDistanceToBase(OptionalAIPlayer ai, OptionalPoint point)
{
    AIPlayer& host = Host(ai);
    const AIStatsMilitaryPoint& valid = ValidPoint(point);
    AIPlayerStats* own = host.GetOwnStats();
    // Without statistics of its own the AI player has no known base, and the distance is taken
    // from a default-built vector. The result is then still a number, so a script cannot tell this
    // case from a real distance.
    const Math::Vector3f base = own != nullptr ? own->GetBasePosition() : Math::Vector3f{};
    return Math::Length(valid.GetPosition() - base);
}

Entity* GetMilitaryPointEntity(OptionalPoint point)
{
    // GetEntity hands out a const pointer while the bound return type is a mutable Entity*; the
    // cast only bridges the two types and changes nothing in the entity.
    return const_cast<Entity*>(ValidPoint(point).GetEntity());
}

// Blueprints stay loaded for the match, so their names outlive the call.
const char* GetMilitaryPointName(OptionalPoint point)
{
    // Tests for null alone, so a point that IsValid refuses can still be named. This helps when a
    // script prints what became of a point.
    if (point.point == nullptr)
    {
        ThrowLuaBindingException("AIMilitaryPoint not valid");
    }
    const Entity* entity = point.point->GetEntity();
    // The fallback is the text "NULL", not nil, so scripts can join the result to other strings
    // without a test.
    return entity != nullptr && entity->GetBlueprint() != nullptr
               ? entity->GetBlueprint()->GetFilename().c_str()
               : "NULL";
}

float GetMilitaryPointDiceRoll(OptionalAIPlayer ai, OptionalPoint point)
{
    const AIPlayer& host = Host(ai);
    // A point keeps separate rolls, picked by the AI player's registry index, so two computer
    // players may see different values for the same point.
    return ValidPoint(point).GetDiceRoll(host.GetRegistryIndex());
}

// Squads
AISquadRegistry& SquadsOf(const OptionalAIPlayer& ai)
{
    // Unlike the target functions, the squad functions treat a missing registry as an error, with
    // the message that fits a nil player. Callers therefore get a reference and need no null test.
    AISquadRegistry* registry = Registry(ai);
    if (registry == nullptr)
    {
        ThrowLuaBindingException("AIPlayer not valid");
    }
    return *registry;
}

// Counts the entries of the list, including those that are null or no longer valid, which makes it
// the right bound for GetAISquadAtIndex.
unsigned SquadTotalCount(OptionalAIPlayer ai)
{
    return static_cast<unsigned>(SquadsOf(ai).GetSquads().GetCount());
}

// Leaves out null entries and locked squads but does not ask IsValid. Of 4 entries with one null
// and one locked it gives 2, while SquadTotalCount gives 4; it is therefore no bound for an index.
unsigned SquadUnlockedCount(OptionalAIPlayer ai)
{
    const std::vector<AISquad*>& squads = SquadsOf(ai).GetSquads().GetObjects();
    return static_cast<unsigned>(std::count_if(squads.begin(), squads.end(),
                                               [](const AISquad* squad)
                                               { return squad != nullptr && !squad->IsLocked(); }));
}

// A squad that is no longer valid is nil.
NilOr<AISquad> GetAISquadAtIndex(OptionalAIPlayer ai, unsigned index)
{
    const std::vector<AISquad*>& squads = SquadsOf(ai).GetSquads().GetObjects();
    // An index past the list is an error in the script and raises, whereas a squad that has merely
    // died gives nil. A loop must therefore stop at the total count instead of waiting for nil.
    if (index >= squads.size())
    {
        ThrowLuaBindingException("Squad index not valid");
    }
    AISquad* squad = squads[index];
    return {squad != nullptr && squad->IsValid() ? squad : nullptr};
}

// Reaches locked squads as well: only null entries are skipped.
void SetSquadAggression(OptionalAIPlayer ai, FiniteFloat aggression)
{
    for (AISquad* squad : SquadsOf(ai).GetSquads().GetObjects())
    {
        if (squad != nullptr)
        {
            squad->SetAggression(aggression.value);
        }
    }
}

// The threat map at military points
const AIThreatMap* MapOf(const OptionalAIPlayer& ai)
{
    return Host(ai).GetThreatMap();
}

// Keeps NaN from reaching scripts, where each comparison with it would be false. Infinities pass
// through unchanged.
float Sane(float value)
{
    return std::isnan(value) ? 0.0f : value;
}

// Serves the single-point query and the maximum alike, so both values are on the same scale and a
// script can divide one by the other, once it has ruled out a maximum of 0.
float CombinedImportanceAt(const AIThreatMap& map, const AIStatsMilitaryPoint& point)
{
    return Sane(map.GetCombinedImportance(point.GetPosition()));
}

float CombinedThreatAt(const AIThreatMap& map, const AIStatsMilitaryPoint& point)
{
    return Sane(map.GetCombinedThreat(point.GetPosition()));
}

// Calls op(point) for the military points of every player of the statistics, in player
// order, then for the neutral ones.
template <typename Op>
void ForEachMilitaryPoint(const AIPlayer& host, Op&& op)
{
    // Null records and null points are skipped, but IsValid is not asked. The ranges can thus
    // include a point that ValidPoint would refuse in a single query.
    const AISharedStatistics* shared = host.GetSharedStatistics();
    if (shared == nullptr)
    {
        return;
    }
    const auto visit = [&](const AIStatsManager<AIStatsMilitaryPoint>& points)
    {
        for (const AIStatsMilitaryPoint* point : points.GetObjects())
        {
            if (point != nullptr)
            {
                op(*point);
            }
        }
    };
    for (const auto& record : shared->GetPlayerStats())
    {
        if (record != nullptr)
        {
            visit(record->GetMilitaryPoints());
        }
    }
    visit(shared->GetNeutralPoints());
}

// The smallest and largest of 0 and the values of every military point.
template <typename Value>
std::pair<float, float> RangeOverPoints(const OptionalAIPlayer& ai, Value&& value)
{
    // Both ends start at 0, so the minimum is never above 0 and the maximum never below it: values
    // 2, 5 and 7 give (0, 7), values -3 and -1 give (-3, 0). Without a threat map the result is
    // (0, 0).
    const AIThreatMap* map = MapOf(ai);
    std::pair<float, float> range{0.0f, 0.0f};
    if (map == nullptr)
    {
        return range;
    }
    // Walks all points again on each call and caches nothing, so a script that scores many points
    // should fetch the range once and keep it.
    ForEachMilitaryPoint(Host(ai),
                         [&](const AIStatsMilitaryPoint& point)
                         {
                             const float v = value(*map, point);
                             range.first = std::min(range.first, v);
                             range.second = std::max(range.second, v);
                         });
    return range;
}

float GetCombinedImportanceAtMilitaryPoint(OptionalAIPlayer ai, OptionalPoint point)
{
    const AIThreatMap* map = MapOf(ai);
    // Checked before the map is tested, so a bad point raises an error even when there is no map
    // to read.
    const AIStatsMilitaryPoint& valid = ValidPoint(point);
    return map != nullptr ? CombinedImportanceAt(*map, valid) : 0.0f;
}

float GetMaxCombinedImportanceAtMilitaryPoint(OptionalAIPlayer ai)
{
    return RangeOverPoints(ai, &CombinedImportanceAt).second;
}

// Without deaths the value is the one that the minimum and maximum functions range over. With
// deaths it comes from a different calculation, so it need not lie between those two.
float GetCombinedThreatAtMilitaryPoint(OptionalAIPlayer ai, OptionalPoint point, bool withDeaths)
{
    const AIThreatMap* map = MapOf(ai);
    const AIStatsMilitaryPoint& valid = ValidPoint(point);
    if (map == nullptr)
    {
        return 0.0f;
    }
    if (!withDeaths)
    {
        return CombinedThreatAt(*map, valid);
    }
    // The flag asks for the enemy rating with recent deaths included. The enemy goes first into
    // GetCombatOutcome and the allies second; swapping them would turn the meaning of the result
    // round.
    const AIClassRating enemy = map->GetEnemyRating(valid.GetPosition(), true);
    return Sane(GetCombatOutcome(enemy, map->GetRatingCell(valid.GetPosition()).ally));
}

float GetMinCombinedThreatAtMilitaryPoint(OptionalAIPlayer ai)
{
    return RangeOverPoints(ai, &CombinedThreatAt).first;
}

float GetMaxCombinedThreatAtMilitaryPoint(OptionalAIPlayer ai)
{
    return RangeOverPoints(ai, &CombinedThreatAt).second;
}

// Strategic points
// The point's entity when it is a strategic point the computer players consider (alive and
// spawned); null otherwise.
const Entity* LiveStrategicPoint(const AIStatsMilitaryPoint& point)
{
    // Common gate of the capture queries: a point such as a plain building fails here, and the
    // callers then answer 0, false or nil without an error.
    const Entity* entity = point.GetEntity();
    return AICapturePoint::IsConsideredPoint(entity) ? entity : nullptr;
}

// Null has three causes: the entity is no live strategic point, the host has no capture point
// registry, or that registry has no record for the entity. The registry is the host's own, so the
// result differs between AI players.
AICapturePoint* CapturePointOf(AIPlayer& host, const AIStatsMilitaryPoint& point)
{
    const Entity* entity = LiveStrategicPoint(point);
    const AICapturePointRegistry* registry = host.GetCapturePointRegistry();
    return entity != nullptr && registry != nullptr ? registry->FindByEntity(*entity) : nullptr;
}

// A 0 can mean a priority of zero or no capture point at all; GetCapturePointFromMilitaryPoint
// tells the two apart.
float GetMilitaryPointCapturePriority(OptionalAIPlayer ai, OptionalPoint point)
{
    const AICapturePoint* capture = CapturePointOf(Host(ai), ValidPoint(point));
    return capture != nullptr ? capture->GetPriority() : 0.0f;
}

// The game team of the owner of a capturing squad; the neutral team when the squad is gone or
// has no owner.
int32_t CapturerTeam(uint32_t squadId)
{
    const ModWorld* world = ModWorld::Instance();
    const Squad* squad = world != nullptr ? world->GetSquadFromID(squadId) : nullptr;
    // A non-null squad implies a non-null world, because the squad was looked up through it, so
    // world needs no second test here.
    return squad != nullptr && squad->GetOwnerID() != Player::InvalidID
               ? world->GetAlliance().GetGameTeamID(squad->GetOwnerID())
               : static_cast<int32_t>(kNeutralTeam);
}

bool IsMilitaryPointBeingCapturedByUs(OptionalAIPlayer ai, OptionalPoint point)
{
    AIPlayer& host = Host(ai);
    const AIStatsMilitaryPoint& valid = ValidPoint(point);
    const Entity* entity = LiveStrategicPoint(valid);
    if (entity == nullptr)
    {
        return false;
    }
    const StrategicPointExt* extension = GetEntityStrategicPointExt(entity);
    // HasCapturers must hold before front() is called, since front() on an empty vector is
    // undefined. Once a squad is capturing, it alone decides the answer and the task test below is
    // not reached.
    if (extension != nullptr && extension->HasCapturers())
    {
        // Looks at the first capturer only, while the enemy query looks at all of them. With one
        // of our squads first and a hostile one second both queries are true; in the reverse order
        // only the enemy query is.
        return CapturerTeam(extension->GetCapturerIDs().front()) ==
               static_cast<int32_t>(host.GetTeamID());
    }
    // With nobody on the point yet, a task that holds the capture point already counts as
    // capturing, so scripts do not send a second squad to it.
    const AICapturePoint* capture = CapturePointOf(host, valid);
    return capture != nullptr && capture->GetTask() != nullptr;
}

bool IsMilitaryPointBeingCapturedByEnemy(OptionalAIPlayer ai, OptionalPoint point)
{
    const AIPlayer& host = Host(ai);
    const Entity* entity = LiveStrategicPoint(ValidPoint(point));
    const StrategicPointExt* extension =
        entity != nullptr ? GetEntityStrategicPointExt(entity) : nullptr;
    if (extension == nullptr)
    {
        return false;
    }
    const int32_t team = static_cast<int32_t>(host.GetTeamID());
    const std::vector<uint32_t>& capturers = extension->GetCapturerIDs();
    // Any team but the host's counts as enemy, so squads of team mates do not. A capturer whose
    // squad is gone or has no owner comes back as team 10000 and counts as enemy for a host on an
    // ordinary team.
    return std::any_of(capturers.begin(), capturers.end(),
                       [team](uint32_t squad) { return CapturerTeam(squad) != team; });
}

bool MilitaryPointIsSecuredPoint(OptionalPoint point)
{
    if (point.point == nullptr)
    {
        ThrowLuaBindingException("AIMilitaryPoint not valid");
    }
    // Goes straight to the extension, without IsValid or LiveStrategicPoint. The answer tells that
    // the point is secured, not by whom; IsMilitaryPointOwnedByTeam covers that.
    const StrategicPointExt* extension = GetEntityStrategicPointExt(point.point->GetEntity());
    return extension != nullptr && extension->GetCaptureState() == StrategicPointExt::CS_Secured;
}

NilOr<AICapturePoint> GetCapturePointFromMilitaryPoint(OptionalAIPlayer ai, OptionalPoint point)
{
    return {CapturePointOf(Host(ai), ValidPoint(point))};
}

// Has no fields of its own; what is bound for a Lua state is handed to the base class through
// StoreLuaBindingObj.
class AILuaMilitary : public LuaLibrary
{
public:
    bool Register(Velloc& state) override
    {
        SetAIConstants(state, kConstants);
        // The auto parameter lets Bind deduce arguments and result from each function's signature,
        // so changing a signature above also changes what scripts must pass. The quoted names are
        // the interface to the scripts and have to stay stable; the C++ names are free to change.
        const auto bind = [&](const char* name, auto function)
        { StoreLuaBindingObj(state, LuaBinding::Bind(state, name, function)); };
        bind("Military_GetTargetCount", &GetTargetCount);
        bind("Military_GetTargetAt", &GetTargetAt);
        bind("Military_ClearTargets", &ClearTargets);
        bind("Military_AddTarget", &AddTarget);
        bind("Military_SortAndCapTargets", &SortAndCapTargets);
        bind("Military_SuggestSquadTargets", &SuggestSquadTargets);
        bind("Military_GetMilitaryPointCount", &GetMilitaryPointCount);
        bind("Military_GetMilitaryPointAt", &GetMilitaryPointAt);
        bind("Military_GetNeutralMilitaryPointCount", &GetNeutralMilitaryPointCount);
        bind("Military_GetNeutralMilitaryPointAt", &GetNeutralMilitaryPointAt);
        bind("Military_IsMilitaryPointValid", &IsMilitaryPointValid);
        bind("Military_GetMilitaryPointType", &GetMilitaryPointType);
        bind("Military_IsMilitaryPointOwnedByTeam", &IsMilitaryPointOwnedByTeam);
        bind("Military_SetMilitaryPointImportance", &SetMilitaryPointImportance);
        bind("Military_ClearMilitaryPointImportance", &ClearMilitaryPointImportance);
        bind("Military_GetMilitaryPointPosition", &GetMilitaryPointPosition);
        bind("Military_GetMilitaryPointDistanceToBase", &GetMilitaryPointDistanceToBase);
        bind("Military_GetMilitaryPointEntity", &GetMilitaryPointEntity);
        bind("Military_GetMilitaryPointName", &GetMilitaryPointName);
        bind("Military_GetMilitaryPointDiceRoll", &GetMilitaryPointDiceRoll);
        bind("Military_SquadTotalCount", &SquadTotalCount);
        bind("Military_SquadUnlockedCount", &SquadUnlockedCount);
        bind("Military_GetAISquadAtIndex", &GetAISquadAtIndex);
        bind("Military_SetSquadAggression", &SetSquadAggression);
        bind("Military_GetCombinedImportanceAtMilitaryPoint",
             &GetCombinedImportanceAtMilitaryPoint);
        bind("Military_GetMaxCombinedImportanceAtMilitaryPoint",
             &GetMaxCombinedImportanceAtMilitaryPoint);
        bind("Military_GetCombinedThreatAtMilitaryPoint", &GetCombinedThreatAtMilitaryPoint);
        bind("Military_GetMinCombinedThreatAtMilitaryPoint", &GetMinCombinedThreatAtMilitaryPoint);
        bind("Military_GetMaxCombinedThreatAtMilitaryPoint", &GetMaxCombinedThreatAtMilitaryPoint);
        bind("Military_GetMilitaryPointCapturePriority", &GetMilitaryPointCapturePriority);
        bind("Military_IsMilitaryPointBeingCapturedByUs", &IsMilitaryPointBeingCapturedByUs);
        bind("Military_IsMilitaryPointBeingCapturedByEnemy", &IsMilitaryPointBeingCapturedByEnemy);
        bind("Military_MilitaryPointIsSecuredPoint", &MilitaryPointIsSecuredPoint);
        bind("Military_GetCapturePointFromMilitaryPoint", &GetCapturePointFromMilitaryPoint);
        return true;
    }
};

// Static storage keeps the address good for as long as the library is registered, and Uninstall
// passes this same address to take it out again.
AILuaMilitary g_library;
}  // namespace

namespace AIMilitaryLibrary
{
void Install()
{
    InstallAILibrary(kName, g_library);
}

void Uninstall()
{
    LuaLibMan::RemLibrary(kName, &g_library);
}
}  // namespace AIMilitaryLibrary
