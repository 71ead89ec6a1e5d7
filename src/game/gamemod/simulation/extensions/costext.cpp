/*
 * Gives an entity a fixed record of its cost: the constructor asks the blueprint's cost info for
 * this entity's price and stores it, and the sync token later reports the stored amounts without
 * computing them again.
 */
#include "game/gamemod/simulation/extensions/costext.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/costextinfo.h"

namespace
{
ResourceAmount CostOf(const Entity& entity)
{
    const auto* info = QueryOfGroupType<CostExtInfo>(entity.GetBlueprint());
    // A blueprint without cost info yields a default ResourceAmount, so the constructor needs no
    // special case.
    return info != nullptr ? info->GetCostForEntity(entity) : ResourceAmount{};
}
}  // namespace

CostExt::CostExt(EntityController& controller)
    : EntityExtension(controller, EXTF_None), m_resources(CostOf(GetEntity()))
{
}

std::unique_ptr<Extension> CostExt::Make(EntityController& controller, const EntityExtensionEntry&)
{
    return std::make_unique<CostExt>(controller);
}

int32_t CostExt::GetExtensionID() const
{
    return EXTID_Cost;
}

void CostExt::GetSyncToken(CRCBlock& block) const
{
    // The run below spells out one "m_resources" label and one value per resource kind, so a fifth
    // kind must stop the build here until both lists grow.
    static_assert(ResourceAmount::kKinds == 4);
    static const CRCRun s_run{"ExtensionID",
                              "Type: CostExt",
                              "m_resources",
                              "m_resources",
                              "m_resources",
                              "m_resources",
                              ""};
    s_run.Add(block, GetTokenID(), CRCOpen{}, m_resources[0], m_resources[1], m_resources[2],
              m_resources[3], CRCClose{});
}
