/*
 * Adds an amount to the resistance against one damage type and, when a duration is set, hands back
 * a state that later undoes it. Load fills the settings and turns seconds into ticks; Execute
 * checks the target, builds the timed state if needed and then adds the amount.
 * AddDamageResistanceToTarget serves both directions: Execute passes the amount, and the state's
 * Stop passes the same amount negated.
 */
#include "game/gamemod/simulation/actions/damageresistanceaction.h"

#include "engine/corvane/controller/extension.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/ipbgdependencycollector.h"
#include "engine/corvane/propertysystem/propgroupreaders.h"
#include "engine/corvane/simconversions.h"
#include "engine/corvane/world.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/damageresistancecommandstate.h"
#include "game/gamemod/simulation/actions/targetvalidation.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

namespace
{

// A null entity, or one without a controller or health extension, is passed over silently, so a
// squad can mix members that do and do not qualify.
void AddToEntity(Entity* entity, const WeaponDamageBag* bag, float amount)
{
    EntityController* controller = entity != nullptr ? entity->GetController() : nullptr;
    auto* health =
        controller != nullptr ? ExtensionCast<HealthExt*>(controller->QI(EXTID_Health)) : nullptr;
    if (health != nullptr)
    {
        health->GetDamageResistances().Add(bag, amount);
    }
}
}  // namespace

void AddDamageResistanceToTarget(const PropertyBagGroup* damageType, const Target& target,
                                 float amount)
{
    // Looked up once, before the switch, so that every squad member gets the same bag; without a
    // damage type a null bag is what gets passed on.
    const WeaponDamageBag* bag =
        damageType != nullptr ? RequireWeaponDamageBag(*damageType) : nullptr;
    switch (target.GetKind())
    {
        case Target::TK_Entity:
            AddToEntity(target.GetEntity(), bag, amount);
            break;
        case Target::TK_Squad:
            for (Entity* member : GetSquadMembers(target.GetSquad(), false))
            {
                AddToEntity(member, bag, amount);
            }
            break;
        default:
            break;
    }
}

bool DamageResistanceAction::Load(AttributesInterface& attributes)
{
    prop::GetFloatWithDefault(attributes, "amount", -100.0f, 100.0f, 0.0f, amount);
    damageType = prop::GetPropertyBagGroup(attributes, "damage_type", BGT_WeaponDamage);
    float seconds = 0.0f;
    prop::GetFloatWithDefault(attributes, "duration", 0.0f, 10000000.0f, 0.0f, seconds);
    // Zero ticks is the value Execute takes as permanent, so the default of 0 seconds creates no
    // timed state.
    duration = SecondsToTicks()(seconds);
    return true;
}

bool DamageResistanceAction::CheckTarget(const ConstOwnerPointer& owner, const Target& target) const
{
    const Target::Kind kind = target.GetKind();
    if (kind == Target::TK_None || kind == Target::TK_Invalid || kind == Target::TK_Position)
    {
        return false;
    }
    return IsOwnerValid(owner);
}

void DamageResistanceAction::CollectDependencies(IPBGDependencyCollector& collector) const
{
    collector.AddGroup(damageType);
}

std::unique_ptr<Action> DamageResistanceAction::Execute(const ConstOwnerPointer& owner,
                                                        const Target& target,
                                                        const ActionExecuteContext&) const
{
    if (!CheckTarget(owner, target))
    {
        return nullptr;
    }
    std::unique_ptr<Action> state;
    if (duration != 0)
    {
        // The end is an absolute tick: at tick 1000 with a duration of 80 it is 1080. Without a
        // world the count starts from 0.
        const uint32_t now = g_World != nullptr ? g_World->GetTick() : 0;
        state = std::make_unique<DamageResistanceCommandState>(
            OwnerAsTarget(owner), target, amount, damageType,
            now + static_cast<uint32_t>(duration));
    }
    // Runs with and without a duration, so a null result after this point means a permanent
    // change, not a refusal.
    AddDamageResistanceToTarget(damageType, target, amount);
    return state;
}

std::unique_ptr<Action> DamageResistanceAction::ExecuteOnTarget(const Target& target) const
{
    return Execute(ConstOwnerPointer(), target, DefaultActionExecuteContext());
}
