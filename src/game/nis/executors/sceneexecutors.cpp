/*
 * Plays the animation, effect and simulation-trigger streams of a cinematic by reading controller
 * channels and transforms and passing the results to the visual and effect services. Events are
 * chosen by their frame in a window that excludes its start and includes its end, so adjoining
 * steps do not repeat an event. Animation and effect instances hold the handles between calls, and
 * work on a handle waits until one has been created. Simulation triggers create nothing
 * themselves: they look up actor instances through the player and act on the visuals those already
 * have.
 */
#include "game/nis/executors/sceneexecutors.h"

#include "game/nis/channel.h"
#include "game/nis/cinematic.h"
#include "game/nis/cinematicvisuallist.h"
#include "game/nis/controller.h"
#include "game/nis/nisevents.h"
#include "game/nis/player.h"
#include "game/nis/streamlookup.h"
#include "game/nis/streams/kindstreams.h"

namespace NIS
{
namespace
{
// Slot numbers are read per stream kind, so the animation and trigger slots can both be 1: one is
// looked up on animation streams, the other on effect streams.
constexpr uint32_t kAnimationSlot = 1;
constexpr uint32_t kTriggerSlot = 1;
constexpr uint32_t kVisibilitySlot = 2;
constexpr uint32_t kExplosionSlot = 3;

// A missing stream, info or controller gives null, so callers need to test only the result.
const Channel* SlotChannel(const Stream* stream, uint32_t slot)
{
    const Controller* controller = stream != nullptr && stream->GetInfo() != nullptr
                                       ? stream->GetInfo()->GetController(slot)
                                       : nullptr;
    return controller != nullptr ? controller->GetChannel() : nullptr;
}

// The stream's transform at `time`; false when it has none.
bool TransformAt(const Stream* stream, float time, Math::Matrix43f& out)
{
    const TransformController* transform =
        stream != nullptr ? stream->GetTransformController() : nullptr;
    // `out` is not written on this path.
    if (transform == nullptr)
    {
        return false;
    }
    transform->Evaluate(time, out);
    return true;
}
}  // namespace

// --- animation ---

AnimationExecutor::AnimationExecutor(Player& player, VisualServices* visuals)
    : player_(player), visuals_(visuals), sender_(visuals)
{
    // A command aimed at another stream's visual finds it through the player's instances.
    sender_.SetTargetResolver(
        [this](int32_t target) -> VisualHandle
        {
            // The target is taken as a stream ID. Animation instances are tried first, then
            // actors; an unknown ID or another kind of instance gives kNoVisual. The lambda holds
            // `this`, so the sender must not outlive the executor or be carried over to a copy of
            // it.
            const StreamInstance* instance = player_.FindInstance(static_cast<uint32_t>(target));
            if (const auto* animation = dynamic_cast<const AnimationInstance*>(instance))
            {
                return animation->visual;
            }
            const auto* actor = dynamic_cast<const ActorInstance*>(instance);
            return actor != nullptr ? actor->visual : kNoVisual;
        });
}

// Moves a visual that already exists; creating one is left to Run.
void AnimationExecutor::UpdateTransform(float time, StreamInstance& instance, bool flag)
{
    auto* animation = dynamic_cast<AnimationInstance*>(&instance);
    Math::Matrix43f transform;
    if (animation == nullptr || visuals_ == nullptr || animation->visual == kNoVisual ||
        !TransformAt(animation->GetStream(), time, transform))
    {
        return;
    }
    visuals_->SetTransform(animation->visual, transform, !flag, 1.0f);
}

// Starting from -1 sends again the commands of all frames up to `time`, in key order: a seek to
// 2.0 covers those at 0.5 and 2.0 but not one at 2.5.
void AnimationExecutor::SetTime(float time, StreamInstance& instance)
{
    if (auto* animation = dynamic_cast<AnimationInstance*>(&instance))
    {
        Run(-1.0f, time, *animation);
        KeepDriven(*animation);
    }
}

void AnimationExecutor::Update(const UpdateInfo& info, StreamInstance& instance)
{
    auto* animation = dynamic_cast<AnimationInstance*>(&instance);
    if (animation == nullptr)
    {
        return;
    }
    // Commands and creation wait for a new frame, while the driven state is renewed on every
    // update.
    if (info.newFrame)
    {
        Run(info.previousFrameTime, info.frameTime, *animation);
    }
    KeepDriven(*animation);
}

// Ends the frame updates only; the visual and its handle stay with the instance.
void AnimationExecutor::DoAtEnd(float /*time*/, StreamInstance& instance)
{
    if (const auto* animation = dynamic_cast<const AnimationInstance*>(&instance))
    {
        LeaveDriven(*animation);
    }
}

void AnimationExecutor::SkipToEnd(float /*from*/, float /*to*/, StreamInstance& instance)
{
    if (const auto* animation = dynamic_cast<const AnimationInstance*>(&instance))
    {
        LeaveDriven(*animation);
    }
}

// The order matters: the visual must exist before commands can be sent to it, and it is placed
// only after they have been applied.
void AnimationExecutor::Run(float from, float to, AnimationInstance& instance)
{
    const auto* stream = dynamic_cast<const AnimationStream*>(instance.GetStream());
    if (stream == nullptr || visuals_ == nullptr)
    {
        return;
    }
    Math::Matrix43f transform;
    TransformAt(stream, to, transform);
    if (instance.visual == kNoVisual)
    {
        const VisualHandle visual =
            visuals_->VisualCreate(stream->GetKindInfo()->blueprintName, 0, transform);
        if (visual == kNoVisual)
        {
            return;  // the next run tries again
        }
        // This setup runs once per visual. The handle is stored and listed with the player only
        // afterwards, so later code finds a visual that is already prepared.
        visuals_->SetUpdater(visual, &player_.GetFrameSync());
        visuals_->SetVisible(visual, true);
        visuals_->PreFirstSimulate(visual, player_.GetFrameRate());
        visuals_->SetAnimatorOptionBits(visual, VisualServices::kCinematicAnimatorOptionBit, false);
        instance.visual = visual;
        player_.GetVisualList().Add(visual);
    }
    if (const Channel* commands = SlotChannel(stream, kAnimationSlot))
    {
        // Every event is looked at: the channel's order is by raw time, the window by frame.
        const float rate = player_.GetFrameRate();
        for (size_t i = 0; i < commands->GetKeyCount(); ++i)
        {
            const auto* event = dynamic_cast<const EventAnimCmd*>(commands->GetKey(i));
            if (event == nullptr || event->GetCommand() == nullptr)
            {
                continue;
            }
            const float snapped = SnapToFrame(event->GetTime(), rate);
            // With a window of (1.0, 1.1], a command on frame 1.0 belongs to the step before and
            // one on frame 1.1 is sent now.
            if (snapped > from && snapped <= to)
            {
                sender_.Apply(event->GetCommand(), instance.visual);
            }
        }
    }
    visuals_->SetTransform(instance.visual, transform, false, 0.0f);
}

void AnimationExecutor::KeepDriven(const AnimationInstance& instance)
{
    if (visuals_ != nullptr && instance.visual != kNoVisual)
    {
        visuals_->SetCinematicDriven(instance.visual);
        visuals_->AddFrameUpdate(instance.visual);
    }
}

void AnimationExecutor::LeaveDriven(const AnimationInstance& instance)
{
    if (visuals_ != nullptr && instance.visual != kNoVisual)
    {
        visuals_->RemoveFrameUpdate(instance.visual);
    }
}

// --- effect ---

void EffectExecutor::UpdateTransform(float time, StreamInstance& instance, bool /*flag*/)
{
    // The services come from the instance, not from the executor, so an instance without them is
    // skipped.
    auto* effect = dynamic_cast<EffectInstance*>(&instance);
    EffectServices* effects = effect != nullptr ? effect->GetEffectServices() : nullptr;
    Math::Matrix43f transform;
    if (effects == nullptr || !TransformAt(effect->GetStream(), time, transform))
    {
        return;
    }
    for (const EffectInstance::Slot& slot : effect->slots)
    {
        // Slots without the flag stay where Trigger placed their effect.
        if (slot.handle != kNoEffect && slot.flag && effects->IsAlive(slot.handle))
        {
            effects->SetTransform(slot.handle, transform);
        }
    }
}

// A seek only moves effects that are already running; it fires no triggers and leaves visibility
// alone.
void EffectExecutor::SetTime(float time, StreamInstance& instance)
{
    UpdateTransform(time, instance, false);
}

void EffectExecutor::Update(const UpdateInfo& info, StreamInstance& instance)
{
    auto* effect = dynamic_cast<EffectInstance*>(&instance);
    if (effect == nullptr || effect->GetEffectServices() == nullptr)
    {
        return;
    }
    // Running effects move first, then triggers may add new ones, and visibility comes last so
    // that it also covers effects created in this step.
    UpdateTransform(info.time, instance, false);
    if (info.newFrame)
    {
        Trigger(info, *effect);
        ApplyVisibility(info.frameTime, info.frameRate, *effect);
    }
}

// Effects may outlive a normal end, depending on the setting. SkipToEnd stops them regardless of
// it.
void EffectExecutor::DoAtEnd(float /*time*/, StreamInstance& instance)
{
    auto* effect = dynamic_cast<EffectInstance*>(&instance);
    if (effect != nullptr && !keepEffectsAtEnd_)
    {
        StopAll(*effect);
    }
}

void EffectExecutor::SkipToEnd(float /*from*/, float /*to*/, StreamInstance& instance)
{
    if (auto* effect = dynamic_cast<EffectInstance*>(&instance))
    {
        StopAll(*effect);
    }
}

// Update has checked the services before calling, so they are dereferenced without a test.
void EffectExecutor::Trigger(const UpdateInfo& info, EffectInstance& instance)
{
    EffectServices& effects = *instance.GetEffectServices();
    const auto* stream = dynamic_cast<const EffectStream*>(instance.GetStream());
    const Channel* triggers = SlotChannel(stream, kTriggerSlot);
    // A failed cast gives a null stream and so a null channel. Past this test `stream` is valid
    // for the rest of the method.
    if (triggers == nullptr)
    {
        return;
    }
    int32_t resume = -1;
    int32_t first = -1;
    int32_t last = -1;
    if (!FindEventsInWindow(*triggers, info.frameRate, info.previousFrameTime, info.frameTime,
                            resume, first, last))
    {
        return;
    }
    // Both `first` and `last` belong to the window.
    for (int32_t i = first; i <= last; ++i)
    {
        const auto* trigger = dynamic_cast<const EventTrigger*>(triggers->GetKey(i));
        if (trigger == nullptr)
        {
            continue;
        }
        // A value above 7 names no slot: its effect is started and never tracked.
        const size_t slot = trigger->triggerValue;
        // The range must be tested before the slot array is indexed, because the value comes
        // straight from the event.
        const bool tracked = slot < EffectInstance::kSlotCount;
        EffectHandle inHand = tracked ? instance.slots[slot].handle : kNoEffect;
        // A live effect in the slot is reused; an empty slot or one whose effect has died gets a
        // new effect.
        if (!effects.IsAlive(inHand))
        {
            Math::Matrix43f transform;
            // Uses the trigger's own time and not the frame time: a trigger at 1.02 in a step
            // ending at 1.1 spawns where the stream was at 1.02. If its slot follows the stream,
            // the next update moves it on.
            TransformAt(stream, trigger->GetTime(), transform);
            const EffectHandle made =
                effects.CreateEffect(stream->GetKindInfo()->fxName, transform);
            if (made == kNoEffect)
            {
                continue;  // the slot stays as it was; its next trigger tries again
            }
            instance.SetEffect(slot, made, trigger->triggerFlag != 0);
            inHand = made;
            // Creation can return a handle that is not alive. It still fills the slot, but the
            // setup and start are skipped.
            if (effects.IsAlive(made))
            {
                effects.SetTransform(made, transform);
                effects.SetFirstParameter(made, trigger->triggerParam1);
                effects.SetSecondParameter(made, trigger->triggerParam2);
                effects.SetPerFrameUpdate(made, true);
                effects.Start(made);
            }
        }
        else
        {
            // A running effect is neither restarted nor moved by a further trigger; only its first
            // parameter changes.
            effects.SetFirstParameter(inHand, trigger->triggerParam1);
        }
        // Applies to new and reused effects alike, and a zero or negative value asks for no
        // simulation ahead.
        if (trigger->triggerParam3 > 0.0f && effects.IsAlive(inHand))
        {
            effects.PreSimulate(inHand, trigger->triggerParam3);
        }
    }
}

// The last visibility event up to the frame decides, and effects are visible before the first one.
// With false at 2.0 and true at 4.0, frame 1.0 shows them, 3.0 hides them and 4.5 shows them
// again.
void EffectExecutor::ApplyVisibility(float frameTime, float frameRate, EffectInstance& instance)
{
    const Channel* visibility = SlotChannel(instance.GetStream(), kVisibilitySlot);
    bool visible = true;
    if (visibility != nullptr)
    {
        for (size_t i = 0; i < visibility->GetKeyCount(); ++i)
        {
            const Event* event = visibility->GetKey(i);
            const float snapped = SnapToFrame(event->GetTime(), frameRate);
            if (snapped > frameTime && snapped > -1.0f)
            {
                // Stopping here relies on the keys being in time order.
                break;
            }
            if (const auto* value = dynamic_cast<const EventBool*>(event))
            {
                visible = value->value;
            }
        }
    }
    EffectServices& effects = *instance.GetEffectServices();
    // Visibility applies to all slots with a live effect, whether or not they follow the stream.
    for (const EffectInstance::Slot& slot : instance.slots)
    {
        if (effects.IsAlive(slot.handle))
        {
            effects.SetVisible(slot.handle, visible);
        }
    }
}

// The end calls do not check the services as Update does, so the test is made here.
void EffectExecutor::StopAll(EffectInstance& instance)
{
    EffectServices* effects = instance.GetEffectServices();
    if (effects == nullptr)
    {
        return;
    }
    // The slots keep their handles until the instance is released.
    for (const EffectInstance::Slot& slot : instance.slots)
    {
        if (slot.handle != kNoEffect && effects->IsAlive(slot.handle))
        {
            effects->Stop(slot.handle);
        }
    }
}

// --- simulation trigger ---

void SimTriggerExecutor::Update(const UpdateInfo& info, StreamInstance& instance)
{
    if (info.newFrame)
    {
        Fire(info.previousFrameTime, info.frameTime, instance);
    }
}

// Explosions in the skipped span still fire, so the actors they reach are sent their death even
// when the scene is skipped.
void SimTriggerExecutor::SkipToEnd(float from, float to, StreamInstance& instance)
{
    Fire(from, to, instance);
}

// For each explosion in (from, to], finds the locator it names, measures the distance from there
// to each actor stream and sends the death event to the actors in reach. Positions come from the
// stream transforms, not from the visuals.
void SimTriggerExecutor::Fire(float from, float to, StreamInstance& instance)
{
    const Cinematic* cinematic = player_.GetCinematic();
    if (dynamic_cast<SimTriggerInstance*>(&instance) == nullptr || visuals_ == nullptr ||
        cinematic == nullptr)
    {
        return;
    }
    const Channel* explosions = SlotChannel(instance.GetStream(), kExplosionSlot);
    int32_t resume = -1;
    int32_t first = -1;
    int32_t last = -1;
    if (explosions == nullptr ||
        !FindEventsInWindow(*explosions, player_.GetFrameRate(), from, to, resume, first, last))
    {
        return;
    }
    const std::vector<Stream*>* actors =
        FindKindStreams(cinematic, StreamKindKey(StreamKind::Actor));
    // The keys do not change, so they are made once before the loops.
    const dca::Key intensity = dca::GetKey("Death_Intensity");
    const dca::Key death = dca::GetKey("Death");
    for (int32_t i = first; i <= last; ++i)
    {
        const auto* explosion = dynamic_cast<const EventExplosion*>(explosions->GetKey(i));
        if (explosion == nullptr || actors == nullptr)
        {
            continue;
        }
        // Locator and actors are evaluated at the same raw event time, so the distance holds for
        // the moment of the explosion and not for the end of the step.
        const float time = explosion->GetTime();
        Math::Matrix43f at;
        if (!TransformAt(
                FindStreamByName(explosion->name, StreamKindKey(StreamKind::Locator), cinematic),
                time, at))
        {
            continue;  // no locator, or one without a transform: nothing happens
        }
        // Row 3 of the matrix holds the translation.
        const Math::Vector3f centre = at.Row(3);
        const float radius = explosion->explosionValue;
        for (Stream* stream : *actors)
        {
            Math::Matrix43f placed;
            if (!TransformAt(stream, time, placed))
            {
                continue;
            }
            const Math::Vector3f offset = placed.Row(3) - centre;
            // Comparing squares avoids a square root, and the edge counts as a hit: an offset of
            // (3, 0, 4) with radius 5 gives 25 against 25, so the actor is reached.
            if (offset.x * offset.x + offset.y * offset.y + offset.z * offset.z > radius * radius)
            {
                continue;
            }
            // The stream is only cinematic data; the visual belongs to the player's instance,
            // which may be absent or have no visual yet. Such actors are passed over.
            const auto* actor = dynamic_cast<const ActorInstance*>(
                player_.GetInstance(StreamKindKey(StreamKind::Actor), stream->GetId()));
            if (actor != nullptr && actor->visual != kNoVisual)
            {
                // The intensity is set first so that it is in place when the death event arrives.
                // Nothing records earlier hits, so an actor in reach of two explosions receives
                // both.
                visuals_->SetVariable(actor->visual, intensity, kDeathIntensity, false);
                visuals_->SetEvent(actor->visual, death);
            }
        }
    }
}
}  // namespace NIS
