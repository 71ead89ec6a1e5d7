/*
 * Hands out effect handles and remembers the state set on each one. An effect counts as alive from
 * its creation until Stop or End names it. The setters, Start, PreSimulate and Stop all look the
 * effect up through Live first, so a call on an unknown or finished handle changes nothing and
 * reports nothing.
 */
#pragma once

// A recording stand-in for the effect services: every effect it creates gets the next
// handle and a record of what was set on it; `End` lets a test end an effect as its own
// lifetime would.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/nis/effectservices.h"

namespace NIS::test
{
class FakeEffectServices : public EffectServices
{
public:
    struct Effect
    {
        std::string type;
        Math::Matrix43f transform;
        // The setters raise negative values to 0, so -1 in either parameter means it was never
        // set.
        float first = -1.0f;
        float second = -1.0f;
        bool visible = true;
        bool perFrameUpdate = false;
        bool started = false;
        float preSimulated = 0.0f;
        bool stopped = false;
    };

    // Set-up: CreateEffect answers kNoEffect for these types.
    std::set<std::string> failingTypes;

    // What happened, by handle (ended and stopped effects stay listed).
    std::map<EffectHandle, Effect> effects;
    // In the order of stopping, each effect at most once, since a second Stop finds it no longer
    // alive.
    std::vector<EffectHandle> stops;

    // The effect ends by itself.
    void End(EffectHandle effect) { ended_.insert(effect); }
    // Finds finished effects too, so a test can inspect them afterwards; null for a handle never
    // given out.
    Effect* Find(EffectHandle effect)
    {
        const auto it = effects.find(effect);
        return it == effects.end() ? nullptr : &it->second;
    }

    EffectHandle CreateEffect(const std::string& type, const Math::Matrix43f& transform) override
    {
        if (failingTypes.count(type) != 0)
        {
            // A refused type uses up no handle and leaves no record.
            return kNoEffect;
        }
        const EffectHandle handle = next_++;
        Effect& effect = effects[handle];
        effect.type = type;
        effect.transform = transform;
        return handle;
    }
    bool IsAlive(EffectHandle effect) const override
    {
        const auto it = effects.find(effect);
        return it != effects.end() && !it->second.stopped && ended_.count(effect) == 0;
    }
    void SetTransform(EffectHandle effect, const Math::Matrix43f& transform) override
    {
        if (Effect* live = Live(effect))
        {
            live->transform = transform;
        }
    }
    void SetFirstParameter(EffectHandle effect, float value) override
    {
        if (Effect* live = Live(effect))
        {
            // For example -0.5 is kept as 0, while 0.5 stays as it is.
            live->first = value < 0.0f ? 0.0f : value;
        }
    }
    void SetSecondParameter(EffectHandle effect, float value) override
    {
        if (Effect* live = Live(effect))
        {
            live->second = value < 0.0f ? 0.0f : value;
        }
    }
    void SetVisible(EffectHandle effect, bool visible) override
    {
        if (Effect* live = Live(effect))
        {
            live->visible = visible;
        }
    }
    void SetPerFrameUpdate(EffectHandle effect, bool on) override
    {
        if (Effect* live = Live(effect))
        {
            live->perFrameUpdate = on;
        }
    }
    void Start(EffectHandle effect) override
    {
        if (Effect* live = Live(effect))
        {
            live->started = true;
        }
    }
    void PreSimulate(EffectHandle effect, float seconds) override
    {
        if (Effect* live = Live(effect))
        {
            // Adds up over calls: 0.5 and then 0.25 leave 0.75.
            live->preSimulated += seconds;
        }
    }
    void Stop(EffectHandle effect) override
    {
        if (Effect* live = Live(effect))
        {
            live->stopped = true;
            stops.push_back(effect);
        }
    }

private:
    Effect* Live(EffectHandle effect) { return IsAlive(effect) ? Find(effect) : nullptr; }

    // Kept apart from the records, and End does not check the handle: ending one not yet given out
    // makes the later effect dead from its creation.
    std::set<EffectHandle> ended_;
    EffectHandle next_ = 1;
};
}  // namespace NIS::test
