/*
 * Gathers splat texture keys into a vector that the caller owns, either by a recursive visit of
 * action descriptions or straight from a weapon bag.
 */
#include "game/gamemod/simulation/actions/actionprecache.h"

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "game/gamemod/simulation/actions/applydeformationaction.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"

bool ActionPrecacheVisitor::Visit(const ActionInfo& info)
{
    if (const auto* deformation = dynamic_cast<const ApplyDeformationAction*>(&info))
    {
        deformation->CollectSplatTextureKeys(m_textureKeys);
    }
    // Runs for deformation actions too, so one nested below another is still reached; the
    // recursion ends at descriptions without children.
    info.VisitChildren(*this);
    return true;
}

void CollectSplatTextureKeys(const ActionList& list, std::vector<Dictionary::Key>& textureKeys)
{
    ActionPrecacheVisitor visitor(textureKeys);
    for (const ActionInfo* info : list)
    {
        // Null list entries are skipped, since Visit takes a reference.
        if (info != nullptr)
        {
            visitor.Visit(*info);
        }
    }
}

void CollectSplatTextureKeys(const PropertyBagGroup& blueprint,
                             std::vector<Dictionary::Key>& textureKeys)
{
    if (blueprint.GetType() != WeaponBag::kGroupType)
    {
        return;
    }
    if (const WeaponBag* weapon = Query<WeaponBag>(blueprint))
    {
        AppendSplatTextureKeys(weapon->areaEffect.terrainHit.splats, textureKeys);
    }
}
