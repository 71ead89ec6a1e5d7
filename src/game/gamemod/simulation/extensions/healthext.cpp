#include "game/gamemod/simulation/extensions/healthext.h"

#include <algorithm>
#include <cmath>

#include "engine/corvane/entity/entity.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/blueprintaccess.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"

namespace
{
constexpr float kMinMaxHealth = 0.000001f;
constexpr float kDefaultHitpoints = 50.0f;
constexpr uint32_t kHealthMaximumModifier = 0;
}  // namespace

HealthExt::HealthExt(EntityController& controller)
    : EntityExtension(controller, EXTF_None), m_health(GetMaxHealth())
{
}

std::unique_ptr<Extension> HealthExt::Make(EntityController& controller,
                                           const EntityExtensionEntry&)
{
    return std::make_unique<HealthExt>(controller);
}

int32_t HealthExt::GetExtensionID() const
{
    return EXTID_Health;
}

float HealthExt::GetMaxHealth() const
{
    if (m_cachedMaxHealth == kMaxHealthNotCached)
    {
        const float hitpoints = BlueprintAccess::Instance().GetValue(
            GetEntity().GetBlueprint(), "health_ext", "hitpoints", kDefaultHitpoints);
        const float modified = BlueprintCostModifiers::Instance().ModifyEntityValue(
            hitpoints, &GetEntity(), kHealthMaximumModifier);
        m_cachedMaxHealth = std::max(modified, kMinMaxHealth);
    }
    return m_cachedMaxHealth;
}

void HealthExt::InvalidateCaches()
{
    m_cachedMaxHealth = kMaxHealthNotCached;
    GetMaxHealth();
}

void HealthExt::SetHealth(float health)
{
    m_health = std::clamp(health, 0.0f, GetMaxHealth());
}

void HealthExt::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section = keyedCRCEntry::s_dictionary.GetKey("Type: HealthExt");
    static const Dictionary::Key s_health = keyedCRCEntry::s_dictionary.GetKey("Health");
    static const Dictionary::Key s_construction =
        keyedCRCEntry::s_dictionary.GetKey("UnderConstruction");
    EntityExtension::GetSyncToken(block);
    PushCRCSection(block, s_section);
    AddCRCValue(block, s_health, m_health);
    AddCRCValue(block, s_construction, m_underConstruction);
    PopCRCSection(block);
}

void HealthExt::SaveExt(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk("HLTH", 1);
    chunky.GetAdapter().WriteFloat(m_health);
    chunky.GetAdapter().WriteBool(m_underConstruction);
    chunky.PopChunk();
}

bool HealthExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    if (!EntityExtension::LoadExt(chunky, version))
    {
        return false;
    }
    chunky.ReadDataChunk("HLTH", 1);
    const float health = chunky.GetAdapter().ReadFloat();
    const bool underConstruction = chunky.GetAdapter().ReadBool();
    chunky.PopChunk();
    // A value out of range (or not a number) reads as the nearest valid one.
    SetHealth(std::isnan(health) ? 0.0f : health);
    m_underConstruction = underConstruction;
    return true;
}
