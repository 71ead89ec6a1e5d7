/*
 * Forces a formation on a squad or clears the forced one, then orders a re-form if the squad is at
 * rest. Load reduces the name to a formation group or null, and Execute takes null as the request
 * to clear. No running action is returned, so nothing here takes the change back later.
 */
#include "game/gamemod/simulation/actions/setformationaction.h"

#include <string>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/world.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/tauntactionstate.h"
#include "game/gamemod/simulation/extensions/squadformationext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

namespace
{

// False for a squad without a controller, which Execute then treats as having no move waiting.
bool IsMoveQueued(Squad& squad)
{
    const SquadController* controller = squad.GetController();
    return controller != nullptr && controller->GetCommandQueue().IsQueued(SCMD_Move);
}
}  // namespace

bool SetFormationAction::Load(AttributesInterface& attributes)
{
    std::string name;
    prop::GetStringWithDefault(attributes, "formation", "", kMaxNameLength, name);
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    const PropertyBagGroup* group =
        groups != nullptr && !name.empty() ? groups->GetGroup(name) : nullptr;
    // A group of another type counts as no formation, so Execute can pass the pointer on without
    // testing its type again.
    formation = group != nullptr && group->GetType() == BGT_Formation ? group : nullptr;
    return true;
}

bool SetFormationAction::CheckTarget(const ConstOwnerPointer&, const Target& target) const
{
    return SquadFormationExt::OfSquad(TauntActionState::TargetSquad(target)) != nullptr;
}

std::unique_ptr<Action> SetFormationAction::Execute(const ConstOwnerPointer&, const Target& target,
                                                    const ActionExecuteContext&) const
{
    Squad* squad = TauntActionState::TargetSquad(target);
    SquadFormationExt* extension = SquadFormationExt::OfSquad(squad);
    // A squad with no member alive and spawned is left as it was, even though CheckTarget accepts
    // it.
    if (extension == nullptr || !IsAnySquadMemberAliveAndSpawned(squad))
    {
        return nullptr;
    }
    if (formation != nullptr)
    {
        extension->SetForcedFormation(formation);
    }
    else
    {
        extension->ClearForcedFormation();
    }
    // The formation change above stands in these cases; only the order is skipped, since it would
    // send a squad with somewhere to go back to its own position.
    if (IsSquadMoving(squad) || IsMoveQueued(*squad) || g_World == nullptr)
    {
        return nullptr;
    }
    extension->IssueReformOrder();
    return nullptr;
}
