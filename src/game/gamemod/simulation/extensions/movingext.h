#pragma once

// The link between an entity's movement data and its dynamics (on every entity with
// "moving_ext"): every step it gives the dynamics the current maximum speed and rotation rate,
// counts down a right-of-way slowdown, keeps the right-of-way priority and the retreat flag
// current and tells the actor when the dynamics start or stop braking ("Braking", through the
// presentation hand-off). It also records whether the entity can move at all (its capability),
// which the holds switch.

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/corvane/controller/entityextension.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"
#include "game/gamemod/simulation/propertybags/blueprintvaluecache.h"

class BlueprintAccess;
class PropertyBagGroup;

class StraightLineDynamics;

class MovingExt : public EntityExtension
{
public:
    enum Capability : int32_t
    {
        CAP_Mobile = 0,
        CAP_Immobile = 1,
        CAP_InHold = 2,
    };
    static constexpr uint32_t kRightOfWayKey = 0x524F5753;  // 'ROWS'
    static constexpr size_t kReservedMultipliers = 2;
    static constexpr uint32_t kRightOfWaySlowTicks = 8;
    static constexpr int32_t kImmovablePriority = 0x7FFFFFFF;
    // More speed multipliers than this in a saved game are refused.
    static constexpr uint32_t kMaxSpeedMultipliers = 64;

    explicit MovingExt(EntityController& controller);
    static std::unique_ptr<Extension> Make(EntityController& controller,
                                           const EntityExtensionEntry& entry);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "MovingExt"; }
    void OnEvent(const SimEvent& event) override;
    void GetSyncToken(CRCBlock& block) const override;
    // The chunk "MOVX": what the sync token holds and the forced jump pass type, so that a
    // loaded entity steps on as it would have.
    void SaveExt(fs::Chunky& chunky) const override;
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;

    // Speed
    // 0 while speed is ignored; else the entity's maximum speed times every multiplier in
    // order, times the formation's factor of the entity.
    float GetMaxSpeed() const;
    // Nothing while speed is ignored.
    void SetSpeedMultiplier(uint32_t key, float multiplier);
    void RemoveSpeedMultiplier(uint32_t key);
    const std::vector<std::pair<uint32_t, float>>& GetSpeedMultipliers() const
    {
        return m_speedMultipliers;
    }
    void SetIgnoreSpeed(bool ignore) { m_ignoreSpeed = ignore; }
    // Slows the entity for kRightOfWaySlowTicks by the pathfinding tuning's multiplier; nothing
    // while its squad retreats.
    void SlowForRightOfWay();
    uint32_t GetRowSlowTicks() const { return m_rowSlowTicks; }
    void SetRotationRateOverride(bool enabled, float value);
    // Gives the entity's dynamics the rotation rate now, the override's while it is on.
    void ApplyTurnRateOverride();

    // Pass types
    int32_t GetPassType() const;
    int32_t GetDefaultPassType() const;
    bool UsesJumpPassType() const;
    // Forces the jump pass type (the melee leap) or ends that, and tells the dynamics.
    void SetJumpPassType(bool force);
    // Whether the turning rules may reverse the entity: true from creation; a fight's move to
    // its target sets it for a member whose blueprint refuses reversing in forced fights.
    bool IsReversePermitted() const { return m_reversePermitted; }
    void SetReversePermitted(bool permitted) { m_reversePermitted = permitted; }
    // The blueprint's allow_forced_combat_reverse.
    bool AllowsForcedCombatReverse() const;

    // Capability, read and written by the holds
    int32_t GetCapability() const { return m_capability; }
    void SetCapability(int32_t capability) { m_capability = capability; }
    int32_t GetDefaultCapability() const { return m_defaultCapability; }

private:
    float GetBlueprintValue(const char* field, float fallback) const;
    void UpdateRotationRate(StraightLineDynamics& dynamics) const;
    // Holds still for the right of way: not mobile, no speed, a squad or dynamics that cannot
    // move, or a weapon that must set up before it fires.
    bool IsImmovable() const;
    void UpdateRightOfWay(StraightLineDynamics& dynamics) const;
    void UpdateBrakingAnimation(const StraightLineDynamics& dynamics);
    // The entity's maximum speed through its modifiers, from the blueprint's speed_max as read
    // for the blueprint (its content, and the blueprint access) the entity had when last asked:
    // the value is read again only when one of them changed (a reloaded blueprint too).
    float GetEntityMaxSpeedOnce() const;

    int32_t m_capability;
    int32_t m_defaultCapability;
    std::vector<std::pair<uint32_t, float>> m_speedMultipliers;
    uint32_t m_rowSlowTicks = 0;
    bool m_ignoreSpeed = false;
    bool m_forceJumpPassType = false;
    bool m_wasBraking = false;
    bool m_rotationRateOverride = false;
    float m_rotationRateOverrideValue = 0.0f;
    bool m_reversePermitted = true;
    // The blueprint values read every step, as last read.
    BlueprintValueCache m_blueprintSpeedMax{"moving_ext", "speed_max", 0.0f};
    BlueprintValueCache m_blueprintRotationRate{"moving_ext", "rotation_rate", 0.0f};
};
