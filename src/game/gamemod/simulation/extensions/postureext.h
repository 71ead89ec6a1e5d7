#pragma once

// The posture (prone, crouched, standing) and pace (stopped to very fast) of an infantry
// entity, with its pivots, fidgets and the decision delay during which the soldier's states
// wait for the animation to settle (on every entity with "posture_ext" and "moving_ext").
// Animator requests go through the presentation hand-off and are never read back.
//
// A new extension draws its alternate flag ('PSTX') from the synchronised stream at creation;
// one re-created by a load does not draw: the flag comes back from its chunk "PSTR".

#include <cstdint>

#include "engine/corvane/controller/entityextension.h"
#include "engine/corvane/controller/modevent.h"
#include "game/gamemod/simulation/extensionentry.h"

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

    explicit PostureExt(EntityController& controller);
    ~PostureExt() override;
    static std::unique_ptr<Extension> Make(EntityController& controller,
                                           const EntityExtensionEntry& entry);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "PostureExt"; }
    void OnEvent(const SimEvent& event) override;
    void OnModEvent(const ModEvent& event) override;
    void GetSyncToken(CRCBlock& block) const override;
    void SaveExt(fs::Chunky& chunky) const override;
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;

    void Update();
    // A pivot of `angle` degrees over `duration` seconds; a duration of 0 or less turns in one
    // step.
    void OnPivotStart(float angle, float duration);
    void OnFidgetStart(bool right);
    void SuggestPosture(uint32_t posture, float duration);

    uint32_t GetPosture() const { return m_posture; }
    uint32_t GetPace() const { return m_pace; }
    uint32_t GetDecisionDelay() const { return m_decisionDelay; }
    bool IsAlternate() const { return m_alternate; }
    bool IsPivoting() const { return m_pivoting; }
    bool IsFidgeting() const { return m_fidgeting; }

private:
    // Alive, spawned and able to animate.
    bool CanAnimate() const;
    void RaiseDecisionDelay(uint32_t ticks);

    uint32_t m_suggestedPosture = NoPosture;
    float m_suggestedDuration = -1.0f;
    uint32_t m_overridePosture = NoPosture;
    uint32_t m_overridePace = NoPace;
    uint32_t m_overrideSpeedPace = NoPace;
    float m_overrideDelay = 0.0f;
    bool m_fidgeting = false;
    bool m_fidgetRight = true;
    uint32_t m_moveDestPosture = NoPosture;
    uint32_t m_moveDestPace = NoPace;
    float m_endMoveSuggestedDuration = -1.0f;
    uint32_t m_posture = Stand;
    uint32_t m_pace = Stopped;
    bool m_alternate = false;
    uint32_t m_decisionDelay = 0;
    bool m_jumping = false;
    bool m_pivoting = false;
};
