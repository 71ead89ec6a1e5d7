/*
 * Pushes a move type onto a squad's extension and ties its removal to the life of a running state.
 * Load resolves the blueprint name to an ID, Execute pushes that ID with the priority, and the
 * state's destructor takes the same pair back. A process-wide flag, raised only around the push,
 * makes CheckTarget refuse nested overrides.
 */
#include "game/gamemod/simulation/actions/overridemovetypeactioninfo.h"

#include <string>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/extensions/squadmovetypeext.h"

namespace
{
// Raised while an override is pushed, for the whole process (one simulation step at a time).
bool s_applyingOverride = false;

SquadMoveTypeExt* TargetExtension(const Target& target)
{
    return target.GetKind() == Target::TK_Squad ? SquadMoveTypeExt::OfSquad(target.GetSquad())
                                                : nullptr;
}
}  // namespace

bool OverrideMoveTypeActionInfo::Load(AttributesInterface& attributes)
{
    std::string name;
    prop::GetStringWithDefault(attributes, "move_type", "move_type_bag\\normal_move",
                               kMaxNameLength, name);
    prop::GetFloatWithDefault(attributes, "priority", 0.0f, 10000.0f, 0.0f, priority);
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    // A missing manager and an unknown name both leave the group null, and are refused like a
    // group of another type.
    const PropertyBagGroup* group = groups != nullptr ? groups->GetGroup(name) : nullptr;
    if (group == nullptr || group->GetType() != BGT_MoveType)
    {
        dbContent::LogMessage(
            dbContent::MT_Error, dbContent::CT_Blueprint, attributes.GetRelativeName().c_str(),
            "override_move_type_action: the move_type '%s' %s", name.c_str(), kUnknownMoveType);
        return false;
    }
    // Set only after the type test, so a refused load leaves moveType unchanged, while priority
    // has already been read.
    moveType = group->GetID();
    return true;
}

bool OverrideMoveTypeActionInfo::CheckTarget(const ConstOwnerPointer&, const Target& target) const
{
    // The flag is not kept per squad: while it is raised, a target on a different squad is refused
    // as well.
    return !s_applyingOverride && TargetExtension(target) != nullptr;
}

std::unique_ptr<Action> OverrideMoveTypeActionInfo::Execute(const ConstOwnerPointer& owner,
                                                            const Target& target,
                                                            const ActionExecuteContext&) const
{
    if (!CheckTarget(owner, target))
    {
        return nullptr;
    }
    // The flag must be raised before AddOverride and lowered straight after. A nested Execute
    // during the push then fails CheckTarget and returns null, creating no state that would later
    // remove an override. Leaving it raised would refuse all later overrides.
    s_applyingOverride = true;
    TargetExtension(target)->AddOverride(priority, moveType);
    s_applyingOverride = false;
    return std::make_unique<OverrideMoveTypeActionState>(OwnerAsTarget(owner), target, moveType,
                                                         priority);
}

OverrideMoveTypeActionState::OverrideMoveTypeActionState(const Target& owner, const Target& target,
                                                         uint32_t moveType, float priority)
    : ActionState(owner, target), m_moveType(moveType), m_priority(priority)
{
}

OverrideMoveTypeActionState::~OverrideMoveTypeActionState()
{
    if (SquadMoveTypeExt* extension = TargetExtension(GetTarget()))
    {
        // Priority and move type must match what Execute pushed, hence the state's own copies. The
        // priority comes first here, unlike in the constructor.
        extension->RemoveOverride(m_priority, m_moveType);
    }
}
