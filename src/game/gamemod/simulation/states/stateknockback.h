#pragma once

// Entity state 15: throws a ground unit through the air. An optional levitation lifts it on the
// spot, a ballistic flight carries it to its landing point, a slide runs it out along the
// ground, and it stands up. The flight and the slide are dynamics overrides installed in the
// unit's ground dynamics; the look follows through the animator's "thrown" state machine (the
// presentation hand-off, never read back). A unit killed early in the flight with a ragdoll
// death keeps flying as a death throw; a unit dying in the air gets its death after the slide.
// A flying unit knocks over the enemies it passes (the domino).
//
// Knock-backs start through StartKnockbackToPosition, which makes CMD_Knockback (data kind 36)
// inside the step and carries it out there (never encoded): at once when the current state is
// not busy, else through the world's command path.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/corvane/worldcommand.h"
#include "engine/math/vector.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/states/dynamicsoverridelistener.h"
#include "game/gamemod/simulation/states/knockbackdynamicsoverride.h"
#include "game/gamemod/simulation/states/levitatedynamicsoverride.h"
#include "game/gamemod/simulation/states/modentitystate.h"
#include "game/gamemod/simulation/states/slidedynamicsoverride.h"
#include "game/gamemod/simulation/states/stateids.h"

class Entity;
class EntityController;

class StateKnockback : public ModEntityState, public DynamicsOverrideListener
{
public:
    static constexpr int32_t kStateID = ESID_Knockback;
    enum InternalState : int32_t
    {
        STATE_LEVITATE = 0,
        STATE_KNOCKBACK = 1,
        STATE_SLIDE = 2,
        STATE_STANDUP = 3,
    };
    // Bits of the crush control.
    enum CrushControl : uint32_t
    {
        CC_Controlling = 1,
        CC_EnabledByState = 2,
        CC_RestoreAfterFlight = 4,
        CC_RestoreAfterSlide = 8,
    };
    struct Flags
    {
        bool findPassableLanding = false;
        bool keepTargets = false;
        int32_t overridingPassType = -1;
    };
    // Constants of the throw.
    static constexpr float kApexFactor = 2.45f;
    static constexpr float kFlightTimeFactor = 0.0340136f;  // 2.0 / 29.4
    static constexpr float kAbandonAltitudeChange = 5.0f;
    static constexpr float kAbandonDropBelowPeak = 10.0f;
    static constexpr float kAbandonLandingHeight = 20.0f;
    static constexpr int32_t kDeathThrowWindow = 4;

    // The overrides are members; the controller deletes the dynamics that may hold one before
    // its states, so the slot never keeps one past its life.
    explicit StateKnockback(EntityController& controller);
    static std::unique_ptr<BaseState> Create(EntityController& controller);

    // The throw to a destination; false when the entity cannot take it (no such state, no
    // ground dynamics, a command the world refuses). Negative heights count as 0.
    static bool StartKnockbackToPosition(const Math::Vector3f& destination, StateKnockback* state,
                                         int32_t levitateTicks, float levitateAngle, float height,
                                         int32_t extraRagdollTicks, float dominoStrength,
                                         const Flags& flags);
    // The data StartKnockbackToPosition packs, without making the command.
    static KnockbackData ComputeKnockbackData(const Entity& entity,
                                              const Math::Vector3f& destination,
                                              int32_t levitateTicks, float levitateAngle,
                                              float height, int32_t extraRagdollTicks,
                                              float dominoStrength, const Flags& flags);
    // The flight ticks from heights y0 to y1 under the apex of `height` (held at 0 or above),
    // truncated; 0 when a root would be of a negative number.
    static int32_t ComputeFlyTicks(float y0, float y1, float height);
    // The entity can stand at the point: inside the world, its cell passable for the entity's
    // size on the pathfinding map and, with the straight-line stand-in's block map, not
    // impassable there. Occupants are not asked.
    static bool IsStandable(const Math::Vector2f& point, const PathingParams& params);
    // The entity stands where it cannot (false without ground dynamics).
    static bool StandsOnBlockedCell(const Entity& entity);
    // Data kind 36 as read from a command: false for non-finite numbers; both targets are
    // clamped inside the world.
    static bool SanitiseKnockbackData(KnockbackData& data);

    // ModState slots
    bool AcceptsCommand(const WorldCommand* command) const override;
    int32_t Begin(const WorldCommand* command) override;
    // CMD_Unconscious is taken and the throw goes on: the unit is handed to the unconscious
    // state when it has landed.
    bool HandleCommand(const WorldCommand& command, bool queued) override;
    // "StateKnockback": the core part and the fields in the order of their labels, then the
    // knockback and slide overrides' tokens.
    void GetSyncToken(CRCBlock& block) const override;

    void OnOverrideDisplaced(DynamicsOverride& override, const Math::Vector3f& position,
                             const Math::Vector3f& offset) override;

    // The controller's report of a death while this state runs.
    void SetDeferredDeath() { m_deferredDeath = true; }
    bool IsDeathDeferred() const { return m_deferredDeath; }
    bool IsInDeathThrow() const { return m_inDeathThrow; }
    bool IsThrowAbandoned() const { return m_abandoned; }
    uint32_t GetCrushControl() const { return m_crushControl; }
    const Math::Vector3f& GetFlyTarget() const { return m_flyTarget; }
    const Math::Vector3f& GetSlideTarget() const { return m_slideTarget; }
    int32_t GetFlyTicks() const { return m_flyTicks; }
    int32_t GetSlideTicks() const { return m_slideTicks; }
    // Entities knocked over by dominoes of any thrown unit (for the match summary).
    static uint32_t GetDominoCount();
    static uint32_t GetKnockbackCount();

    // Saved members: the throw's values, its three dynamics overrides and which of them the
    // unit's dynamics runs; a restored throw puts that one back before the next step.
    std::vector<uint8_t> SaveMembers() const override;
    bool RestoreMembers(std::span<const uint8_t> bytes) override;
    void OnRestored() override;

private:
    int32_t OnLevitate(const Event& event);
    int32_t OnKnockback(const Event& event);
    int32_t OnSlide(const Event& event);
    int32_t OnStandUp(const Event& event);

    void CopyCommandData();
    void ComputeThrow();
    void TakeCrushControl();
    void ApplyCrushMode();
    void ReleaseCrushControl(uint32_t bit);
    void CheckDeathThrow();
    bool QualifiesForDeathThrow() const;
    void AbandonThrow();
    void KnockOverNeighbours(const Math::Vector3f& position);
    // Ends the state: the deferred death, or the unconscious state.
    void FinishKnockback();

    void SetWeaponsDisabled(bool disabled) const;
    void RemoveOverride() const;
    // Leaving the state frees the dynamics of the throw's override (a finished slide would
    // hold the unit, and a dead one's corpse would wait for it for ever).
    void ReleaseOwnOverride() const;
    void InstallOverride(DynamicsOverride* override) const;
    // Which override the unit's dynamics runs: 0 none (or another's), 1 the rise, 2 the
    // flight, 3 the slide; and the override of such an index (null for 0).
    int32_t InstalledOverrideIndex() const;
    DynamicsOverride* OverrideOfIndex(int32_t index);
    bool IsOverrideFinished(const DynamicsOverride& override) const;
    Math::Vector3f FlightDirection(bool turned) const;
    float HeightAboveTerrain() const;
    void SetThrown(const char* state) const;
    void SetAnimatorValue(const char* name, float value) const;
    static int32_t Now();

    KnockbackData m_data;
    bool m_inDeathThrow = false;
    bool m_abandoned = false;
    int32_t m_startTick = 0;
    int32_t m_passType = -1;
    float m_lastAltitude = 0.0f;
    float m_peakAltitude = 0.0f;
    Math::Vector3f m_flyTarget{0.0f, 0.0f, 0.0f};
    int32_t m_levitateTicks = 0;
    float m_levitateAngle = 0.0f;
    int32_t m_flyTicks = 0;
    float m_loft = 0.0f;
    Math::Vector3f m_slideTarget{0.0f, 0.0f, 0.0f};
    int32_t m_slideTicks = 0;
    int32_t m_extraRagdollTicks = 1;
    float m_dominoStrength = 0.0f;
    int32_t m_overridingPassType = -1;
    bool m_powered = false;
    bool m_deferredDeath = false;
    uint32_t m_crushControl = 0;
    int32_t m_stateEndTick = 0;
    // Ticks of the running phase, for its time fraction.
    int32_t m_phaseStart = 0;
    int32_t m_phaseEnd = 0;
    LevitateDynamicsOverride m_levitate;
    KnockbackDynamicsOverride m_knockback;
    SlideDynamicsOverride m_slide;
    int32_t m_restoredOverride = 0;  // RestoreMembers to OnRestored
};
