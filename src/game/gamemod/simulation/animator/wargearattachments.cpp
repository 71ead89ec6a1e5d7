/*
 * Switches a wargear's render models on or off on an entity's visual. Names are looked up as
 * property bag groups, the wargear's bag yields model keys, and each key becomes two text
 * variables and an event on the animator. Unknown names end quietly.
 */
#include "game/gamemod/simulation/animator/wargearattachments.h"

#include <vector>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "game/gamemod/simulation/animator/actoranimator.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/wargear.h"

void SetAnimatorAttachment(uint32_t entityID, dca::Key model, bool attach)
{
    SetAnimatorAttachment(AnimatorDispatch::Instance(), entityID, model, attach);
}

void SetAnimatorAttachment(ActorAnimator& animator, uint32_t entityID, dca::Key model, bool attach)
{
    // Looked up once, on the first call.
    static const dca::Key s_attachmentAction = dca::GetKey("system\\animator_attachment");
    animator.SetTextVariable(entityID, "enable", attach ? "true" : "");
    animator.SetTextVariable(entityID, "attachment_name", dca::GetString(model));
    // Fired last: both variables must describe this model first, and the next model overwrites
    // them.
    animator.FireEvent(entityID, dca::GetString(s_attachmentAction));
}

void ShowWargearAttachments(ActorAnimator& animator, uint32_t entityID, std::string_view wargear,
                            std::string_view squadBlueprint, std::u16string_view chapterName,
                            int32_t level, bool attach)
{
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    const PropertyBagGroup* group =
        groups != nullptr && !wargear.empty() ? groups->GetGroup(wargear) : nullptr;
    const Wargear* bag = group != nullptr && group->GetType() == Wargear::kGroupType
                             ? QueryWargearBag(group)
                             : nullptr;
    // Also covers a null manager, which leaves the bag null, so the squad lookup below can use the
    // manager unchecked.
    if (bag == nullptr)
    {
        return;
    }
    const PropertyBagGroup* squad =
        !squadBlueprint.empty() ? groups->GetGroup(squadBlueprint) : nullptr;
    // A group of another type counts as no squad; the wargear is still shown.
    if (squad != nullptr && squad->GetType() != BGT_Squad)
    {
        squad = nullptr;
    }
    std::vector<dca::Key> models;
    bag->GetChapterRenderModels(chapterName, models);
    // The squad and level matter only when the chapter gives no models. A list holding just
    // INVALID is not empty, so it shows nothing.
    if (models.empty())
    {
        bag->GetRenderModels(squad, level, models);
    }
    for (const dca::Key model : models)
    {
        if (model != dca::Key::INVALID)
        {
            SetAnimatorAttachment(animator, entityID, model, attach);
        }
    }
}
