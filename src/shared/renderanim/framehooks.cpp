/*
 * Holds the one registry of frame hooks, step hooks and statistics channels, and runs them.
 * Callbacks are added through the pointer from GetFrameHookRegistry, so CreateFrameHookRegistry
 * has to come first; the three dispatchers then each walk their own list in order. A walk reads
 * the registry again on each pass, so a callback must not destroy it.
 */
#include "shared/renderanim/framehooks.h"

#include <algorithm>
#include <memory>

#include "engine/util/statgraph.h"

namespace
{
std::unique_ptr<FrameHookRegistry> g_registry;
}  // namespace

void FrameHookRegistry::AddFrameHook(FrameHook hook, UserData data)
{
    if (hook != nullptr)
    {
        m_frameHooks.push_back({hook, data});
    }
}

void FrameHookRegistry::AddStepHook(StepHook hook, UserData data)
{
    if (hook != nullptr)
    {
        m_stepHooks.push_back({hook, data});
    }
}

void FrameHookRegistry::AddStatChannel(int32_t handle, Sampler sampler, UserData data)
{
    // A null sampler leaves a channel already held under the handle as it was; it does not remove
    // it.
    if (sampler == nullptr)
    {
        return;
    }
    // The search relies on ascending handles: with 2, 5 and 9 held, 5 finds its own entry and
    // overwrites it, while 7 finds 9 and goes in before it.
    auto at =
        std::lower_bound(m_channels.begin(), m_channels.end(), handle,
                         [](const Channel& channel, int32_t key) { return channel.handle < key; });
    if (at != m_channels.end() && at->handle == handle)
    {
        *at = {handle, sampler, data};
        return;
    }
    m_channels.insert(at, {handle, sampler, data});
}

void CreateFrameHookRegistry()
{
    if (g_registry == nullptr)
    {
        g_registry = std::make_unique<FrameHookRegistry>();
    }
}

FrameHookRegistry* GetFrameHookRegistry()
{
    return g_registry.get();
}

void DestroyFrameHookRegistry()
{
    g_registry.reset();
}

void RunFrameHooks()
{
    if (g_registry == nullptr)
    {
        return;
    }
    // By index: a hook may add hooks, which run from the next frame on.
    const size_t count = g_registry->m_frameHooks.size();
    for (size_t i = 0; i < count; ++i)
    {
        // Copied, since a hook that adds another can make the vector reallocate and leave a
        // reference dangling.
        const FrameHookRegistry::Frame entry = g_registry->m_frameHooks[i];
        entry.hook(entry.data);
    }
}

void RunStepHooks(float dt)
{
    if (g_registry == nullptr)
    {
        return;
    }
    const size_t count = g_registry->m_stepHooks.size();
    for (size_t i = 0; i < count; ++i)
    {
        const FrameHookRegistry::Step entry = g_registry->m_stepHooks[i];
        entry.hook(entry.data, dt);
    }
}

void SubmitStatChannels()
{
    if (g_registry == nullptr)
    {
        return;
    }
    const size_t count = g_registry->m_channels.size();
    for (size_t i = 0; i < count; ++i)
    {
        const FrameHookRegistry::Channel entry = g_registry->m_channels[i];
        StatGraph::ChannelSubmit(StatGraph::Handle(entry.handle), entry.sampler(entry.data));
    }
}
