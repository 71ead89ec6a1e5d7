/*
 * Turns a cinematic's actors into entities of the running world. CreateRemainingEntity settles
 * which blueprint to use, by name first and by the actor's model second, and
 * CreateRemainingEntityOf then checks the place, creates, spawns and sets the entity moving. The
 * animator, when the record has one, is switched off for the hand-over and on again on each way
 * out after that. The squad calls are thin steps on the same world, and all of them give null or
 * false without one.
 */
#include "game/gamemod/mod/modnisinterface.h"

#include <algorithm>
#include <cmath>

#include "engine/base/asciicase.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/entityextinfo.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/debug/trace.h"
#include "game/gamemod/mod/modebp.h"
#include "game/gamemod/simulation/animator/entityanimator.h"
#include "game/gamemod/simulation/animator/modactor.h"
#include "game/gamemod/simulation/dynamics/grounddynamics.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"

namespace
{
// Longer animator names are cut to this length before they are compared.
constexpr size_t kMaxAnimatorName = 259;

// An entity blueprint's core data; null for a group of another type.
const EntityExtInfo* EntityDataOf(const PropertyBagGroup* group)
{
    // The type is tested before the query, so a squad or upgrade group of the same name gives null
    // here.
    return group != nullptr && group->GetType() == BGT_Entity ? Query<EntityExtInfo>(*group)
                                                              : nullptr;
}

// The animator name as the cinematics write model names.
std::string ModelNameOf(const EntityExtInfo& info)
{
    // The cut comes first, so lower case and slashes are worked out for the kept part only; a
    // shorter name passes whole. "Races\Unit" becomes "races/unit".
    std::string name =
        base::ToLowerAscii(std::string_view(info.artName).substr(0, kMaxAnimatorName));
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}
}  // namespace

const PropertyBagGroup* ModNISInterface::FindBlueprintForModel(std::string_view modelName)
{
    const ModEBP* lists = ModEBP::Instance();
    if (lists == nullptr)
    {
        return nullptr;
    }
    // Races are taken in index order and blueprints in list order, so when two share an animator
    // name the earlier one is returned. Entries without an animator name are passed over, or an
    // empty model name would match them.
    for (size_t race = 0; race < lists->GetRaceCount(); ++race)
    {
        for (const PropertyBagGroup* blueprint : lists->GetRaceEntityBlueprints(race))
        {
            const EntityExtInfo* info = EntityDataOf(blueprint);
            if (info != nullptr && !info->artName.empty() &&
                base::EqualsNoCase(ModelNameOf(*info), modelName))
            {
                return blueprint;
            }
        }
    }
    return nullptr;
}

Entity* ModNISInterface::CreateRemainingEntity(const CinematicActorRecord& actor,
                                               const Math::Matrix43f& transform)
{
    if (g_World == nullptr)
    {
        return nullptr;
    }
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    const PropertyBagGroup* blueprint =
        groups != nullptr ? groups->GetGroup(actor.blueprintName) : nullptr;
    if (blueprint == nullptr)
    {
        dbTracef("NIS Remain At End could not find EBP '%s', trying to automatically determine...",
                 actor.blueprintName.c_str());
        blueprint = FindBlueprintForModel(actor.modelName);
        if (blueprint == nullptr)
        {
            dbTracef("   Failed!  Could not find an EBP based on the model.  NOT REMAINING.");
            return nullptr;
        }
        dbTracef("   Ok.  Using blueprint '%s' instead.", blueprint->GetFilename().c_str());
    }
    return CreateRemainingEntityOf(*blueprint, actor, transform);
}

Entity* ModNISInterface::CreateRemainingEntityOf(const PropertyBagGroup& blueprint,
                                                 const CinematicActorRecord& actor,
                                                 const Math::Matrix43f& transform)
{
    if (g_World == nullptr || EntityDataOf(&blueprint) == nullptr)
    {
        return nullptr;
    }
    const Math::Vector3f position = transform.Row(3);
    // Half the footprint is kept clear of the border. With a playable width of 512 and a path size
    // of 4 the centre must lie strictly between -254 and 254 in x, the world's origin being its
    // middle.
    const float half =
        static_cast<float>(GroundDynamicsUtils::GetBlueprintPathSize(&blueprint)) * 0.5f;
    const float halfWidth = g_World->GetPlayableWidth() * 0.5f;
    const float halfLength = g_World->GetPlayableLength() * 0.5f;
    // Written as a negated "inside" test so that a position that is not a number, for which each
    // comparison is false, is turned away too.
    if (!(std::fabs(position.x) < halfWidth - half && std::fabs(position.z) < halfLength - half))
    {
        return nullptr;
    }
    // The cinematic's visual shows the entity: its look stays as it was during the hand-over.
    if (actor.animator != nullptr)
    {
        actor.animator->SetEnabled(false);
    }
    Entity* entity = g_World->CreateEntity(&blueprint, actor.owner, position);
    if (entity == nullptr)
    {
        if (actor.animator != nullptr)
        {
            // No entity came of it, so the actor gets its animator back in working order.
            actor.animator->SetEnabled(true);
        }
        return nullptr;
    }
    entity->SetTransform(transform);
    ModActor* entityActor = ModActor::Of(*entity);
    if (entityActor != nullptr && actor.animator != nullptr)
    {
        // Bound before SpawnEntity, so the entity already has the cinematic's animator when it
        // enters the world.
        entityActor->BindAnimator(actor.animator);
    }
    g_World->SpawnEntity(*entity, position);
    const EntityController* controller = entity->GetController();
    GroundDynamics* ground = controller != nullptr ? GroundDynamics::Of(*controller) : nullptr;
    // Buildings and others without ground dynamics have no motion to take over and simply stand at
    // the transform.
    if (ground != nullptr)
    {
        ApplyCinematicLocomotion(actor.parameters, *entity, *ground, transform);
    }
    if (actor.animator != nullptr)
    {
        actor.animator->SetEnabled(true);
    }
    return entity;
}

Squad* ModNISInterface::CreateSquad(const PropertyBagGroup* blueprint)
{
    return g_World != nullptr ? g_World->CreateSquad(blueprint, Player::InvalidID) : nullptr;
}

bool ModNISInterface::DeleteSquadIfEmpty(Squad* squad)
{
    if (g_World == nullptr || squad == nullptr)
    {
        return false;
    }
    if (squad->GetMemberCount() != 0)
    {
        // Members keep the squad alive, and the caller may go on using the pointer; after a false
        // result it must not, as the squad may be gone.
        return true;
    }
    g_World->DeleteSquad(squad->GetID());
    return false;
}
