#pragma once

// Entity state 8: the life of a projectile entity after its launch. It starts the flight from
// the launch command's data, watches it until the projectile stops, runs the detonation
// countdown while stuck to what it hit, sets the explosion off, waits for a swept explosion to
// end and deletes the entity after its death timer. A projectile leaving the world is removed
// at once without an explosion. It takes no commands. Game events: 36 at the launch, 37 at the
// landing.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/corvane/target/target.h"
#include "engine/math/vector.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemod/simulation/states/modentitystate.h"
#include "game/gamemod/simulation/states/stateids.h"

class ModProjectileDynamics;
class WorldCommand;

class StateProjectile : public ModEntityState
{
public:
    static constexpr int32_t kStateID = ESID_Projectile;
    enum InternalState : int32_t
    {
        STATE_PROJECTILE_MOVING = 0,
        STATE_PROJECTILE_COUNTDOWN = 1,
        STATE_PROJECTILE_EXPLODE = 2,
        STATE_PROJECTILE_DEAD = 3,
        STATE_RESTORE = 4,
    };

    explicit StateProjectile(EntityController& controller);
    // A state for a controller whose blueprint has projectile data; else none.
    static std::unique_ptr<BaseState> Create(EntityController& controller);

    bool EverAcceptsCommands() const override { return false; }
    bool AcceptsCommand(const WorldCommand* /*command*/) const override { return false; }
    bool HandleCommand(const WorldCommand& /*command*/, bool /*queued*/) override { return false; }
    // Reads the launch data (a refused record leaves the defaults), starts the flight, sends
    // event 36; begins moving.
    int32_t Begin(const WorldCommand* command) override;
    // A loaded state flies again from its command.
    void OnRestored() override;
    // "countdown(%d) hardpoint(%d) toHit(%d) player(%d) collideEnt(%d)\n"
    void AppendDebugString(std::string& text) const override;
    // "StateProjectile": "Target" (the aim target), "hardPointIndex", "toHit", "countdown",
    // "collidedPos", and "Type: AnimatedExplosion" with "handle".
    void GetSyncToken(CRCBlock& block) const override;

    // What a save keeps beside the core's state record (the projectile extension writes it):
    // the countdown, the stop, the stuck entity and its offset, the explosion and whether it
    // left the world.
    struct Record
    {
        int32_t countdown = 0;
        Math::Vector3f collidedPos;
        uint32_t stuckID = 0;
        Math::Vector3f stuckOffset;
        uint32_t handle = 0;
        bool leftWorld = false;
    };
    Record GetRecord() const;
    void SetRecord(const Record& record);

    const ProjectileData& GetLaunchData() const { return m_data; }
    int32_t GetCountdown() const { return m_countdown; }
    const Math::Vector3f& GetCollidedPosition() const { return m_collidedPos; }
    Entity* GetStuckEntity() const;
    uint32_t GetExplosionHandle() const { return m_handle; }

private:
    int32_t OnMoving(const Event& event);
    int32_t OnCountdown(const Event& event);
    int32_t OnExplode(const Event& event);
    int32_t OnDead(const Event& event);
    int32_t OnRestore(const Event& event);
    ModProjectileDynamics* Dynamics() const;
    void StartFlight();
    void Explode();
    void SetAnimation(const char* value) const;

    ProjectileData m_data;
    int32_t m_countdown = 0;
    Math::Vector3f m_collidedPos;
    uint32_t m_stuckID = 0;
    Math::Vector3f m_stuckOffset;  // the projectile's position in the stuck entity's frame
    uint32_t m_handle = 0;
    bool m_leftWorld = false;
};
