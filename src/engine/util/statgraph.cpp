/*
 * Keeps a process-wide set of named channels of samples and passes them to registered sinks for
 * drawing. Submitted values gather in a channel until its refresh count is reached, then their
 * mean enters a ring of samples and the channel's average and maximum are worked out anew. The
 * functions share one registry behind one lock, which Render holds while the sinks run, so
 * submissions from other threads wait for it. A handle whose channel is gone is ignored or
 * reported as false.
 */
#include "engine/util/statgraph.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "engine/platform/recursivemutex.h"

namespace
{
struct Registry
{
    // Guards everything below; recursive because sinks may time themselves while rendering.
    Plat::RecursiveMutex mutex;
    std::map<int32_t, StatGraph::Channel> channels;  // by id, so in creation order
    // Not owned: Render calls through these pointers, so a sink must be unregistered before it is
    // destroyed.
    std::vector<StatGraph::Sink*> sinks;
    // Counts up and is not wound back by ChannelDestroy, so an old handle does not find a newer
    // channel.
    int32_t nextId = 1;
};

// The registry is never deleted, so destructors of static objects can still use it at exit.
Registry& GetRegistry()
{
    static Registry* const registry = new Registry();  // lives until exit
    return *registry;
}

constexpr uint32_t kPalette[] = {0xFFFF4040, 0xFF40FF40, 0xFF4080FF, 0xFFFFFF40,
                                 0xFFFF40FF, 0xFF40FFFF, 0xFFFF9020, 0xFFFFFFFF};

// The caller must hold the lock for as long as it uses the pointer. Adding channels does not move
// existing ones in a map, but erasing this one ends it.
StatGraph::Channel* Find(Registry& registry, StatGraph::Handle handle)
{
    const auto found = registry.channels.find(handle.GetId());
    return found == registry.channels.end() ? nullptr : &found->second;
}

// Overwrites the oldest slot, then goes through the whole ring, so an automatic maximum falls
// again once a peak is overwritten. The ring must not be empty. Its initial zeros count in the
// average and the maximum until it has filled once.
void PushSample(StatGraph::Channel& channel, float sample)
{
    channel.samples[channel.writeIndex] = sample;
    channel.writeIndex = (channel.writeIndex + 1) % channel.samples.size();
    float sum = 0.0f;
    float largest = channel.samples.front();
    for (float value : channel.samples)
    {
        sum += value;
        largest = std::max(largest, value);
    }
    channel.average = sum / static_cast<float>(channel.samples.size());
    channel.maximum = channel.fixedMaximum > 0.0f ? channel.fixedMaximum : largest;
}
}  // namespace

StatGraph::Handle StatGraph::ChannelCreate(const char* name, uint32_t refresh, float maximum,
                                           bool displayAverage)
{
    Registry& registry = GetRegistry();
    std::lock_guard lock(registry.mutex);
    const int32_t id = registry.nextId++;
    Channel channel;
    channel.name = name ? name : "";
    // Ids start at 1, so id 1 takes the first colour and id 9 comes round to it again.
    channel.colour = kPalette[static_cast<size_t>(id - 1) % std::size(kPalette)];
    channel.samples.assign(kSampleCount, 0.0f);
    channel.refresh = std::max<uint32_t>(refresh, 1);
    // A maximum of zero or less means none is fixed, and PushSample then follows the largest
    // sample.
    channel.fixedMaximum = maximum > 0.0f ? maximum : 0.0f;
    channel.maximum = channel.fixedMaximum;
    channel.displayAverage = displayAverage;
    registry.channels.emplace(id, std::move(channel));
    return Handle(id);
}

void StatGraph::ChannelDestroy(Handle handle)
{
    Registry& registry = GetRegistry();
    std::lock_guard lock(registry.mutex);
    registry.channels.erase(handle.GetId());
}

void StatGraph::ChannelSubmit(Handle handle, float value)
{
    Registry& registry = GetRegistry();
    std::lock_guard lock(registry.mutex);
    Channel* channel = Find(registry, handle);
    if (channel == nullptr)
    {
        return;
    }
    channel->pendingSum += value;
    // With a refresh of 4, the values 2, 4, 6 and 8 give one sample of 20 / 4 = 5, pushed by the
    // fourth call.
    if (++channel->pendingCount >= channel->refresh)
    {
        const float sample = channel->pendingSum / static_cast<float>(channel->pendingCount);
        channel->pendingSum = 0.0f;
        channel->pendingCount = 0;
        PushSample(*channel, sample);
    }
}

void StatGraph::ChannelEnable(Handle handle, bool enable)
{
    Registry& registry = GetRegistry();
    std::lock_guard lock(registry.mutex);
    if (Channel* channel = Find(registry, handle))
    {
        channel->enabled = enable;
    }
}

// Names need not be unique: every channel that has this name now is switched, while one created
// later is not affected.
void StatGraph::ChannelEnable(const char* name, bool enable)
{
    if (name == nullptr)
    {
        return;
    }
    Registry& registry = GetRegistry();
    std::lock_guard lock(registry.mutex);
    for (auto& [id, channel] : registry.channels)
    {
        if (channel.name == name)
        {
            channel.enabled = enable;
        }
    }
}

bool StatGraph::ChannelEnabled(Handle handle)
{
    Registry& registry = GetRegistry();
    std::lock_guard lock(registry.mutex);
    const Channel* channel = Find(registry, handle);
    return channel != nullptr && channel->enabled;
}

// True when at least one channel of that name is enabled, even if others of the name are off.
bool StatGraph::ChannelEnabled(const char* name)
{
    if (name == nullptr)
    {
        return false;
    }
    Registry& registry = GetRegistry();
    std::lock_guard lock(registry.mutex);
    return std::any_of(registry.channels.begin(), registry.channels.end(),
                       [name](const auto& entry)
                       { return entry.second.enabled && entry.second.name == name; });
}

bool StatGraph::GetChannel(Handle handle, Channel& out)
{
    Registry& registry = GetRegistry();
    std::lock_guard lock(registry.mutex);
    const Channel* channel = Find(registry, handle);
    if (channel == nullptr)
    {
        return false;
    }
    // A copy made under the lock, so the caller can read it while other threads submit. On failure
    // the output is left as it was.
    out = *channel;
    return true;
}

size_t StatGraph::GetChannelCount()
{
    Registry& registry = GetRegistry();
    std::lock_guard lock(registry.mutex);
    return registry.channels.size();
}

void StatGraph::Register(Sink* sink)
{
    if (sink == nullptr)
    {
        return;
    }
    Registry& registry = GetRegistry();
    std::lock_guard lock(registry.mutex);
    // Registering a sink twice has no further effect, so it is called once per Render.
    if (std::find(registry.sinks.begin(), registry.sinks.end(), sink) == registry.sinks.end())
    {
        registry.sinks.push_back(sink);
    }
}

void StatGraph::Unregister(Sink* sink)
{
    Registry& registry = GetRegistry();
    std::lock_guard lock(registry.mutex);
    registry.sinks.erase(std::remove(registry.sinks.begin(), registry.sinks.end(), sink),
                         registry.sinks.end());
}

// The list points into the registry's map, in order of id and with disabled channels included. A
// sink must not destroy channels while it renders, nor keep the pointers afterwards.
void StatGraph::Render(bool visible)
{
    Registry& registry = GetRegistry();
    std::lock_guard lock(registry.mutex);
    std::vector<const Channel*> list;
    list.reserve(registry.channels.size());
    for (const auto& [id, channel] : registry.channels)
    {
        list.push_back(&channel);
    }
    const std::vector<Sink*> sinks = registry.sinks;  // a sink may unregister while rendering
    for (Sink* sink : sinks)
    {
        // Looks in the live list again, because a sink called earlier in this loop may have
        // removed this one. A sink registered during the loop is first called by the next Render.
        if (std::find(registry.sinks.begin(), registry.sinks.end(), sink) != registry.sinks.end())
        {
            sink->Render(list.data(), list.data() + list.size(), visible);
        }
    }
}
