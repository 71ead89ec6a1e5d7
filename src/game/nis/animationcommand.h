#pragma once

// Animation commands: what an animation-command event tells an actor's animator at its time
// (raise an event, set a state or a variable, start, stop or parameterise an action, set a
// target's transform or visual). The event keeps the command as the one chunk the animation
// library stores it in (layout in docs/formats/clipcommand.md); this reads that chunk into a
// plain value, and `AnimationCommandSender` applies it to a visual through the visual
// services.

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "engine/math/matrix.h"
#include "engine/util/dcakey.h"
#include "game/nis/rawchunks.h"
#include "game/nis/visualservices.h"

namespace NIS
{
enum AnimationCommandKind : uint32_t
{
    kAnimSetEvent = 0,
    kAnimSetState = 1,
    kAnimSetVariable = 2,
    kAnimStartAction = 3,
    kAnimStopAction = 4,
    kAnimSetActionParameter = 5,
    kAnimSetTargetTransform = 6,
    kAnimSetTargetVisual = 7,
};

struct AnimationCommand
{
    uint32_t kind = kAnimSetEvent;
    float time = 0.0f;  // within the clip the command came from; the event has its own time
    // The first name: the event, state machine, variable, action or target.
    dca::Key name;
    // The second name: the state (SetState) or the parameter (SetActionParameter).
    dca::Key second;
    float value = 0.0f;         // SetVariable
    uint8_t flag = 0;           // SetVariable's flag, StartAction's start flag
    uint32_t slot = 0;          // StartAction, StopAction: the action slot
    Math::Matrix43f transform;  // SetTargetTransform
    int32_t target = 0;         // SetTargetVisual: the stream id of the target actor

    friend bool operator==(const AnimationCommand&, const AnimationCommand&) = default;
};

// The longest name a command chunk may hold.
constexpr size_t kMaxAnimationCommandName = 1023;

// Reads the first of `chunks` as a command. False, with `out` unchanged, when there is no
// chunk, its id is no command's, its version is too new, or its fields run short or hold a
// name longer than kMaxAnimationCommandName.
bool LoadAnimationCommand(const RawChunks& chunks, AnimationCommand& out);
// The command as the one chunk the animation library writes for it.
RawChunk SaveAnimationCommand(const AnimationCommand& command);
// The command as text ("SetEventCmd( walk )"); a kind outside 0 to 7 leaves `out` unchanged.
void DescribeAnimationCommand(const AnimationCommand& command, std::string& out);

// Applies animation commands to visuals and numbers the actions they start: each start takes
// the next action id and remembers it under its action slot, so a later stop of that slot
// stops that action. One per executor; its slot map lives as long as it does.
class AnimationCommandSender
{
public:
    // Given a command's target, the visual it names (kNoVisual for none).
    using TargetResolver = std::function<VisualHandle(int32_t target)>;

    explicit AnimationCommandSender(VisualServices* visuals) : visuals_(visuals) {}

    void SetTargetResolver(TargetResolver resolver) { resolver_ = std::move(resolver); }
    void SetVisualServices(VisualServices* visuals) { visuals_ = visuals; }
    // Does nothing for a missing command, a kind outside 0 to 7 or without services.
    void Apply(const AnimationCommand* command, VisualHandle visual);

    // The action id the slot's last start took; 0 when none started.
    int32_t GetActionId(uint32_t slot) const;

private:
    VisualServices* visuals_;
    TargetResolver resolver_;
    std::map<uint32_t, int32_t> actionSlots_;
    int32_t nextActionId_ = 1;
};
}  // namespace NIS
