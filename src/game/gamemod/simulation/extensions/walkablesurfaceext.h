#pragma once

// An object units can walk on (entity extension 27, on entities whose blueprint has
// "walkable_surface_ext" with a walkable model that read): once placed it registers the model
// with the collision system's walkable surfaces and enters the pathfinding maps again, so that
// they stamp the surface; it keeps the surface's damage level in step with the health
// extension's destruction state, and drops the entities that stood on parts that are gone.
// Its proxy goes when the entity is despawned, and when it dies if its health deletes it
// when dead.
//
// Saved: the damage level (chunk "WSEX" 1). A loaded surface takes it back and is registered
// as its entity is placed again, without entering the loaded maps anew (they hold its stamps
// as saved); the health extension's refresh while the game is loaded only restates the level.

#include <cstdint>
#include <memory>

#include "engine/corvane/collision/walkablesurfacesystem.h"
#include "engine/corvane/controller/entityextension.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"

class Entity;

class WalkableSurfaceExt : public EntityExtension
{
public:
    static constexpr uint32_t kSaveVersion = 1;

    explicit WalkableSurfaceExt(EntityController& controller);
    ~WalkableSurfaceExt() override;
    static std::unique_ptr<Extension> Make(EntityController& controller,
                                           const EntityExtensionEntry& entry);

    int32_t GetExtensionID() const override;
    void OnEvent(const SimEvent& event) override;
    const char* GetName() const override { return "WalkableSurfaceExt"; }
    uint32_t GetSaveVersion() const override { return kSaveVersion; }
    void SaveExt(fs::Chunky& chunky) const override;
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;

    // 0 intact .. 3 destroyed (the health extension's destruction state). With a proxy the
    // entity leaves pathfinding (when in it), takes the level and enters again, then the
    // entities that lost their footing are dropped; the same level again does all of it again.
    void SetDamageLevel(int32_t level);
    int32_t GetDamageLevel() const { return m_damageLevel; }
    // Null when the collision system refused the model, before placement and after removal.
    const WalkableSurfaceSystem::Proxy* GetSurface() const { return m_surface; }

    // The extension of an entity, or null.
    static WalkableSurfaceExt* Of(const Entity& entity);

private:
    void CreateSurface();
    void DeleteSurface();
    void DropEntitiesOffSurface();
    void DropEntity(Entity& entity);

    // The proxy and the system that made it (the world's collision system).
    WalkableSurfaceSystem::Proxy* m_surface = nullptr;
    WalkableSurfaceSystem* m_system = nullptr;
    int32_t m_damageLevel = WalkableSurfaceSystem::kIntact;
    // Set by a load until the game-loaded event.
    bool m_loading = false;
};
