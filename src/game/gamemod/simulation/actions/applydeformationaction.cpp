/*
 * Builds a transform from the target, passes it with the loaded description to the deformation
 * call, and then places the splat with that same transform. When the action is undoable, a command
 * state is created first and lends out a sink through which the undo record reaches it later. That
 * state is what Execute returns; otherwise the caller gets null.
 */
#include "game/gamemod/simulation/actions/applydeformationaction.h"

#include "engine/corvane/entity/entity.h"
#include "engine/math/matrix.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/core/terrainmarkservice.h"

namespace
{
// The entity's place: its heading as the Z row, up as the Y row.
Math::Matrix43f EntityTransform(const Entity& entity)
{
    // The X row is the cross product of up and heading. For a heading of (0, 0, 1) it is (1, 0,
    // 0), so the rotation part is the identity and only the position row moves the result.
    const Math::Vector3f forward = entity.GetHeading();
    const Math::Vector3f up{0.0f, 1.0f, 0.0f};
    Math::Matrix43f transform;
    transform.SetRow(0, Math::Cross(up, forward));
    transform.SetRow(1, up);
    transform.SetRow(2, forward);
    transform.SetRow(3, entity.GetPosition());
    return transform;
}
}  // namespace

bool ApplyDeformationAction::Load(AttributesInterface& attributes)
{
    LoadDeformDesc("deform_decal", attributes, description);
    LoadSplatList(attributes, splats);
    float scale[2] = {1.0f, 1.0f};
    const float defaults[2] = {1.0f, 1.0f};
    prop::LoadVector(attributes, "scale", scale, defaults);
    // Assigned after LoadDeformDesc, so the scale read here replaces whatever that call left in
    // the description.
    description.scale = {scale[0], scale[1]};
    prop::GetBoolWithDefault(attributes, "undoable", false, undoable);
    return true;
}

bool ApplyDeformationAction::CheckTarget(const ConstOwnerPointer&, const Target& target) const
{
    return target.GetEntity() != nullptr || target.GetKind() == Target::TK_Position;
}

std::unique_ptr<Action> ApplyDeformationAction::Execute(const ConstOwnerPointer& owner,
                                                        const Target& target,
                                                        const ActionExecuteContext&) const
{
    if (!CheckTarget(owner, target))
    {
        return nullptr;
    }
    // Both stay empty unless the action is undoable, so the deformation then receives an empty
    // sink and the function returns null.
    std::unique_ptr<ApplyDeformationCommandState> state;
    TerrainDeformManager::UndoSink sink;
    if (undoable)
    {
        state = std::make_unique<ApplyDeformationCommandState>(OwnerAsTarget(owner), target);
        sink = state->MakeUndoSink();
    }
    Math::Matrix43f transform;
    if (target.GetKind() == Target::TK_Position)
    {
        // A position carries no heading, so the other rows keep what the matrix's default
        // constructor gave them.
        transform.SetRow(3, target.GetPosition());
    }
    else if (target.GetKind() == Target::TK_Entity && target.GetEntity() != nullptr)
    {
        transform = EntityTransform(*target.GetEntity());
    }
    else
    {
        return state;
    }
    ApplyDeformationAt(transform, std::move(sink), description);
    PlaceSplatForDeformation(description, transform, splats, -1);
    return state;
}

// Takes the same path as a normal execution, with an empty owner; CheckTarget ignores the owner,
// so that does not block it.
std::unique_ptr<Action> ApplyDeformationAction::ExecuteOnTarget(const Target& target) const
{
    return Execute(ConstOwnerPointer(), target, ActionExecuteContext());
}

void ApplyDeformationAction::CollectSplatTextureKeys(std::vector<Dictionary::Key>& keys) const
{
    AppendSplatTextureKeys(splats, keys);
}

ApplyDeformationCommandState::ApplyDeformationCommandState(const Target& owner,
                                                           const Target& target)
    : ActionCommand(owner, target), m_slot(std::make_shared<UndoSlot>())
{
}

// The lambda captures the weak reference and not the command itself, so it may run after the
// command is destroyed. The lock then fails and the undo record is freed with the argument.
TerrainDeformManager::UndoSink ApplyDeformationCommandState::MakeUndoSink() const
{
    std::weak_ptr<UndoSlot> token = m_slot;
    return [token](std::unique_ptr<TerrainDeformUndo> undo)
    {
        if (const std::shared_ptr<UndoSlot> slot = token.lock())
        {
            slot->undo = std::move(undo);
        }
    };
}

void ApplyDeformationCommandState::Stop()
{
    if (m_slot == nullptr)
    {
        return;
    }
    // The record is moved out before the slot is released, since the slot would otherwise destroy
    // it. The null slot also marks the command as stopped, which makes a second call return early.
    std::unique_ptr<TerrainDeformUndo> undo = std::move(m_slot->undo);
    m_slot.reset();
    TerrainMarkService* service = TerrainMarkService::Instance();
    if (undo != nullptr && service != nullptr)
    {
        service->UndoDeformation(std::move(undo));
    }
}
