/*
 * Runs a list of sub-actions on the units inside a target's hold. HoldEntityOf filters the target,
 * RunOnOccupants walks the held squads and their members, and the derived hold-slot action reuses
 * both after disabling a slot. Both Execute methods finish their work in the call and return null.
 * The list is loaded, validated and visited by the base class for both forms.
 */
#include "game/gamemod/simulation/actions/occupantactions.h"

#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/simconversions.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/hold/hold.h"
#include "game/gamemod/simulation/hold/holdslot.h"
#include "game/gamemod/simulation/hold/holdslotmanager.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

namespace
{
// Returns the entity only when it has a hold extension, so callers may use that extension without
// another null check.
const Entity* HoldEntityOf(const Target& target)
{
    const Entity* entity = target.GetKind() == Target::TK_Entity ? target.GetEntity() : nullptr;
    return entity != nullptr && GetEntityHoldExt(entity) != nullptr ? entity : nullptr;
}
}  // namespace

bool OccupantDamageAction::Load(AttributesInterface& attributes)
{
    LoadActionListInTable(subactions, attributes, ActionInfoRegistry::Global(), "subactions");
    return true;
}

bool OccupantDamageAction::PostLoadValidate(const PropertyBagGroup& group)
{
    ValidateActionList(ActionInfoRegistry::Global(), group, subactions);
    return true;
}

bool OccupantDamageAction::VisitChildren(IActionInfoCallback& callback) const
{
    return VisitActionList(subactions, callback);
}

void OccupantDamageAction::RunOnOccupants(const Entity& hold, const ConstOwnerPointer& owner) const
{
    // Checked again here because this method is public and can be called with an entity that did
    // not pass through HoldEntityOf.
    const HoldExt* ext = GetEntityHoldExt(&hold);
    if (ext == nullptr || g_World == nullptr)
    {
        return;
    }
    // The list is copied: a sub-action may empty the hold while it runs.
    const std::vector<uint32_t> squads = ext->GetHold().GetSquadsHeld();
    for (uint32_t id : squads)
    {
        const Squad* squad = g_World->GetSquadFromID(id);
        for (Entity* member : GetSquadMembers(squad, false))
        {
            // Tested when the member's turn comes, so one that an earlier sub-action has killed is
            // skipped.
            if (member->IsAliveAndSpawned())
            {
                // A fresh target for each member: the sub-actions see the occupant, not the
                // building, while the owner is passed on unchanged.
                Target target;
                target.SetEntity(*member);
                ExecuteActionList(DefaultActionExecuteContext(), subactions, owner, target, 3u);
            }
        }
    }
}

std::unique_ptr<Action> OccupantDamageAction::Execute(const ConstOwnerPointer& owner,
                                                      const Target& target,
                                                      const ActionExecuteContext&) const
{
    if (const Entity* hold = HoldEntityOf(target))
    {
        RunOnOccupants(*hold, owner);
    }
    return nullptr;
}

bool HoldSlotAction::Load(AttributesInterface& attributes)
{
    // The base reads the sub-actions; its result can be ignored because it returns true on every
    // path.
    OccupantDamageAction::Load(attributes);
    float seconds = 0.0f;
    prop::GetFloatWithDefault(attributes, "disable_duration", 0.0f, 10000.0f, 0.0f, seconds);
    disableTicks = SecondsToTicks()(seconds);
    return true;
}

std::unique_ptr<Action> HoldSlotAction::Execute(const ConstOwnerPointer& owner,
                                                const Target& target,
                                                const ActionExecuteContext&) const
{
    const Entity* hold = HoldEntityOf(target);
    const Entity* executer = owner.GetEntity();
    // Unlike the base form, this one needs an owner entity, whose position picks the slot. Without
    // it the sub-actions do not run either.
    if (hold == nullptr || executer == nullptr)
    {
        return nullptr;
    }
    HoldExt* ext = GetEntityHoldExt(hold);
    // When no slot is found the disabling is skipped, but the occupants are still acted on.
    if (HoldSlot* slot = ext->GetHold().GetSlots().FindNearestSlot(executer->GetPosition()))
    {
        // Done before the sub-actions, so the slot is already disabled while they run.
        slot->DisableFor(disableTicks);
    }
    RunOnOccupants(*hold, owner);
    return nullptr;
}
