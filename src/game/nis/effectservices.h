#pragma once

// The cinematic's way to the effects it starts. The effect streams and their executor reach
// effects only through this interface; the cinematic glue implements it over the effect
// manager and its object manager, and tests install a recording stand-in.
//
// An effect is named by a 32-bit handle, 0 for none. A handle whose effect has ended stays
// a valid argument: `IsAlive` answers false for it and every other operation does nothing.

#include <cstdint>
#include <string>

#include "engine/math/matrix.h"

namespace NIS
{
using EffectHandle = uint32_t;
constexpr EffectHandle kNoEffect = 0;

class EffectServices
{
public:
    virtual ~EffectServices() = default;

    // A new effect of the type placed at `transform`; kNoEffect when nothing was created.
    virtual EffectHandle CreateEffect(const std::string& type,
                                      const Math::Matrix43f& transform) = 0;
    // True while the handle still refers to its live effect.
    virtual bool IsAlive(EffectHandle effect) const = 0;
    virtual void SetTransform(EffectHandle effect, const Math::Matrix43f& transform) = 0;
    // The effect's two parameters; the effect raises a negative value to 0.
    virtual void SetFirstParameter(EffectHandle effect, float value) = 0;
    virtual void SetSecondParameter(EffectHandle effect, float value) = 0;
    virtual void SetVisible(EffectHandle effect, bool visible) = 0;
    // The object manager's per-frame update of the effect, its start and its pre-simulation
    // (in steps of 1 second, or of a fifth of the time above 5 seconds, then the rest).
    virtual void SetPerFrameUpdate(EffectHandle effect, bool on) = 0;
    virtual void Start(EffectHandle effect) = 0;
    virtual void PreSimulate(EffectHandle effect, float seconds) = 0;
    // Marks the live effect and its child effects as stopping and hands it to the object
    // manager for removal.
    virtual void Stop(EffectHandle effect) = 0;
};
}  // namespace NIS
