/*
 * Finishes off an entity that is down, then stores on its dead state the wreck blueprint it should
 * leave. Execute does all of this at once and returns null, so no running action remains. The kill
 * comes before the wreck lookup, and so it stands even when no wreck is set.
 */
#include "game/gamemod/simulation/actions/makewreckaction.h"

#include "engine/corvane/controller/extensioncast.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "game/gamemod/simulation/controllers/modcontroller.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/states/statedead.h"

bool MakeWreckAction::CheckTarget(const ConstOwnerPointer&, const Target& target) const
{
    return target.GetKind() == Target::TK_Entity && target.GetEntity() != nullptr;
}

std::unique_ptr<Action> MakeWreckAction::Execute(const ConstOwnerPointer& owner,
                                                 const Target& target,
                                                 const ActionExecuteContext&) const
{
    Entity* entity = CheckTarget(owner, target) ? target.GetEntity() : nullptr;
    EntityController* controller = entity != nullptr ? entity->GetController() : nullptr;
    if (controller == nullptr)
    {
        return nullptr;
    }
    // A conscious entity still flagged alive skips the kill but goes on to the lookup below, so
    // its dead state can get the wreck before it dies.
    if (auto* health = ExtensionCast<HealthExt*>(controller->QI(EXTID_Health));
        health != nullptr && (health->IsUnconscious() || !entity->HasEntityFlag(Entity::EF_Alive)))
    {
        health->Kill(0, nullptr, nullptr, true, false);
    }
    const PropertyBagGroup* wreck = BlueprintAccess::Instance().GetNamedBlueprint(
        entity->GetBlueprint(), "health_ext", "wreck_entity");
    if (wreck == nullptr || IsEntityOnTerrainAttributeTwo(entity))
    {
        return nullptr;
    }
    // An entity whose controller lacks this state simply gets no wreck.
    auto* dead = ExtensionCast<StateDead*>(controller->QIState(ModController::kStateDead));
    if (dead != nullptr)
    {
        dead->SetWreckBlueprint(wreck);
    }
    return nullptr;
}
