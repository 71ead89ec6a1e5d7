#include "game/gamemodui/speechcombatzones.h"

#include <algorithm>

#include "engine/corvane/entity/entity.h"

namespace
{
float DistanceSquared(const SpeechCombatZones::Zone& zone, const Math::Vector3f& position)
{
    const float dx = position.x - zone.x;
    const float dz = position.z - zone.z;
    return dx * dx + dz * dz;
}
}  // namespace

SpeechCombatZones::SpeechCombatZones(const SpeechCombatZoneSettings& settings)
    : m_settings(settings)
{
    if (m_settings.minRadius > m_settings.maxRadius)
    {
        std::swap(m_settings.minRadius, m_settings.maxRadius);
    }
    m_active.reserve(kSlotCount);
}

void SpeechCombatZones::AddAttack(const Entity* entity)
{
    if (entity != nullptr)
    {
        AddAttack(entity->GetPosition());
    }
}

void SpeechCombatZones::AddAttack(const Math::Vector3f& position)
{
    std::lock_guard lock(m_mutex);
    for (uint32_t slot : m_active)
    {
        Zone& zone = m_slots[slot];
        const float reach = m_settings.newZoneThreshold * zone.radius;
        if (DistanceSquared(zone, position) <= reach * reach)
        {
            ++zone.attacks;
            zone.lifetime = m_settings.lifetimeSeconds;
            zone.radius = std::min(zone.radius + m_settings.incPerAttack, m_settings.maxRadius);
            return;
        }
    }
    const uint32_t slot = TakeSlot();
    Zone& zone = m_slots[slot];
    zone.x = position.x;
    zone.z = position.z;
    zone.attacks = 1;
    zone.lifetime = m_settings.lifetimeSeconds;
    zone.radius = std::min(m_settings.minRadius + m_settings.incPerAttack, m_settings.maxRadius);
    m_active.push_back(slot);
}

uint32_t SpeechCombatZones::TakeSlot()
{
    uint32_t least = 0;
    for (uint32_t slot = 0; slot < kSlotCount; ++slot)
    {
        if (std::find(m_active.begin(), m_active.end(), slot) == m_active.end())
        {
            return slot;
        }
        if (m_slots[slot].lifetime < m_slots[least].lifetime)
        {
            least = slot;
        }
    }
    // A zone taken over starts again as a new one, at the end of the active order.
    m_active.erase(std::find(m_active.begin(), m_active.end(), least));
    return least;
}

const SpeechCombatZones::Zone* SpeechCombatZones::FindZone(const Math::Vector3f& position,
                                                           bool withThreshold) const
{
    std::lock_guard lock(m_mutex);
    for (uint32_t slot : m_active)
    {
        const Zone& zone = m_slots[slot];
        const float reach = withThreshold ? zone.radius * m_settings.newZoneThreshold : zone.radius;
        if (DistanceSquared(zone, position) <= reach * reach)
        {
            return &zone;
        }
    }
    return nullptr;
}

void SpeechCombatZones::Update(float seconds)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_active,
                  [this, seconds](uint32_t slot)
                  {
                      Zone& zone = m_slots[slot];
                      zone.lifetime -= seconds;
                      if (zone.lifetime < 0.0f)
                      {
                          zone.lifetime = 0.0f;
                          return true;
                      }
                      return false;
                  });
}

std::vector<uint32_t> SpeechCombatZones::GetActiveSlots() const
{
    std::lock_guard lock(m_mutex);
    return m_active;
}
