#include "game/gamemod/scripting/luasimworld.h"

#include <cmath>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "game/gamemod/mod/groupmanagerbase.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/scripting/gameparmtraits.h"
#include "game/gamemod/scripting/scriptworld.h"
#include "game/gamemod/simulation/grounddynamicsutils.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
float GetGameTime()
{
    const ModWorld& world = ScriptWorld();
    return static_cast<float>(world.GetTick()) / world.GetTickRate();
}
bool IsGameOver()
{
    return ScriptWorld().IsGameOver();
}

Math::Vector3f Pos(float x, float y, float z)
{
    Math::Vector3f position{x, y, z};
    if (!GroundDynamicsUtils::IsPointInsideWorld2D(Math::Vector2f{x, z}))
    {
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
float DistanceSquared(Math::Vector3f a, Math::Vector3f b)
{
    return Math::LengthSq(b - a);
}
float Distance(Math::Vector3f a, Math::Vector3f b)
{
    return std::sqrt(DistanceSquared(a, b));
}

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
    explicit Extreme(bool closest) : closest(closest), kept(closest ? 3.4028235e38f : 0.0f) {}
    void Offer(float d)
    {
        if (closest ? d < kept : d > kept)
        {
            kept = d;
        }
    }
    bool closest;
    float kept;
    bool any = false;
};
float DistanceSGroupToPoint(SGroupRef group, Math::Vector3f point, bool closest)
{
    Extreme extreme(closest);
    for (uint32_t id : group.group->GetMemberIDs())
    {
        const Squad* squad = ScriptWorld().GetSquadFromID(id);
        if (squad != nullptr && IsSpawned(*squad))
        {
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
    return std::sqrt(extreme.kept);
}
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
int GetPropertyBagGroupID(const char* name)
{
    const PropertyBagGroup* group = FindLoaded(name);
    if (group == nullptr)
    {
        ThrowLuaBindingException("World_GetPropertyBagGroupID: Invalid Property Bag Group (%s).",
                                 name != nullptr ? name : "");
    }
    return static_cast<int>(group->GetID());
}
int GetPropertyBagGroupCount(int type)
{
    const PropertyBagGroupManager* blueprints = PropertyBagGroupManager::Instance();
    return blueprints != nullptr ? static_cast<int>(blueprints->GetGroupCount(type)) : 0;
}
// Nil past the last group of the type. The name lives in the blueprint database.
const char* GetPropertyBagGroupPathName(int type, int index)
{
    const PropertyBagGroupManager* blueprints = PropertyBagGroupManager::Instance();
    if (blueprints == nullptr || index < 0 ||
        static_cast<size_t>(index) >= blueprints->GetGroupCount(type))
    {
        return nullptr;
    }
    const PropertyBagGroup* group = blueprints->GetGroup(type, static_cast<uint32_t>(index));
    return group != nullptr ? group->GetFilename().c_str() : nullptr;
}
}  // namespace

bool LuaSimWorld::Register(Velloc& state)
{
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
    bind("World_GetPropertyBagGroupID", &GetPropertyBagGroupID);
    bind("World_GetPropertyBagGroupCount", &GetPropertyBagGroupCount);
    bind("World_GetPropertyBagGroupPathName", &GetPropertyBagGroupPathName);
    return true;
}
