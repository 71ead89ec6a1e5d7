#include "game/gamemod/simulation/extensions/strategicpointext.h"

#include <algorithm>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/world.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"

StrategicPointExt::StrategicPointExt(EntityController& controller)
    : EntityExtension(controller, EXTF_None)
{
}

std::unique_ptr<Extension> StrategicPointExt::Make(EntityController& controller,
                                                   const EntityExtensionEntry&)
{
    return std::make_unique<StrategicPointExt>(controller);
}

int32_t StrategicPointExt::GetExtensionID() const
{
    return EXTID_StrategicPoint;
}

void StrategicPointExt::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section =
        keyedCRCEntry::s_dictionary.GetKey("Type: StrategicPointExt");
    static const Dictionary::Key s_state = keyedCRCEntry::s_dictionary.GetKey("CapState");
    EntityExtension::GetSyncToken(block);
    PushCRCSection(block, s_section);
    AddCRCValue(block, s_state, m_captureState);
    PopCRCSection(block);
}

void StrategicPointExt::AddAddon(const Entity& structure)
{
    if (std::find(m_addons.begin(), m_addons.end(), structure.GetID()) == m_addons.end())
    {
        m_addons.push_back(structure.GetID());
    }
}

size_t StrategicPointExt::CountAddons() const
{
    return static_cast<size_t>(std::count_if(
        m_addons.begin(), m_addons.end(),
        [](uint32_t id) { return g_World != nullptr && g_World->GetEntityFromID(id) != nullptr; }));
}

bool StrategicPointExt::CanAddAddon() const
{
    const PropertyBagGroup* blueprint = GetEntity().GetBlueprint();
    const StrategicPointExtInfo* info =
        blueprint != nullptr ? QueryStrategicPointExtInfo(*blueprint) : nullptr;
    return info == nullptr || info->maximumAddonStructures <= 0 ||
           CountAddons() < static_cast<size_t>(info->maximumAddonStructures);
}

const StrategicPointExt* GetEntityStrategicPointExt(const Entity* entity)
{
    const EntityController* controller = entity != nullptr ? entity->GetController() : nullptr;
    return controller != nullptr
               ? dynamic_cast<const StrategicPointExt*>(controller->QI(EXTID_StrategicPoint))
               : nullptr;
}
