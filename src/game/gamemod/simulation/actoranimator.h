#pragma once

// The presentation hand-off of animator requests: the simulation tells an entity's actor its
// variables, events and states, and never reads anything back. The default drops every
// request; the game's animator queue and the tests install their own.

#include <cstdint>
#include <string_view>

#include "engine/util/dcakey.h"

class ActorAnimator
{
public:
    virtual ~ActorAnimator() = default;

    virtual void SetVariable(uint32_t entityID, std::string_view name, float value);
    virtual void SetTextVariable(uint32_t entityID, std::string_view name, std::string_view value);
    virtual void FireEvent(uint32_t entityID, std::string_view name);
    // Puts the state machine in the state, blending over `blendSeconds`.
    virtual void SetState(uint32_t entityID, dca::Key stateMachine, dca::Key state,
                          float blendSeconds);

    // Starts the named animator action; the persist flag, the delay in seconds and the two
    // further arguments are passed on as given.
    virtual void StartAction(uint32_t entityID, std::string_view action, int32_t persist,
                             float delaySeconds, int32_t third, int32_t fourth);

    static ActorAnimator& Instance();
    // Null restores the default. The caller keeps ownership.
    static void SetInstance(ActorAnimator* animator);
};
