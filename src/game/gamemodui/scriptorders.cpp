/*
 * Gives Lua two functions that issue orders for one player through the command proxy. Both follow
 * the same path: resolve the squad and its ownership, resolve the blueprint by name and kind, then
 * hand the order to the proxy. A failed step is traced and ends the call with false before
 * anything is issued. Register stores the binding handles in the object, and Unregister drops
 * them.
 */
#include "game/gamemodui/scriptorders.h"

#include <utility>

#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/ownerpointer.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/world.h"
#include "engine/debug/trace.h"
#include "engine/velloc/velloc.h"
#include "game/gamemodui/commandproxy.h"

namespace
{
// The default lookup. It also gives null when the manager does not exist yet or the group did not
// load cleanly, so callers have a single failure case to test.
const PropertyBagGroup* FindLoadedBlueprint(const char* name)
{
    const PropertyBagGroupManager* blueprints = PropertyBagGroupManager::Instance();
    const PropertyBagGroup* group =
        blueprints != nullptr && name != nullptr ? blueprints->GetGroup(name) : nullptr;
    return group != nullptr && group->IsLoadedWithoutProblems() ? group : nullptr;
}

// The blueprint of that name when it is of the kind; null (traced) otherwise.
const PropertyBagGroup* FindBlueprint(const ScriptOrders::BlueprintLookup& lookup,
                                      const char* function, const char* name, int32_t type)
{
    const PropertyBagGroup* group = name != nullptr ? lookup(name) : nullptr;
    // The kind is compared here because the lookup goes by name alone: an entity's name passed as
    // an ability is found, but must not reach the proxy.
    if (group == nullptr || group->GetType() != type)
    {
        dbTracef("UI -- %s: no blueprint '%s' of that kind", function, name != nullptr ? name : "");
        return nullptr;
    }
    return group;
}
}  // namespace

// An empty lookup is replaced here because calling an empty std::function throws; the rest of the
// class can then call m_lookup unchecked.
ScriptOrders::ScriptOrders(const Player* player, CommandIssueProxy& proxy, BlueprintLookup lookup)
    : m_player(player),
      m_proxy(proxy),
      m_lookup(lookup ? std::move(lookup) : BlueprintLookup(&FindLoadedBlueprint))
{
}

ScriptOrders::~ScriptOrders() = default;

// The bindings keep the address of `orders`, so the object has to stay alive while Lua can still
// call them. Each call appends two more handles.
void ScriptOrders::Register(Velloc& lua, ScriptOrders& orders)
{
    orders.m_bindings.push_back(
        LuaBinding::Bind(lua, "order_squad_ability", &orders, &ScriptOrders::OrderSquadAbility));
    orders.m_bindings.push_back(
        LuaBinding::Bind(lua, "order_construct", &orders, &ScriptOrders::OrderConstruct));
}

void ScriptOrders::Unregister(Velloc& lua, ScriptOrders& orders)
{
    (void)lua;  // the bindings leave the state they were made in with their handles
    orders.m_bindings.clear();
}

namespace
{
// The live squad of that id when the player owns it; null (traced) otherwise.
const Squad* FindOwnSquad(const char* function, const Player* player, int id)
{
    if (player == nullptr || player->IsOutOfGame())
    {
        dbTracef("UI -- %s: no local player in the game", function);
        return nullptr;
    }
    // The sign is checked before the cast: -1 would otherwise turn into 4294967295 and be looked
    // up as a squad ID.
    const Squad* squad =
        g_World != nullptr && id > 0 ? g_World->GetSquadFromID(static_cast<uint32_t>(id)) : nullptr;
    // An unknown squad and a foreign one share this exit and its trace line.
    if (squad == nullptr || squad->GetOwnerID() != player->GetID())
    {
        dbTracef("UI -- %s: squad %d is not the local player's", function, id);
        return nullptr;
    }
    return squad;
}
}  // namespace

bool ScriptOrders::OrderSquadAbility(int squad, const char* ability, float x, float y, float z)
{
    const char* const kName = "order_squad_ability";
    const Squad* caster = FindOwnSquad(kName, m_player, squad);
    // The blueprint is looked up only once the squad has passed, so a failed call leaves one trace
    // line, and the null test below covers both failures.
    const PropertyBagGroup* blueprint =
        caster != nullptr ? FindBlueprint(m_lookup, kName, ability, BGT_Ability) : nullptr;
    if (blueprint == nullptr)
    {
        return false;
    }
    Target target;
    target.SetPosition(Math::Vector3f{x, y, z});
    m_proxy.IssueAbilityOnTarget(ConstOwnerPointer(caster), blueprint, target, false);
    // True means that the order was handed to the proxy; whether the squad carries it out is not
    // known here.
    return true;
}

bool ScriptOrders::OrderConstruct(int squad, const char* structure, float x, float y, float z,
                                  float fx, float fy, float fz)
{
    const char* const kName = "order_construct";
    const Squad* builder = FindOwnSquad(kName, m_player, squad);
    // Same chain as in OrderSquadAbility, but the name must belong to a BGT_Entity blueprint, so
    // an ability's name is refused.
    const PropertyBagGroup* blueprint =
        builder != nullptr ? FindBlueprint(m_lookup, kName, structure, BGT_Entity) : nullptr;
    if (blueprint == nullptr)
    {
        return false;
    }
    m_proxy.IssueConstructStructure(blueprint, Math::Vector3f{x, y, z}, Math::Vector3f{fx, fy, fz},
                                    builder, 0, false);
    return true;
}
