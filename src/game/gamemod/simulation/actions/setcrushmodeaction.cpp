/*
 * Switches the crush mode of one entity and returns a state object whose destructor undoes the
 * switch. CheckTarget, Execute and that destructor all find the extension through CrushOf, so the
 * state looks it up afresh from its target when it ends.
 */
#include "game/gamemod/simulation/actions/setcrushmodeaction.h"

#include <string>

#include "engine/corvane/entity/entity.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/targetvalidation.h"
#include "game/gamemod/simulation/extensions/crushext.h"
#include "game/gamemod/simulation/propertybags/crushextinfo.h"

namespace
{
// Null both for a target without an entity and for an entity without the extension, so callers
// need one test.
CrushExt* CrushOf(const Target& target)
{
    const Entity* entity = target.GetEntity();
    return entity != nullptr ? CrushExt::Of(*entity) : nullptr;
}
}  // namespace

bool SetCrushModeAction::Load(AttributesInterface& attributes)
{
    std::string name;
    prop::GetStringWithDefault(attributes, "crush_mode", "crush_off", kMaxModeLength, name);
    crushMode = CrushModeFromName(name);
    return true;
}

bool SetCrushModeAction::CheckTarget(const ConstOwnerPointer&, const Target& target) const
{
    return CrushOf(target) != nullptr;
}

std::unique_ptr<Action> SetCrushModeAction::Execute(const ConstOwnerPointer& owner,
                                                    const Target& target,
                                                    const ActionExecuteContext&) const
{
    const Entity* entity = target.GetEntity();
    CrushExt* crush = CrushOf(target);
    // A non-null crush implies a non-null entity, so the crush test has to stay ahead of the
    // entity dereference.
    if (!IsOwnerValid(owner) || crush == nullptr || !entity->IsAliveAndSpawned())
    {
        return nullptr;
    }
    crush->SetCrushMode(crushMode);
    // Refreshing after the mode change, as the destructor does too, lets it run with the new mode
    // in place.
    crush->RefreshExecution();
    return std::make_unique<SetCrushModeActionState>(OwnerAsTarget(owner), target);
}

SetCrushModeActionState::~SetCrushModeActionState()
{
    if (CrushExt* crush = CrushOf(GetTarget()))
    {
        crush->ResetCrushMode();
        crush->RefreshExecution();
    }
}
