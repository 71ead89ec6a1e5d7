#pragma once

// The executors of the animation, effect, simulation-trigger, locator and post-process kinds.
// The animation executor creates an animator visual for each animation stream, places it and
// sends it the stream's animation commands; the effect executor spawns, moves, shows and
// hides effects from an effect stream's triggers and visibility; the simulation-trigger
// executor plays only what a trigger shows: the death of the actors within an explosion's
// radius (the commands and script text of the triggers run inside the simulation step, from
// the world's trigger schedule, never from this clock). Locators are only referred to by other
// streams and events, and the post-process stream's sepia is not applied: their executors do
// nothing.

#include <cstdint>

#include "game/nis/animationcommand.h"
#include "game/nis/executors/streamexecutor.h"
#include "game/nis/visualservices.h"

namespace NIS
{
class AnimationInstance;
class EffectInstance;
class Player;
class StreamInstance;

class AnimationExecutor final : public StreamExecutor
{
public:
    // `visuals` may be null: then no visual is made and nothing is sent.
    AnimationExecutor(Player& player, VisualServices* visuals);

    // With a visual and a transform: the visual follows the transform at `time`, as the next
    // interpolation target unless `flag`.
    void UpdateTransform(float time, StreamInstance& instance, bool flag) override;
    // Runs the stream for (-1, time].
    void SetTime(float time, StreamInstance& instance) override;
    // On a new frame, runs the stream for (previousFrameTime, frameTime].
    void Update(const UpdateInfo& info, StreamInstance& instance) override;
    void DoAtEnd(float time, StreamInstance& instance) override;
    void SkipToEnd(float from, float to, StreamInstance& instance) override;

    AnimationCommandSender& GetCommandSender() { return sender_; }

private:
    // Creates the visual when there is none yet, applies the commands of (from, to] and places
    // the visual at `to`.
    void Run(float from, float to, AnimationInstance& instance);
    // The visual is driven by the cinematic and advanced with every frame.
    void KeepDriven(const AnimationInstance& instance);
    void LeaveDriven(const AnimationInstance& instance);

    Player& player_;
    VisualServices* visuals_;
    AnimationCommandSender sender_;
};

class EffectExecutor final : public StreamExecutor
{
public:
    // The effects of an instance are left running at the end while `keepEffectsAtEnd`.
    explicit EffectExecutor(Player& player, bool keepEffectsAtEnd = true)
        : player_(player), keepEffectsAtEnd_(keepEffectsAtEnd)
    {
    }

    // The effects of the slots that follow the stream move to its transform at `time`.
    void UpdateTransform(float time, StreamInstance& instance, bool flag) override;
    void SetTime(float time, StreamInstance& instance) override;
    // Moves the effects to `time`; on a new frame fires the triggers of (previousFrameTime,
    // frameTime] and applies the visibility at frameTime.
    void Update(const UpdateInfo& info, StreamInstance& instance) override;
    void DoAtEnd(float time, StreamInstance& instance) override;
    void SkipToEnd(float from, float to, StreamInstance& instance) override;

    bool GetKeepEffectsAtEnd() const { return keepEffectsAtEnd_; }
    Player& GetPlayer() const { return player_; }

private:
    void Trigger(const UpdateInfo& info, EffectInstance& instance);
    void ApplyVisibility(float frameTime, float frameRate, EffectInstance& instance);
    static void StopAll(EffectInstance& instance);

    Player& player_;
    bool keepEffectsAtEnd_;
};

class SimTriggerExecutor final : public StreamExecutor
{
public:
    static constexpr float kDeathIntensity = 100.0f;

    // `visuals` may be null: then nothing is shown.
    SimTriggerExecutor(Player& player, VisualServices* visuals) : player_(player), visuals_(visuals)
    {
    }

    void SetTime(float, StreamInstance&) override {}
    // On a new frame, the explosions of (previousFrameTime, frameTime].
    void Update(const UpdateInfo& info, StreamInstance& instance) override;
    // The explosions of (from, to].
    void SkipToEnd(float from, float to, StreamInstance& instance) override;

private:
    void Fire(float from, float to, StreamInstance& instance);

    Player& player_;
    VisualServices* visuals_;
};

class LocatorExecutor final : public StreamExecutor
{
public:
    void SetTime(float, StreamInstance&) override {}
    void Update(const UpdateInfo&, StreamInstance&) override {}
};

class PostProcessExecutor final : public StreamExecutor
{
public:
    void SetTime(float, StreamInstance&) override {}
    void Update(const UpdateInfo& info, StreamInstance& instance) override
    {
        SetTime(info.time, instance);
    }
};
}  // namespace NIS
