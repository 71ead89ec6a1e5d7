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
    static const Dictionary::Key s_section = keyedCRCEntry::s_dictionary.GetKey("Type: CostExt");
    static const Dictionary::Key s_resources = keyedCRCEntry::s_dictionary.GetKey("m_resources");
    EntityExtension::GetSyncToken(block);
    PushCRCSection(block, s_section);
    for (size_t kind = 0; kind < ResourceAmount::kKinds; ++kind)
    {
        AddCRCValue(block, s_resources, m_resources[kind]);
    }
    PopCRCSection(block);
}
