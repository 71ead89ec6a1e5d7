#include "game/gamemod/simulation/extensions/sightext.h"

#include <algorithm>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"

SightExt::SightExt(EntityController& controller) : EntityExtension(controller, EXTF_None)
{
    const PropertyBagGroup* blueprint = GetEntity().GetBlueprint();
    const SightExtInfo* info = blueprint != nullptr ? QuerySightExtInfo(*blueprint) : nullptr;
    if (info != nullptr)
    {
        SetSightRadius(info->sightRadius);
        m_keenSenseRadius = info->keenSenseRadius;
    }
}

std::unique_ptr<Extension> SightExt::Make(EntityController& controller, const EntityExtensionEntry&)
{
    return std::make_unique<SightExt>(controller);
}

SightExt* SightExt::Of(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    return controller != nullptr ? dynamic_cast<SightExt*>(controller->QI(EXTID_Sight)) : nullptr;
}

int32_t SightExt::GetExtensionID() const
{
    return EXTID_Sight;
}

void SightExt::SetSightRadius(float radius)
{
    // NaN reads as 0.
    m_sightRadius = radius > 0.0f ? std::min(radius, kSightRadiusMax) : 0.0f;
}

void SightExt::GetSyncToken(CRCBlock& block) const
{
    static const auto key = [](const char* name)
    { return keyedCRCEntry::s_dictionary.GetKey(name); };
    static const Dictionary::Key s_section = key("Type: SightExt");
    static const Dictionary::Key s_cX = key("lastFOW.cX");
    static const Dictionary::Key s_cZ = key("lastFOW.cZ");
    static const Dictionary::Key s_lastSight = key("lastFOW.sightRadius");
    static const Dictionary::Key s_lastDetect = key("lastFOW.detectRadius");
    static const Dictionary::Key s_inFOW = key("InFOW");
    static const Dictionary::Key s_sight = key("sightRadius");
    static const Dictionary::Key s_keen = key("m_keenSenseRadius");
    static const Dictionary::Key s_modifiers = key("modifiersInitialized");
    static const Dictionary::Key s_mine = key("MineRevealTicks");
    EntityExtension::GetSyncToken(block);
    PushCRCSection(block, s_section);
    AddCRCValue(block, s_cX, lastFOW.cX);
    AddCRCValue(block, s_cZ, lastFOW.cZ);
    AddCRCValue(block, s_lastSight, lastFOW.sightRadius);
    AddCRCValue(block, s_lastDetect, lastFOW.detectRadius);
    AddCRCValue(block, s_inFOW, inFOW);
    AddCRCValue(block, s_sight, m_sightRadius);
    AddCRCValue(block, s_keen, m_keenSenseRadius);
    AddCRCValue(block, s_modifiers, m_modifiersInitialized);
    AddCRCValue(block, s_mine, m_mineRevealTicks);
    PopCRCSection(block);
}
