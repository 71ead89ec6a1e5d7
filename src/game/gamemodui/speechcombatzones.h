#pragma once

// Where the fighting is, as speech sees it: up to 16 combat zones, each a circle on the ground
// with a count of the attacks in it and a lifetime renewed by each attack. An attack near the
// centre of an active zone joins it and grows it; any other opens a new zone in a free slot, or
// in place of the zone with the least lifetime left. Zones end when their lifetime runs out.
// Every operation takes the zones' own (recursive) lock: attacks arrive with the speech
// manager's game events, the ageing, the copies and the debug display come from the UI's frame.
// The debug display draws the zones into the debug-render frame "scbt_zones".

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/math/vector.h"

class Entity;

// The tuning the zones follow (the speech tuning's combat-zone keys).
struct SpeechCombatZoneSettings
{
    float minRadius = 10.0f;
    float maxRadius = 60.0f;
    float incPerAttack = 1.0f;
    float lifetimeSeconds = 2.0f;
    // An attack within this fraction of a zone's radius from its centre joins the zone.
    float newZoneThreshold = 0.5f;
};

class SpeechCombatZones
{
public:
    static constexpr uint32_t kSlotCount = 16;

    struct Zone
    {
        float x = 0.0f;
        float z = 0.0f;
        float radius = 0.0f;
        float lifetime = 0.0f;
        uint32_t attacks = 0;
    };

    // What the music reads of an active zone.
    struct ZoneCopy
    {
        float x = 0.0f;
        float z = 0.0f;
        float radius = 0.0f;
    };

    static constexpr const char* kDebugFrame = "scbt_zones";

    explicit SpeechCombatZones(const SpeechCombatZoneSettings& settings = {});

    // An attack at the position (x and z); at the entity's position (nothing for null).
    void AddAttack(const Math::Vector3f& position);
    void AddAttack(const Entity* entity);
    // The first active zone, in the order they became active, whose radius (times the
    // threshold when asked) reaches the position, distances compared inclusively; null when
    // none. The zone stays valid until the next change.
    const Zone* FindZone(const Math::Vector3f& position, bool withThreshold) const;
    // Every active zone's lifetime drops by the seconds; one that runs out ends. Then the
    // debug display, when on, is drawn again.
    void Update(float seconds);
    // The active zones' centres and radii, in the order they became active.
    std::vector<ZoneCopy> CopyZones() const;
    // Switching on keeps the frame "scbt_zones" from being emptied every frame and shows it;
    // switching off empties and hides it.
    void SetDebugDisplay(bool on);
    bool IsDebugDisplay() const;

    // The active zones' slots, in the order they became active.
    std::vector<uint32_t> GetActiveSlots() const;
    const Zone& GetSlot(uint32_t slot) const { return m_slots[slot]; }

private:
    uint32_t TakeSlot();
    void DrawDebugDisplay() const;

    SpeechCombatZoneSettings m_settings;
    std::array<Zone, kSlotCount> m_slots{};
    std::vector<uint32_t> m_active;
    bool m_debugDisplay = false;
    mutable std::recursive_mutex m_mutex;
};
