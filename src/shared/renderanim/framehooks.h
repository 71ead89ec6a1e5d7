#pragma once

// The per-frame hooks: plain frame hooks, step hooks given the frame's time step, and
// statistics channels whose sampling functions feed the live statistics graphs. One
// registry, made at the render-animation module's start and deleted at its stop; the frame
// loops run its dispatchers each frame. Hooks run in the order added (channels in handle
// order). Main thread, no locks.

#include <cstddef>
#include <cstdint>
#include <vector>

class FrameHookRegistry
{
public:
    // User data is pointer-sized, so a hook may be handed an object.
    using UserData = uintptr_t;
    using FrameHook = void (*)(UserData data);
    using StepHook = void (*)(UserData data, float dt);
    using Sampler = float (*)(UserData data);

    void AddFrameHook(FrameHook hook, UserData data);
    void AddStepHook(StepHook hook, UserData data);
    // One channel per handle: a second add for a handle replaces the first.
    void AddStatChannel(int32_t handle, Sampler sampler, UserData data);
    size_t GetFrameHookCount() const { return m_frameHooks.size(); }
    size_t GetStepHookCount() const { return m_stepHooks.size(); }
    size_t GetStatChannelCount() const { return m_channels.size(); }

private:
    friend void RunFrameHooks();
    friend void RunStepHooks(float dt);
    friend void SubmitStatChannels();

    struct Frame
    {
        FrameHook hook;
        UserData data;
    };
    struct Step
    {
        StepHook hook;
        UserData data;
    };
    struct Channel
    {
        int32_t handle;
        Sampler sampler;
        UserData data;
    };
    std::vector<Frame> m_frameHooks;
    std::vector<Step> m_stepHooks;
    std::vector<Channel> m_channels;  // ascending handle
};

// Makes the registry when none exists.
void CreateFrameHookRegistry();
// Null before creation and after destruction.
FrameHookRegistry* GetFrameHookRegistry();
void DestroyFrameHookRegistry();
// Each does nothing without a registry.
void RunFrameHooks();
void RunStepHooks(float dt);
// Each channel's sample goes to StatGraph::ChannelSubmit under its handle.
void SubmitStatChannels();
