/*
 * Load builds the rotation matrix once from the angle, and Execute combines it with the position
 * of each entity it is run on. No running action results.
 */
#include "game/gamemod/simulation/actions/settransformaction.h"

#include "engine/corvane/entity/entity.h"
#include "engine/math/scalar.h"
#include "engine/util/attrib/propreaders.h"

bool SetTransformAction::Load(AttributesInterface& attributes)
{
    float angle = 0.0f;
    prop::GetFloatWithDefault(attributes, "rotation", 0.0f, 6.2831855f, 0.0f, angle);
    const float c = Math::CosF(angle);
    const float s = Math::SinF(angle);
    rotation = Math::Matrix43f::Identity();
    // At a quarter turn c is 0 and s is 1, so the third row becomes (1, 0, 0): local z then points
    // along +x.
    rotation.SetRow(0, {c, 0.0f, -s});
    rotation.SetRow(1, {0.0f, 1.0f, 0.0f});
    rotation.SetRow(2, {s, 0.0f, c});
    return true;
}

std::unique_ptr<Action> SetTransformAction::Execute(const ConstOwnerPointer&, const Target& target,
                                                    const ActionExecuteContext&) const
{
    Entity* entity = target.GetKind() == Target::TK_Entity ? target.GetEntity() : nullptr;
    if (entity != nullptr)
    {
        // Execute works on a copy because the loaded rotation is shared by later runs; row 3 holds
        // the translation.
        Math::Matrix43f transform = rotation;
        transform.SetRow(3, entity->GetPosition());
        entity->SetTransform(transform);
    }
    return nullptr;
}
