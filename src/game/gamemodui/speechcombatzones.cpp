/*
 * Keeps a fixed pool of circles and a separate list of the slot numbers in use; that list sets the
 * order in which zones are matched, copied and drawn. An attack refreshes the first zone it falls
 * into or claims a slot through TakeSlot, and Update ages the zones and takes ended ones off the
 * list. A slot keeps its old position and radius after its zone ends, so only the list tells which
 * zones are active. The private helpers rely on their caller holding the lock.
 */
#include "game/gamemodui/speechcombatzones.h"

#include <algorithm>
#include <cstdio>

#include "engine/corvane/entity/entity.h"
#include "engine/math/colour.h"
#include "engine/util/debugrender.h"
#include "game/gamemod/simulation/dynamics/terraindebugshapes.h"

namespace
{
// Squared distance in the ground plane; height is ignored. Callers square their reach instead of
// taking a root.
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
    // With the radii in order, maxRadius is a true upper bound for the growth in AddAttack:
    // settings of 60 and 10 are used as 10 and 60.
    if (m_settings.minRadius > m_settings.maxRadius)
    {
        std::swap(m_settings.minRadius, m_settings.maxRadius);
    }
    // A slot is listed at most once, so this capacity is enough for good and later pushes don't
    // reallocate.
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
        // The first match in active order wins, even if a later zone's centre is nearer. With the
        // default settings a new zone has radius 10 + 1 = 11 and reaches 5.5, so an attack 5 away
        // joins it (25 <= 30.25); the radius becomes 12 and the reach 6. The centre stays where
        // the first attack fell.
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
    // A free slot (no lifetime left) is taken at once; otherwise the zone closest to its end,
    // the last of equal ones in slot order.
    uint32_t least = 0;
    for (uint32_t slot = 0; slot < kSlotCount; ++slot)
    {
        if (m_slots[slot].lifetime <= 0.0f)
        {
            least = slot;
            break;
        }
        if (m_slots[slot].lifetime <= m_slots[least].lifetime)
        {
            least = slot;
        }
    }
    // A zone taken over starts again as a new one, at the end of the active order.
    if (const auto found = std::find(m_active.begin(), m_active.end(), least);
        found != m_active.end())
    {
        // AddAttack pushes the slot again; left in the list as well, the zone would age twice per
        // Update. This also covers a zone at exactly 0, which Update still lists but the loop
        // above takes as free.
        m_active.erase(found);
    }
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
    // The predicate changes the zone it tests, which works because erase_if calls it once per
    // element. Only a lifetime below 0 ends a zone: 2.0 aged by 0.5 stands at 0.0 after four
    // updates, still active, and ends at the fifth.
    std::erase_if(m_active,
                  [this, seconds](uint32_t slot)
                  {
                      Zone& zone = m_slots[slot];
                      zone.lifetime -= seconds;
                      if (zone.lifetime < 0.0f)
                      {
                          // Exactly 0 marks the slot as free for TakeSlot.
                          zone.lifetime = 0.0f;
                          return true;
                      }
                      return false;
                  });
    if (m_debugDisplay)
    {
        DrawDebugDisplay();
    }
}

std::vector<SpeechCombatZones::ZoneCopy> SpeechCombatZones::CopyZones() const
{
    std::lock_guard lock(m_mutex);
    std::vector<ZoneCopy> zones;
    zones.reserve(m_active.size());
    for (uint32_t slot : m_active)
    {
        const Zone& zone = m_slots[slot];
        zones.push_back({zone.x, zone.z, zone.radius});
    }
    return zones;
}

void SpeechCombatZones::SetDebugDisplay(bool on)
{
    std::lock_guard lock(m_mutex);
    if (on && !m_debugDisplay)
    {
        DebugRender::SetAutoClear(kDebugFrame, false);
        DebugRender::SetDisplay(kDebugFrame, true);
    }
    else if (!on && m_debugDisplay)
    {
        DebugRender::Clear(kDebugFrame);
        DebugRender::SetDisplay(kDebugFrame, false);
    }
    m_debugDisplay = on;
}

bool SpeechCombatZones::IsDebugDisplay() const
{
    std::lock_guard lock(m_mutex);
    return m_debugDisplay;
}

void SpeechCombatZones::DrawDebugDisplay() const
{
    constexpr uint32_t kRadiusColour = 0xFF00FF00u;
    constexpr uint32_t kThresholdColour = 0xFF0000FFu;
    constexpr int32_t kSegments = 16;
    // Splits a packed colour into bytes, lowest first: 0xFF00FF00 gives 0, 255, 0, 255. The
    // circles need this form, while the text takes the packed value.
    const auto colour = [](uint32_t packed)
    {
        return Math::Colour{static_cast<uint8_t>(packed), static_cast<uint8_t>(packed >> 8),
                            static_cast<uint8_t>(packed >> 16), static_cast<uint8_t>(packed >> 24)};
    };
    // Automatic clearing is off while the display is on, so without this the shapes of earlier
    // updates would pile up.
    DebugRender::Clear(kDebugFrame);
    for (uint32_t slot : m_active)
    {
        const Zone& zone = m_slots[slot];
        const Math::Vector3f centre = TerrainDebugDraw::TerrainPoint(zone.x, zone.z, 0.0f);
        TerrainDebugDraw::DebugDrawTerrainCircle(kSegments, centre, zone.radius,
                                                 colour(kRadiusColour), kDebugFrame);
        TerrainDebugDraw::DebugDrawTerrainCircle(kSegments, centre,
                                                 zone.radius * m_settings.newZoneThreshold,
                                                 colour(kThresholdColour), kDebugFrame);
        char text[96];
        std::snprintf(text, sizeof text, "lifetime:%1.1f\natk count:%d\nradius:%1.1f",
                      static_cast<double>(zone.lifetime), static_cast<int>(zone.attacks),
                      static_cast<double>(zone.radius));
        DebugRender::Draw(DebugRender::Text3D{centre, text, kThresholdColour}, kDebugFrame);
    }
}

std::vector<uint32_t> SpeechCombatZones::GetActiveSlots() const
{
    std::lock_guard lock(m_mutex);
    return m_active;
}
