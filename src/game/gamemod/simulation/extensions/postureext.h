#pragma once

// The posture (prone, crouched, standing) and pace (stopped to very fast) of an infantry
// entity (on every entity with "posture_ext" and "moving_ext"). Each movement step it resolves
// them from the override the movement code sets, else from the suggested posture (crouched in
// a suppressed squad) and the speed class nearest to the speed the movement asks for; it caps
// the dynamics' speed for them, holds a decision delay for the transition during which the
// soldier's states wait, and puts the animator in the locomotion state of the posture bag.
// Pivots, fidgets and cheers play likewise. Animator requests go through the presentation
// hand-off and are never read back.
//
// A new extension draws its alternate flag ('PSTX') from the synchronised stream at creation;
// one re-created by a load does not draw: the flag comes back with the rest of its state from
// its chunk "PSTR".

#include <cstdint>
#include <string>

#include "engine/corvane/controller/entityextension.h"
#include "engine/corvane/controller/modevent.h"
#include "engine/util/dcakey.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"
#include "game/gamemod/simulation/propertybags/blueprintvaluecache.h"

class PropertyBagGroup;
struct PostureLocomotionTable;

class PostureExt : public EntityExtension, public ModEventObserver
{
public:
    enum Posture : uint32_t
    {
        Prone = 0,
        Crouch = 1,
        Stand = 2,
        NoPosture = 3,
    };
    enum Pace : uint32_t
    {
        Stopped = 0,
        VerySlow = 1,
        Slow = 2,
        Medium = 3,
        Fast = 4,
        VeryFast = 5,
        NoPace = 6,
    };
    static constexpr uint32_t kModEventMask = 0xC01;
    static constexpr float kStepSeconds = 0.1f;
    static constexpr uint32_t kCheerTicks = 20;

    explicit PostureExt(EntityController& controller);
    ~PostureExt() override;
    static std::unique_ptr<Extension> Make(EntityController& controller,
                                           const EntityExtensionEntry& entry);

    // Extension
    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "PostureExt"; }
    void OnEvent(const SimEvent& event) override;
    void OnModEvent(const ModEvent& event) override;
    void GetSyncToken(CRCBlock& block) const override;
    std::string GetDebugString() const override;
    void SaveExt(fs::Chunky& chunky) const override;
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;

    // Driven by the movement steps and mod events
    void Update();
    // A pivot of `angle` degrees over `duration` seconds; a duration of 0 or less turns in one
    // step.
    void OnPivotStart(float angle, float duration);
    void OnFidgetStart(bool right);
    void Cheer();

    // Set by the movement code and the states
    // Forces pace and posture (the locomotion module); `speedPace` sets the speed class, NoPace:
    // the pace's.
    void SetOverride(uint32_t pace, uint32_t posture, float delaySeconds, uint32_t speedPace);
    void ClearOverride();
    // The locomotion module's transitions. A transition to (posture, pace) starting
    // `elapsedSeconds` into the step holds them, moving at the speed of class `gait`, until
    // StopLocomotion; the locomotion state is applied and the change announced at once.
    void SetLocomotion(uint32_t posture, uint32_t pace, float elapsedSeconds, uint32_t gait);
    // Back to no locomotion: posture and pace follow the movement again.
    void StopLocomotion() { ClearOverride(); }
    void SuggestPosture(uint32_t posture, float duration);
    // Back to no suggestion; the suggested duration stays as it was.
    void ClearPostureSuggestion() { m_state.suggestedPosture = NoPosture; }
    void SetMoveDestination(uint32_t posture, uint32_t pace, float endMoveSuggestedDuration);
    // The posture the move asks for, its pace and duration unchanged.
    void SetRequestedPosture(uint32_t posture) { m_state.moveDestPosture = posture; }
    void SetJumping(bool jumping) { m_state.jumping = jumping; }
    // The decision delay (ticks) becomes `ticks` when that is longer.
    void RaiseDecisionDelay(uint32_t ticks);
    void SetDecisionDelay(uint32_t ticks) { m_state.decisionDelay = ticks; }
    // No fidget under way; the next one goes to the right.
    void ResetFidget()
    {
        m_state.fidgeting = false;
        m_state.fidgetRight = true;
    }
    // The posture value and its companion that scripts and abilities set (saved and checked).
    void SetPostureValue(int32_t value) { m_state.postureValue = value; }
    void SetCompanionValue(int32_t value) { m_state.companionValue = value; }

    // Read by the states, weapons and movement
    uint32_t GetPosture() const { return m_state.posture; }
    uint32_t GetPace() const { return m_state.pace; }
    uint32_t GetDecisionDelay() const { return m_state.decisionDelay; }
    // The posture suggested by scripts and abilities (NoPosture: none).
    uint32_t GetSuggestedPosture() const { return m_state.suggestedPosture; }
    float GetSuggestedDuration() const { return m_state.suggestedDuration; }
    dca::Key GetLocomotionState() const { return m_state.locomotionState; }
    bool IsAlternate() const { return m_state.alternate; }
    bool IsPivoting() const { return m_state.pivoting; }
    bool IsFidgeting() const { return m_state.fidgeting; }
    bool IsJumping() const { return m_state.jumping; }
    int32_t GetPostureValue() const { return m_state.postureValue; }
    int32_t GetCompanionValue() const { return m_state.companionValue; }
    // The posture and pace the move asks for at its destination (NoPosture, NoPace: none).
    uint32_t GetRequestedPosture() const { return m_state.moveDestPosture; }
    uint32_t GetRequestedPace() const { return m_state.moveDestPace; }

private:
    // Alive, spawned, conscious and able to animate.
    bool CanAnimate() const;
    const PostureLocomotionTable* GetPostureLocomotion() const;
    void ResolvePosturePace();
    void UpdateSpeed();
    // The entity's maximum speed through its modifiers (GetEntityMaxSpeed), from the
    // blueprint's speed_max as last read.
    float MaxSpeed() const;
    void OnLocomotionChange(uint32_t oldPosture, uint32_t oldPace);
    // True when it sent the animator a new locomotion state.
    bool ApplyLocomotionState();

    // Saved and loaded whole.
    struct State
    {
        dca::Key locomotionState;
        uint32_t suggestedPosture = NoPosture;
        float suggestedDuration = -1.0f;
        uint32_t overridePosture = NoPosture;
        uint32_t overridePace = NoPace;
        uint32_t overrideSpeedPace = NoPace;
        float overrideDelay = 0.0f;
        bool fidgeting = false;
        bool fidgetRight = true;
        uint32_t moveDestPosture = NoPosture;
        uint32_t moveDestPace = NoPace;
        float endMoveSuggestedDuration = -1.0f;
        uint32_t posture = Stand;
        uint32_t pace = Stopped;
        bool alternate = false;
        uint32_t decisionDelay = 0;
        bool jumping = false;
        bool pivoting = false;
        int32_t postureValue = 0;
        int32_t companionValue = 0;
    };
    State m_state;
    // The blueprint's speed_max for the speed path, read once per blueprint (MaxSpeed).
    BlueprintValueCache m_blueprintSpeedMax{"moving_ext", "speed_max", 0.0f};
    // The blueprint's locomotion table, looked up once per blueprint (GetPostureLocomotion).
    BlueprintReadStamp m_locomotionStamp;
    mutable const PostureLocomotionTable* m_locomotion = nullptr;
    // Set by a load until the game-loaded event: the placement that restores a loaded entity
    // keeps the loaded state.
    bool m_loadedUnplaced = false;
};

// The state machine of the posture bag that the blueprint's "posture_ext" names; the invalid
// key without one.
dca::Key GetPostureStateMachineKey(const PropertyBagGroup* blueprint);
