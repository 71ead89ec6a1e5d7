#pragma once

// The cinematics' effects over the effect manager: each effect a cinematic starts gets a
// 32-bit handle of its own, mapped to the effect manager's handle, so a cinematic never holds
// an effect pointer. Without an effect manager nothing is created. Main thread.

#include <cstdint>
#include <map>
#include <string>

#include "game/nis/effectservices.h"
#include "shared/fx/fxmemory.h"

class GameNISEffects final : public NIS::EffectServices
{
public:
    // A cinematic's pre-simulation comes from its file: it is bounded.
    static constexpr float kMaxPreSimulateSeconds = 60.0f;

    NIS::EffectHandle CreateEffect(const std::string& type,
                                   const Math::Matrix43f& transform) override;
    bool IsAlive(NIS::EffectHandle effect) const override;
    void SetTransform(NIS::EffectHandle effect, const Math::Matrix43f& transform) override;
    // The effect's scale and length.
    void SetFirstParameter(NIS::EffectHandle effect, float value) override;
    void SetSecondParameter(NIS::EffectHandle effect, float value) override;
    void SetVisible(NIS::EffectHandle effect, bool visible) override;
    // The object manager's tracking of the effect.
    void SetPerFrameUpdate(NIS::EffectHandle effect, bool on) override;
    // The object manager prepares the new, placed effect.
    void Start(NIS::EffectHandle effect) override;
    // A time that is not finite or not above 0 steps nothing; a longer one than
    // kMaxPreSimulateSeconds steps that long.
    void PreSimulate(NIS::EffectHandle effect, float seconds) override;
    void Stop(NIS::EffectHandle effect) override;

    // Has the effect manager prepare the type (nothing without a manager).
    static void Precache(const std::string& type);

    // The effect manager's handle of an effect; the invalid handle for one never made here.
    FXHandle GetFXHandle(NIS::EffectHandle effect) const;
    // The handles that still refer to live effects (the ones that ended are forgotten as new
    // ones are made).
    size_t GetTrackedCount() const { return m_effects.size(); }

private:
    FXObject* Find(NIS::EffectHandle effect) const;

    std::map<NIS::EffectHandle, FXHandle> m_effects;
    NIS::EffectHandle m_next = 1;
};
