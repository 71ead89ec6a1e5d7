/*
 * Prepares an entity's body for a gibbing death by changing its hit material and signalling its
 * animator. CheckTarget asks for a living body, while Execute passes straight to ExecuteOnTarget,
 * which needs only an entity. Both changes are made at once and no action state is created.
 */
#include "game/gamemod/simulation/actions/gibdeathaction.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "game/gamemod/simulation/actions/animatorkeyreader.h"
#include "game/gamemod/simulation/animator/modactor.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/hitobjectext.h"

namespace
{
Entity* LivingBody(const Target& target)
{
    Entity* entity = target.GetKind() == Target::TK_Entity ? target.GetEntity() : nullptr;
    const EntityController* controller = entity != nullptr ? entity->GetController() : nullptr;
    // The controller test comes first because the health lookup goes through it. Targets of
    // another kind arrive here with a null entity and fail the same test.
    if (controller == nullptr || controller->QI(EXTID_Health) == nullptr ||
        !entity->HasEntityFlag(Entity::EF_Alive))
    {
        return nullptr;
    }
    return entity;
}
}  // namespace

bool GibDeathAction::Load(AttributesInterface& attributes)
{
    gibAnimator = ReadAnimatorKey(attributes, "gib_animator");
    return true;
}

bool GibDeathAction::CheckTarget(const ConstOwnerPointer&, const Target& target) const
{
    return LivingBody(target) != nullptr;
}

std::unique_ptr<Action> GibDeathAction::Execute(const ConstOwnerPointer&, const Target& target,
                                                const ActionExecuteContext&) const
{
    return ExecuteOnTarget(target);
}

std::unique_ptr<Action> GibDeathAction::ExecuteOnTarget(const Target& target) const
{
    // LivingBody is not used here, so the effect still applies to an entity that is no longer
    // alive.
    Entity* entity = target.GetKind() == Target::TK_Entity ? target.GetEntity() : nullptr;
    if (entity == nullptr)
    {
        return nullptr;
    }
    // The hit material and the animator are handled independently: an entity lacking one extension
    // still gets the other half, and an unknown material leaves the hits as they were.
    if (HitObjectExt* hits = HitObjectExt::Of(*entity))
    {
        const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
        if (const PropertyBagGroup* meat =
                groups != nullptr ? groups->GetGroup(kMeatMaterial) : nullptr)
        {
            hits->SetHitMaterial(meat);
        }
    }
    if (ModActor* actor = ModActor::Of(*entity))
    {
        // The variable is set before the event is raised, so the gib animator is already named
        // when the event arrives.
        actor->SetKeyVariable(kOrphanAnimatorVariable, dca::GetString(gibAnimator));
        actor->GetAnimator()->SetEvent(dca::GetKey(kGibEvent));
    }
    return nullptr;
}
