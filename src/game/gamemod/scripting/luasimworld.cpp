/*
 * Answers scenario scripts' questions about the running world: time, positions, distances,
 * blueprints, ownership, terrain and a shared random draw. Each bound function is a free function
 * whose C++ signature fixes what a script passes and gets back, and Register stores them under
 * their script names. The world and the blueprint manager are looked up anew inside each call, so
 * no state is kept here between calls. Input that a function refuses ends in a thrown binding
 * exception. World_GetRand is the one function that passes SimulationGuard, because its draw
 * advances shared state.
 */
#include "game/gamemod/scripting/luasimworld.h"

#include <cmath>

#include "engine/corvane/collision/simterrain.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "engine/numbrel/detmath.h"
#include "engine/util/fourletterid.h"
#include "game/gamemod/mod/groupmanagerbase.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/scripting/gameparmtraits.h"
#include "game/gamemod/scripting/scriptargs.h"
#include "game/gamemod/scripting/scriptworld.h"
#include "game/gamemod/scripting/simulationguard.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
// The tick count becomes a float before the division, so fractions of a second survive: tick 12 at
// 8 ticks a second gives 1.5.
float GetGameTime()
{
    const ModWorld& world = ScriptWorld();
    return static_cast<float>(world.GetTick()) / world.GetTickRate();
}
bool IsGameOver()
{
    return ScriptWorld().IsGameOver();
}

// Only x and z are tested against the world's bounds; the height y plays no part in the test. A
// position inside comes back exactly as given.
Math::Vector3f Pos(float x, float y, float z)
{
    Math::Vector3f position{x, y, z};
    if (!GroundDynamicsUtils::IsPointInsideWorld2D(Math::Vector2f{x, z}))
    {
        // The world may have no Vesk; then the message is dropped but the clamp below still
        // happens.
        if (Vesk* vesk = ScriptWorld().GetVesk())
        {
            vesk->LogMessage(1,
                             "World_Pos has generated a position outside the world and was "
                             "clamped.");
        }
        GroundDynamicsUtils::ClampPositionInsideWorld(position);
    }
    return position;
}
Math::Vector3f PosUnsafe(float x, float y, float z)
{
    return Math::Vector3f{x, y, z};
}
// Height counts as well as ground distance. From (0, 0, 0) to (3, 4, 0) this gives 25 and Distance
// gives 5.
float DistanceSquared(Math::Vector3f a, Math::Vector3f b)
{
    return Math::LengthSq(b - a);
}
float Distance(Math::Vector3f a, Math::Vector3f b)
{
    return std::sqrt(DistanceSquared(a, b));
}

// One spawned member is enough. Ids that no longer resolve to an entity are passed over, and a
// squad without members is not spawned.
bool IsSpawned(const Squad& squad)
{
    for (uint32_t id : squad.GetMemberIDs())
    {
        const Entity* member = ScriptWorld().GetEntityFromID(id);
        if (member != nullptr && member->HasEntityFlag(Entity::EF_Spawned))
        {
            return true;
        }
    }
    return false;
}

// Steps 2 to 4: the kept squared distance, nearest or farthest, as a distance.
struct Extreme
{
    // The start value must give way to the first real offer: the largest float for a nearest
    // search, 0 for a farthest one. A farthest distance of exactly 0 leaves kept at 0, which is
    // already the right answer.
    explicit Extreme(bool closest) : closest(closest), kept(closest ? 3.4028235e38f : 0.0f) {}
    void Offer(float d)
    {
        // Offers of 9, 4 and 25 leave 4 for the nearest and 25 for the farthest. On a tie the
        // earlier value stays.
        if (closest ? d < kept : d > kept)
        {
            kept = d;
        }
    }
    bool closest;
    float kept;
    // Set by the caller together with Offer. It can't be read off kept, since 0 is both the
    // farthest search's start value and a possible distance.
    bool any = false;
};
float DistanceSGroupToPoint(SGroupRef group, Math::Vector3f point, bool closest)
{
    Extreme extreme(closest);
    for (uint32_t id : group.group->GetMemberIDs())
    {
        const Squad* squad = ScriptWorld().GetSquadFromID(id);
        // Dead ids and squads without a spawned member don't count, so a group made only of these
        // ends in the error below, just like one with no members.
        if (squad != nullptr && IsSpawned(*squad))
        {
            // A squad has many members but is measured as one point, the position that Target
            // reports for it.
            Target target;
            target.SetSquad(*squad);
            extreme.Offer(DistanceSquared(target.GetPosition(), point));
            extreme.any = true;
        }
    }
    if (!extreme.any)
    {
        ThrowLuaBindingException("World_DistanceSGroupToPoint cannot be called on empty group");
    }
    // Squared distances sort in the same order as distances, so one root at the end replaces one
    // per member.
    return std::sqrt(extreme.kept);
}
// Works like DistanceSGroupToPoint, except that each entity carries its own spawned flag and
// position, so neither IsSpawned nor Target is needed.
float DistanceEGroupToPoint(EGroupRef group, Math::Vector3f point, bool closest)
{
    Extreme extreme(closest);
    for (uint32_t id : group.group->GetMemberIDs())
    {
        const Entity* entity = ScriptWorld().GetEntityFromID(id);
        if (entity != nullptr && entity->HasEntityFlag(Entity::EF_Spawned))
        {
            extreme.Offer(DistanceSquared(entity->GetPosition(), point));
            extreme.any = true;
        }
    }
    if (!extreme.any)
    {
        ThrowLuaBindingException("World_DistanceEGroupToPoint cannot be called on empty group");
    }
    return std::sqrt(extreme.kept);
}

// The shared gate for lookups by name. No manager, a null name, an unknown name and a group that
// loaded with problems all give null, which the callers turn into false, nil or an error.
const PropertyBagGroup* FindLoaded(const char* name)
{
    const PropertyBagGroupManager* blueprints = PropertyBagGroupManager::Instance();
    const PropertyBagGroup* group =
        blueprints != nullptr && name != nullptr ? blueprints->GetGroup(name) : nullptr;
    return group != nullptr && group->IsLoadedWithoutProblems() ? group : nullptr;
}
bool IsPropertyBagGroupValid(const char* name)
{
    return FindLoaded(name) != nullptr;
}
// nil for a name of no loaded group.
const PropertyBagGroup* GetPBG(const char* name)
{
    return FindLoaded(name);
}
const char* GetPropertyBagGroupName(const PropertyBagGroup* group)
{
    return group->GetFilename().c_str();
}
// Throws where World_GetPBG returns nil, so a script that is unsure of a name should ask
// World_IsPropertyBagGroupValid first.
int GetPropertyBagGroupID(const char* name)
{
    const PropertyBagGroup* group = FindLoaded(name);
    if (group == nullptr)
    {
        // The %s needs a real string, so a null name is printed as an empty one.
        ThrowLuaBindingException("World_GetPropertyBagGroupID: Invalid Property Bag Group (%s).",
                                 name != nullptr ? name : "");
    }
    return static_cast<int>(group->GetID());
}
int GetPropertyBagGroupCount(int type)
{
    const PropertyBagGroupManager* blueprints = PropertyBagGroupManager::Instance();
    // Without a manager the count is 0, in step with GetPropertyBagGroupPathName, which then gives
    // nil for every index.
    return blueprints != nullptr ? static_cast<int>(blueprints->GetGroupCount(type)) : 0;
}
// Nil past the last group of the type. The name lives in the blueprint database.
const char* GetPropertyBagGroupPathName(int type, int index)
{
    const PropertyBagGroupManager* blueprints = PropertyBagGroupManager::Instance();
    // The index is zero-based, unlike World_GetPlayerIndex: with 3 groups of the type, 0 to 2 are
    // looked up, while 3 and -1 give nil.
    if (blueprints == nullptr || index < 0 ||
        static_cast<size_t>(index) >= blueprints->GetGroupCount(type))
    {
        return nullptr;
    }
    const PropertyBagGroup* group = blueprints->GetGroup(type, static_cast<uint32_t>(index));
    return group != nullptr ? group->GetFilename().c_str() : nullptr;
}

int GetPlayerIndex(const Player* player)
{
    const ModWorld& world = ScriptWorld();
    for (size_t i = 0; i < world.GetPlayerCount(); ++i)
    {
        // Players are matched by address, and the slot is shifted by one for scripts: slot 0 is
        // player 1.
        if (world.GetPlayerAt(i) == player)
        {
            return static_cast<int>(i + 1);
        }
    }
    ThrowLuaBindingException("Cannot find player index for given player");
}
// The world owns whatever has an owner id that resolves to no player; no special owner id is
// compared. OwnsSquad follows the same rule.
bool OwnsEntity(const Entity* entity)
{
    return ScriptWorld().GetPlayerFromID(entity->GetOwnerID()) == nullptr;
}
bool OwnsSquad(const Squad* squad)
{
    return ScriptWorld().GetPlayerFromID(squad->GetOwnerID()) == nullptr;
}

// Offset eighths of a turn from x towards -z; a direction without a ground part gives the
// position itself (there is no way to turn it).
Math::Vector3f GetOffsetPosition(Math::Vector3f position, Math::Vector3f direction, int offset,
                                 float distance)
{
    ScriptArgs::RequireFinite("World_GetOffsetPosition", "the position", position);
    ScriptArgs::RequireFinite("World_GetOffsetPosition", "the direction", direction);
    ScriptArgs::RequireFinite("World_GetOffsetPosition", "the distance", distance);
    // Offset 2 makes a quarter turn: cosine 0 and sine 1 take the direction (1, 0, 0) to u = 0, w
    // = -1, which is towards -z. Negative offsets turn the other way.
    const float angle = static_cast<float>(offset) * 0.125f * 6.2831855f;
    const float c = Numbrel::Cos(angle);
    const float s = Numbrel::Sin(angle);
    const float u = c * direction.x + s * direction.z;
    const float w = -s * direction.x + c * direction.z;
    // Dividing by the length makes the step depend on distance alone. Direction (3, 0, 4) with
    // offset 0 and distance 10 has length 5 and moves the position by 6 in x and 8 in z. The
    // direction's y is ignored and the position's y is kept by this step.
    const float length = std::sqrt(u * u + w * w);
    if (length > 0.0f)
    {
        position.x += u / length * distance;
        position.z += w / length * distance;
    }
    // The clamp comes after the move, so near the edge the result can lie closer to the start than
    // the distance asked for.
    if (!GroundDynamicsUtils::IsPointInsideWorld2D(Math::Vector2f{position.x, position.z}))
    {
        if (Vesk* vesk = ScriptWorld().GetVesk())
        {
            vesk->LogMessage(1,
                             "World_GetOffsetPosition has generated a position outside the world "
                             "and was clamped.");
        }
        GroundDynamicsUtils::ClampPositionInsideWorld(position);
    }
    return position;
}

// The synchronised stream: a draw advances it on every machine alike, so it belongs to the
// scenario's state inside the simulation; a locked stream is a script error, not a silent 0.
int GetRand(int low, int high)
{
    if (low > high)
    {
        ThrowLuaBindingException(
            "World_GetRand: Invalid parameters. min %d must be less than or equal to max %d", low,
            high);
    }
    // Equal bounds return before the guard and the lock test, so such a call is accepted even
    // where a real draw would be refused.
    if (low == high)
    {
        return low;
    }
    SimulationGuard::CheckChange("World_GetRand");
    ModWorld& world = ScriptWorld();
    if (world.IsRandomLocked())
    {
        ThrowLuaBindingException("World_GetRand: the random stream is locked outside the step");
    }
    // Widened to 64 bits before subtracting, because the full int range has a span of 4294967295,
    // which an int can't hold.
    const int64_t span = static_cast<int64_t>(high) - low;
    const float r = world.GetRand(FourLetterID("VESK"));
    // Rounds to the nearest step. With low 1 and high 4 the span is 3: r = 0.5 gives floor(1.5 +
    // 0.5) = 2 and so 3, while r = 0.1 gives floor(0.3 + 0.5) = 0 and so 1.
    const int64_t drawn =
        low + static_cast<int64_t>(std::floor(r * static_cast<float>(span) + 0.5f));
    // A float can't hold every large span exactly; 4294967295 becomes 4294967296. The clamp keeps
    // a rounded result within the bounds and within an int.
    return static_cast<int>(drawn < low ? low : (drawn > high ? high : drawn));
}

float GetWidth()
{
    const ModWorld& world = ScriptWorld();
    // With a terrain this is the terrain's full width; the playable width stands in only when
    // there is no terrain. GetLength chooses in the same way.
    return world.GetTerrain() != nullptr ? world.GetTerrain()->GetWorldWidth()
                                         : world.GetPlayableWidth();
}
float GetLength()
{
    const ModWorld& world = ScriptWorld();
    return world.GetTerrain() != nullptr ? world.GetTerrain()->GetWorldLength()
                                         : world.GetPlayableLength();
}
float GetSurfaceHeight(float x, float z)
{
    ScriptArgs::RequireFinite("World_GetSurfaceHeight", "x", x);
    ScriptArgs::RequireFinite("World_GetSurfaceHeight", "z", z);
    return ScriptWorld().GetCollisionSystem().QueryTerrainHeight(x, z, CollisionSystem::QT_All);
}

// Where the segment first meets the terrain or its water: the terrain's ray walk over the
// segment's length; (0, 0, 0) when it stays above them. Without a terrain the flat ground at 0.
Math::Vector3f Intersect(Math::Vector3f from, Math::Vector3f to)
{
    ScriptArgs::RequireFinite("World_Intersect", "the start", from);
    ScriptArgs::RequireFinite("World_Intersect", "the end", to);
    const ModWorld& world = ScriptWorld();
    const Math::Vector3f delta = to - from;
    if (const SimTerrain* terrain = world.GetTerrain())
    {
        Math::Vector3f hit{0.0f, 0.0f, 0.0f};
        Math::Vector3f normal{0.0f, 1.0f, 0.0f};
        int32_t surface = SimTerrain::SK_None;
        // The delta is passed with its full length, not normalised, and the last argument is that
        // length squared. From (0, 10, 0) to (0, -10, 0) the delta is (0, -20, 0) and the last
        // argument 400.
        return terrain->IntersectRay(from, delta, hit, normal, &surface, true,
                                     Math::Dot(delta, delta))
                   ? hit
                   : Math::Vector3f{};
    }
    CollisionSystem::TerrainHit hit;
    // The segment is built from its start and the offset to its end, not from two end points.
    return world.GetCollisionSystem().QueryTerrain(Math::Segmentf{from, delta}, hit,
                                                   CollisionSystem::QT_Terrain)
               ? hit.position
               : Math::Vector3f{};
}

// Each component times 1 / length; the zero vector stays zero.
Math::Vector3f Normalize(Math::Vector3f v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8). The test keeps the zero vector from
    // dividing by zero.
    return length > 0.0f ? v * (1.0f / length) : Math::Vector3f{};
}

unsigned long ConcessionWinningPlayerSlot()
{
    // Going through 32 bits makes the "none" value -1 read as 4294967295 whether unsigned long has
    // 32 or 64 bits.
    return static_cast<uint32_t>(ScriptWorld().GetConcessionWinningPlayerSlot());
}
bool HasTeamConceded()
{
    return ScriptWorld().GetConcessionWinningPlayerSlot() != -1;
}
}  // namespace

bool LuaSimWorld::Register(Velloc& state)
{
    // The function parameter is auto because the bound functions differ in signature, and Bind
    // needs each one's exact pointer type.
    const auto bind = [&](const char* name, auto function)
    { StoreLuaBindingObj(state, LuaBinding::Bind(state, name, function)); };
    bind("World_GetGameTime", &GetGameTime);
    bind("World_IsGameOver", &IsGameOver);
    bind("World_Pos", &Pos);
    bind("World_PosUnsafe", &PosUnsafe);
    bind("World_DistancePointToPoint", &Distance);
    bind("World_DistanceSquaredPointToPoint", &DistanceSquared);
    bind("World_DistanceSGroupToPoint", &DistanceSGroupToPoint);
    bind("World_DistanceEGroupToPoint", &DistanceEGroupToPoint);
    bind("World_IsPropertyBagGroupValid", &IsPropertyBagGroupValid);
    bind("World_GetPBG", &GetPBG);
    bind("World_GetPropertyBagGroupName", &GetPropertyBagGroupName);
    bind("World_GetPropertyBagGroupID", &GetPropertyBagGroupID);
    bind("World_GetPropertyBagGroupCount", &GetPropertyBagGroupCount);
    bind("World_GetPropertyBagGroupPathName", &GetPropertyBagGroupPathName);
    bind("World_GetPlayerIndex", &GetPlayerIndex);
    bind("World_OwnsEntity", &OwnsEntity);
    bind("World_OwnsSquad", &OwnsSquad);
    bind("World_GetOffsetPosition", &GetOffsetPosition);
    bind("World_GetRand", &GetRand);
    bind("World_GetWidth", &GetWidth);
    bind("World_GetLength", &GetLength);
    bind("World_GetSurfaceHeight", &GetSurfaceHeight);
    bind("World_Intersect", &Intersect);
    bind("Vector_Normalize", &Normalize);
    bind("World_ConcessionWinningPlayerSlot", &ConcessionWinningPlayerSlot);
    bind("World_HasTeamConceded", &HasTeamConceded);
    return true;
}
