/*
 * Checks a target and starts a ScaleSimboxAction with the three loaded factors. Execute calls
 * CheckTarget first, because the action resizes entities as soon as it is constructed and tests
 * nothing itself. An axis missing from the attributes gets factor 1 and keeps its size.
 */
#include "game/gamemod/simulation/actions/scalesimboxactioninfo.h"

#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/scalesimboxaction.h"
#include "game/gamemod/simulation/actions/targetentities.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"

bool ScaleSimboxActionInfo::Load(AttributesInterface& attributes)
{
    prop::GetFloatWithDefault(attributes, "scale_x", 1.0f, scaleX);
    prop::GetFloatWithDefault(attributes, "scale_y", 1.0f, scaleY);
    prop::GetFloatWithDefault(attributes, "scale_z", 1.0f, scaleZ);
    return true;
}

bool ScaleSimboxActionInfo::CheckTarget(const ConstOwnerPointer&, const Target& target) const
{
    const Target::Kind kind = target.GetKind();
    if (kind != Target::TK_Entity && kind != Target::TK_Squad)
    {
        return false;
    }
    const BlueprintAccess& access = BlueprintAccess::Instance();
    // One entity with this bag is enough to refuse the whole squad, so a squad is never scaled in
    // part. A target that yields no entities passes, and its action then has nothing to resize.
    for (const Entity* entity : GetTargetEntities(target))
    {
        if (access.HasBag(entity->GetBlueprint(), "impass_ext"))
        {
            return false;
        }
    }
    return true;
}

std::unique_ptr<Action> ScaleSimboxActionInfo::Execute(const ConstOwnerPointer& owner,
                                                       const Target& target,
                                                       const ActionExecuteContext&) const
{
    if (!CheckTarget(owner, target))
    {
        return nullptr;
    }
    return std::make_unique<ScaleSimboxAction>(OwnerAsTarget(owner), target,
                                               Math::Vector3f{scaleX, scaleY, scaleZ});
}
