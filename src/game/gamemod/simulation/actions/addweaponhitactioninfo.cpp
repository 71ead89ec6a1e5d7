/*
 * Attaches extra action lists to entities, either to the hits of their weapons or to their death.
 * Both descriptions load a nested list and pass it to HangExtraActionList together with a
 * callback, HangOnHit or HangOnDeath, that knows where the list belongs. The permanent flag and
 * the stance travel along in the same call. Visiting and validating are forwarded to the nested
 * list, so its actions take part in both.
 */
#include "game/gamemod/simulation/actions/addweaponhitactioninfo.h"

#include <string>

#include "engine/base/asciicase.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/extraactionliststate.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/healthext.h"

namespace
{
constexpr size_t kMaxStanceLength = 31;

// One callback serves both directions: add true attaches the list, false takes it off again.
// Removal names the same stance and list as the adding did, so the two calls must stay matched. An
// entity without a combat extension is ignored.
void HangOnHit(Entity& entity, const ActionList* list, int32_t stance, bool add)
{
    if (CombatExt* combat = CombatExt::Of(entity))
    {
        if (add)
        {
            combat->AddExtraOnHitActions(stance, list);
        }
        else
        {
            combat->RemoveExtraOnHitActions(stance, list);
        }
    }
}

// The unnamed stance parameter is there so that the signature matches HangOnHit and both fit the
// same HangExtraActionList argument.
void HangOnDeath(Entity& entity, const ActionList* list, int32_t, bool add)
{
    EntityController* controller = entity.GetController();
    auto* health =
        controller != nullptr ? ExtensionCast<HealthExt*>(controller->QI(EXTID_Health)) : nullptr;
    // Without a controller or a health extension there is nothing to attach to or remove from.
    if (health == nullptr)
    {
        return;
    }
    if (add)
    {
        health->AddExtraDeathActions(list);
    }
    else
    {
        health->RemoveExtraDeathActions(list);
    }
}
}  // namespace

bool AddWeaponOnHitActionInfo::Load(AttributesInterface& attributes)
{
    LoadActionListInTable(extraActions, attributes, ActionInfoRegistry::Global(),
                          "extra_on_hit_actions");
    prop::GetBoolWithDefault(attributes, "permanent", false, permanent);
    std::string name;
    prop::GetStringWithDefault(attributes, "weapon_stance", "range", kMaxStanceLength, name);
    // "melee" in any letter case gives 1; every other text, a misspelt one included, gives 0.
    stance = base::EqualsNoCase(name, "melee") ? 1 : 0;
    return true;
}

bool AddWeaponOnHitActionInfo::VisitChildren(IActionInfoCallback& callback) const
{
    return VisitActionList(extraActions, callback);
}

bool AddWeaponOnHitActionInfo::PostLoadValidate(const PropertyBagGroup& group)
{
    // The result does not depend on the nested list, so validating it never rejects this
    // description.
    ValidateActionList(ActionInfoRegistry::Global(), group, extraActions);
    return true;
}

std::unique_ptr<Action> AddWeaponOnHitActionInfo::Execute(const ConstOwnerPointer& owner,
                                                          const Target& target,
                                                          const ActionExecuteContext&) const
{
    return HangExtraActionList(owner, target, extraActions, stance, permanent, &HangOnHit,
                               "AddWeaponOnHitActionState");
}

bool AddHealthOnDeathActionInfo::Load(AttributesInterface& attributes)
{
    LoadActionListInTable(extraActions, attributes, ActionInfoRegistry::Global(),
                          "extra_on_death_actions");
    prop::GetBoolWithDefault(attributes, "permanent", false, permanent);
    return true;
}

bool AddHealthOnDeathActionInfo::VisitChildren(IActionInfoCallback& callback) const
{
    return VisitActionList(extraActions, callback);
}

bool AddHealthOnDeathActionInfo::PostLoadValidate(const PropertyBagGroup& group)
{
    ValidateActionList(ActionInfoRegistry::Global(), group, extraActions);
    return true;
}

std::unique_ptr<Action> AddHealthOnDeathActionInfo::Execute(const ConstOwnerPointer& owner,
                                                            const Target& target,
                                                            const ActionExecuteContext&) const
{
    // The 0 only fills the stance argument, which HangOnDeath ignores.
    return HangExtraActionList(owner, target, extraActions, 0, permanent, &HangOnDeath,
                               "AddHelathOnDeathActionState");
}
