#pragma once

// How far an entity sees (on every entity with "sight_ext"): its current sight and keen-sense
// radii, and where the fog of war last registered its sight (the cell, the radii applied and
// whether it is applied), which the players' fog of war reads and writes. The radii start as
// the blueprint's; the sight radius is kept within 0..127. While the entity has an owner the
// extension executes: every 8 ticks (spread by entity id) it recomputes the sight radius from
// its modifiers (4 while under construction or dead, 0 outside the world), and a detector
// reveals the camouflaged enemies within its sight. When it dies, its owner's team sees the
// area around it (with the sight radius it had) for the blueprint's reveal time. Saved (chunk
// "SGHT"): the radii, the detector countdown and whether the radius was computed, so that the fog
// of war registers after a load what it registered before, and the last registration (cell,
// radii, whether it stands; version 2): the fog of war's rebuild after a load registers the
// sources that stood where they stood, and a source no longer registered keeps its last values.

#include <cstdint>
#include <memory>

#include "engine/corvane/controller/entityextension.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"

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

    static constexpr int32_t kUpdatePeriod = 8;
    static constexpr float kConstructionSight = 4.0f;
    static constexpr uint32_t kSightModifier = 10;
    static constexpr uint32_t kMineDetectorModifier = 45;
    // The fog-of-war reveal kind of the area a dying entity leaves revealed.
    static constexpr uint8_t kDeathRevealKind = 2;

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "SightExt"; }
    // Events 0 (placed), 1 (removed), 2 (killed), 4 (the step) and 15 (owner changed).
    void OnEvent(const SimEvent& event) override;
    void SaveExt(fs::Chunky& chunky) const override;
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;
    // The sight radius from the blueprint and modifiers, as the step does it.
    void UpdateSightRadius();
    bool AreModifiersInitialized() const { return m_modifiersInitialized; }
    // Whether the step of this tick recomputes the radius.
    static bool IsUpdateTick(uint32_t tick, uint32_t entityID);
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
    // Loaded: the source was registered when the game was saved (the fog of war's rebuild
    // after the load registers it again and clears this).
    bool registeredAtSave = false;

private:
    static constexpr uint32_t kSightChunkVersion = 2;

    void RefreshExecution();
    void DetectMines();
    // The owner's team sees the area where the entity died, for the blueprint's reveal time.
    void RevealAreaOnDeath() const;

    float m_sightRadius = 0.0f;
    float m_keenSenseRadius = 0.0f;
    int32_t m_mineRevealTicks = 0;
    bool m_modifiersInitialized = false;
};
