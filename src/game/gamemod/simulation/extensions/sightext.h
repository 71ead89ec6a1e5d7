#pragma once

// How far an entity sees (on every entity with "sight_ext"): its current sight and keen-sense
// radii, and where the fog of war last registered its sight (the cell, the radii applied and
// whether it is applied), which the players' fog of war reads and writes. The radii start as
// the blueprint's; the sight radius is kept within 0..127. Not saved: the fog of war rebuilds
// the registration after a load.

#include <cstdint>
#include <memory>

#include "engine/corvane/controller/entityextension.h"
#include "game/gamemod/simulation/extensionentry.h"

class Entity;

class SightExt : public EntityExtension
{
public:
    static constexpr float kSightRadiusMax = 127.0f;
    static constexpr float kNotRegistered = 3.4028235e38f;

    // Where the fog of war last registered the entity's sight.
    struct LastFOW
    {
        int32_t cX = -1;
        int32_t cZ = -1;
        float sightRadius = kNotRegistered;
        float detectRadius = kNotRegistered;
    };

    explicit SightExt(EntityController& controller);
    static std::unique_ptr<Extension> Make(EntityController& controller,
                                           const EntityExtensionEntry& entry);
    // The entity's sight extension, else null.
    static SightExt* Of(const Entity& entity);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "SightExt"; }
    // The base's entries, then "Type: SightExt": "lastFOW.cX", "lastFOW.cZ",
    // "lastFOW.sightRadius", "lastFOW.detectRadius", "InFOW", "sightRadius",
    // "m_keenSenseRadius", "modifiersInitialized", "MineRevealTicks".
    void GetSyncToken(CRCBlock& block) const override;

    float GetSightRadius() const { return m_sightRadius; }
    // Clamped to 0..127.
    void SetSightRadius(float radius);
    float GetKeenSenseRadius() const { return m_keenSenseRadius; }
    void SetKeenSenseRadius(float radius) { m_keenSenseRadius = radius; }

    // The fog of war's registration
    LastFOW lastFOW;
    bool inFOW = false;

private:
    float m_sightRadius = 0.0f;
    float m_keenSenseRadius = 0.0f;
    int32_t m_mineRevealTicks = 0;
    bool m_modifiersInitialized = false;
};
