/*
 * Changes the crush box of entities by handing a centre offset and a scale per axis to their crush
 * extension. Load reads the raw blueprint values, Apply turns zero scales into neutral ones on the
 * way out, and Reset writes the neutral box. All of them find the extension through the same
 * lookup, which WithCrush also uses to filter a target's entities.
 */
#include "game/gamemod/simulation/actions/crushboxoffset.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/targetentities.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/crushext.h"

namespace
{
// An entity without a controller gives null, just like one whose controller has no crush
// extension.
CrushExt* CrushOf(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    return controller != nullptr ? ExtensionCast<CrushExt*>(controller->QI(EXTID_Crush)) : nullptr;
}

float NeutralScale(float value)
{
    return value == 0.0f ? 1.0f : value;
}
}  // namespace

void CrushBoxOffset::Load(AttributesInterface& attributes)
{
    prop::GetFloatWithDefault(attributes, "offset_scale_x", 0.0f, scale.x);
    prop::GetFloatWithDefault(attributes, "offset_scale_y", 0.0f, scale.y);
    prop::GetFloatWithDefault(attributes, "offset_scale_z", 0.0f, scale.z);
    prop::GetFloatWithDefault(attributes, "offset_centre_x", 0.0f, centre.x);
    prop::GetFloatWithDefault(attributes, "offset_centre_y", 0.0f, centre.y);
    prop::GetFloatWithDefault(attributes, "offset_centre_z", 0.0f, centre.z);
}

// The stored scale stays as read; the neutral values exist only in the local copy. A scale of (2,
// 0, 0) is applied as (2, 1, 1). The entity pointers are dereferenced unchecked, so the list must
// hold no null.
void CrushBoxOffset::Apply(const std::vector<Entity*>& entities) const
{
    const Math::Vector3f applied{NeutralScale(scale.x), NeutralScale(scale.y),
                                 NeutralScale(scale.z)};
    for (const Entity* entity : entities)
    {
        if (CrushExt* crush = CrushOf(*entity))
        {
            crush->SetCrushOffset(centre, applied);
        }
    }
}

// Writes fixed neutral values, not the ones in force before Apply, so whichever offset was set
// last is gone as well.
void CrushBoxOffset::Reset(const std::vector<Entity*>& entities)
{
    for (const Entity* entity : entities)
    {
        if (CrushExt* crush = CrushOf(*entity))
        {
            crush->SetCrushOffset({0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f});
        }
    }
}

std::vector<Entity*> CrushBoxOffset::WithCrush(const Target& target)
{
    std::vector<Entity*> found;
    for (Entity* entity : GetTargetEntities(target))
    {
        if (CrushOf(*entity) != nullptr)
        {
            found.push_back(entity);
        }
    }
    return found;
}
