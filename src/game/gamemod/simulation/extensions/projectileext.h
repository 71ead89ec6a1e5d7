#pragma once

// What a fired projectile remembers of its launch (entity extension 8, on entities with
// "projectile_ext"): the shooter's player and the shooter, the entity aimed at, the weapon's
// range, whether it was aimed at a building's window and the impact point. Entities are kept
// by id, so one destroyed meanwhile resolves as none.

#include <cstdint>
#include <memory>

#include "engine/corvane/controller/entityextension.h"
#include "engine/math/vector.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"
#include "game/gamemod/simulation/projectile/projectilerecord.h"
#include "game/gamemod/simulation/states/stateprojectile.h"

class Entity;
class Player;
class PropertyBagGroup;

class ProjectileExt : public EntityExtension, public ProjectileRecord
{
public:
    explicit ProjectileExt(EntityController& controller);
    static std::unique_ptr<Extension> Make(EntityController& controller,
                                           const EntityExtensionEntry& entry);
    // The extension of the entity; null without one.
    static ProjectileExt* Of(const Entity& entity);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "ProjectileExt"; }
    std::string GetDebugString() const override;
    // "PRJX": its own fields, the flight of the entity's projectile dynamics and the record of
    // its projectile state, so a game saved while a shell flies resumes the flight as it was.
    // A chunk with values no projectile can have is refused and changes nothing.
    uint32_t GetSaveVersion() const override { return kSaveVersion; }
    void SaveExt(fs::Chunky& chunky) const override;
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;
    // The state's record of the last load, handed over once (the state is restored after the
    // extensions).
    bool TakeLoadedStateRecord(StateProjectile::Record& out);

    // The shooter and its player (Player::InvalidID for none).
    void SetShooter(const Player* player, const Entity* shooter);
    void SetTargetEntity(const Entity* target);
    void SetMaxRange(float range) { m_maxRange = range; }
    void SetWindowAim(bool windowAim) { m_windowAim = windowAim; }
    void SetImpactPoint(const Math::Vector3f& point) { m_impactPoint = point; }
    // The weapon blueprint that launched it (the launch data names it by group id).
    void SetWeaponGroup(const PropertyBagGroup* weapon) { m_weapon = weapon; }
    const PropertyBagGroup* GetWeaponGroup() const { return m_weapon; }

    uint32_t GetPlayerID() const { return m_playerID; }
    Entity* GetShooter() const override;
    Entity* GetTargetEntity() const override;
    float GetMaxRange() const override { return m_maxRange; }
    bool IsWindowAim() const override { return m_windowAim; }
    const Math::Vector3f& GetImpactPoint() const override { return m_impactPoint; }

private:
    static constexpr uint32_t kSaveVersion = 1;

    uint32_t m_playerID = 0xFFFFFFFFu;  // Player::InvalidID
    uint32_t m_shooterID = 0;
    uint32_t m_targetID = 0;
    float m_maxRange = 0.0f;
    bool m_windowAim = false;
    Math::Vector3f m_impactPoint;
    const PropertyBagGroup* m_weapon = nullptr;
    bool m_hasLoadedState = false;
    StateProjectile::Record m_loadedState;
};
