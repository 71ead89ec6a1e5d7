/*
 * Replaces both pass types of an entity's ground dynamics and puts them back when the running
 * state is destroyed. Execute writes the action's pass type straight into the dynamics and returns
 * a state that remembers the target. The old values are not saved: the destructor asks the
 * entity's moving extension for them.
 */
#include "game/gamemod/simulation/actions/passtypeaction.h"

#include <string>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/entity/entitydynamics.h"
#include "engine/util/crc/crcblock.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/dynamics/straightlinedynamics.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/movingext.h"
#include "game/gamemod/simulation/propertybags/jumpinfo.h"

namespace
{
constexpr int32_t kGroundDynamics = 0;
}  // namespace

bool PassTypeAction::Load(AttributesInterface& attributes)
{
    std::string name;
    // The load succeeds even when this gives -1; CheckTarget and Execute each test for that value.
    passType = PassTypeID(ReadPassType(attributes, "pass_type", name));
    return true;
}

StraightLineDynamics* PassTypeAction::TargetGroundDynamics(const Target& target)
{
    const Entity* entity = target.GetKind() == Target::TK_Entity ? target.GetEntity() : nullptr;
    const EntityController* controller = entity != nullptr ? entity->GetController() : nullptr;
    // Null passes down the chain, so a target that is no entity, a missing controller and a mover
    // of another dynamics type all give the same null result.
    StraightLineDynamics* dynamics =
        controller != nullptr ? StraightLineDynamics::OfMover(*controller) : nullptr;
    return dynamics != nullptr && dynamics->GetDynamicsType() == kGroundDynamics ? dynamics
                                                                                 : nullptr;
}

bool PassTypeAction::CheckTarget(const ConstOwnerPointer&, const Target& target) const
{
    return passType != -1 && TargetGroundDynamics(target) != nullptr;
}

std::unique_ptr<Action> PassTypeAction::Execute(const ConstOwnerPointer& owner,
                                                const Target& target,
                                                const ActionExecuteContext&) const
{
    // Makes the same tests as CheckTarget, but keeps the pointer so that the dynamics are looked
    // up only once.
    StraightLineDynamics* dynamics = passType != -1 ? TargetGroundDynamics(target) : nullptr;
    if (dynamics == nullptr)
    {
        return nullptr;
    }
    // The base pass type comes first and the current one second, as in the destructor; here both
    // get the same value.
    dynamics->SetPassTypes(passType, passType);
    return std::make_unique<PassTypeActionState>(OwnerAsTarget(owner), target);
}

PassTypeActionState::PassTypeActionState(const Target& owner, const Target& target)
    : ActionState(owner, target), m_stored(target)
{
}

PassTypeActionState::~PassTypeActionState()
{
    // Looked up afresh, because the entity or its dynamics may have changed since Execute. If the
    // dynamics are no longer of the ground type, nothing is restored.
    StraightLineDynamics* dynamics = PassTypeAction::TargetGroundDynamics(m_stored);
    const Entity* entity = m_stored.GetEntity();
    const EntityController* controller = entity != nullptr ? entity->GetController() : nullptr;
    const auto* moving = controller != nullptr
                             ? ExtensionCast<const MovingExt*>(controller->QI(EXTID_Moving))
                             : nullptr;
    if (dynamics != nullptr && moving != nullptr)
    {
        // Reading the values now keeps changes the moving extension made while the action ran.
        dynamics->SetPassTypes(moving->GetDefaultPassType(), moving->GetPassType());
    }
}

void PassTypeActionState::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section =
        keyedCRCEntry::s_dictionary.GetKey("PassTypeActionState");
    PushCRCSection(block, s_section);
    // The order of these tokens is part of the checksum, so reordering them changes the result.
    GetTarget().GetSyncToken(block);
    GetOwner().GetSyncToken(block);
    m_stored.GetSyncToken(block);
    PopCRCSection(block);
}
