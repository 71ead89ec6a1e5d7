#pragma once

// The executor framework: one executor per stream kind applies that kind's streams to the
// running game. Executors are shared by every cinematic; whatever belongs to one playing
// cinematic lives in its stream instances, which the player hands to every call. The player
// calls, for every instance of every kind with an executor: `Reset` once and `InitInstance`
// at a start; `Update` on every playback step; `UpdateTransform` then `SetTime` on a seek;
// `SkipToEnd` on a skip; `StartAtEndProcess` then `DoAtEnd` at the end.
//
// Frames: a time t belongs to frame floor(t x rate + 0.5); events fire in the window
// (from, to] of their snapped times.

#include <cstdint>
#include <vector>

namespace NIS
{
class Channel;
class StreamInstance;
struct ActorRemainRecord;
struct RemainSquadEntry;

// One playback step. The first step after a start has previousTime and previousFrameTime -1.
struct UpdateInfo
{
    float previousTime = -1.0f;
    float time = 0.0f;
    float previousFrameTime = -1.0f;
    float frameTime = 0.0f;
    float frameRate = 0.0f;
    float frameFraction = 0.0f;  // where `time` lies between the two frame times, 0 to 1
    bool newFrame = false;
};

// The frame of `t` on a grid of `rate` per second (0 for negative times or no rate).
uint32_t FrameIndexAt(float t, float rate);
// The time of the frame `t` belongs to; `t` itself without a rate.
float SnapToFrame(float t, float rate);

class StreamExecutor
{
public:
    StreamExecutor() = default;
    virtual ~StreamExecutor() = default;
    StreamExecutor(const StreamExecutor&) = delete;
    StreamExecutor& operator=(const StreamExecutor&) = delete;

    // Every operation does nothing for an instance of another kind.
    virtual void InitInstance(StreamInstance& /*instance*/) {}
    virtual void Reset() {}
    virtual void UpdateTransform(float /*time*/, StreamInstance& /*instance*/, bool /*flag*/) {}
    // Leaves the instance as if the cinematic had played from its beginning to `time`.
    virtual void SetTime(float time, StreamInstance& instance) = 0;
    virtual void Update(const UpdateInfo& info, StreamInstance& instance) = 0;
    // Called once per instance at an end, without the instance: must be idempotent.
    virtual void StartAtEndProcess() {}
    virtual void DoAtEnd(float /*time*/, StreamInstance& /*instance*/) {}
    // Fires the window (from, to] as playback would.
    virtual void SkipToEnd(float /*from*/, float /*to*/, StreamInstance& /*instance*/) {}
};

// The game side that takes over what remains after a cinematic: it creates game objects for
// the remaining actors and the cinematic's remain squads and appends the visual handles it
// took over to `taken`.
class RemainInterface
{
public:
    virtual ~RemainInterface() = default;
    virtual void RemainAtEnd(const std::vector<ActorRemainRecord>& actors,
                             const std::vector<RemainSquadEntry>& squads,
                             std::vector<uint32_t>& taken) = 0;
};

// The executor that keeps actors beyond the end hands them over here; `remain` may be null.
class RemainHandler
{
public:
    virtual ~RemainHandler() = default;
    virtual void HandleRemain(const std::vector<RemainSquadEntry>& squads,
                              RemainInterface* remain) = 0;
};

// Event windows with a cursor kept in an instance (-1: scan from the first event). Each
// answers whether events were found and gives their index range [first, last].
//
// A step's window (previousFrameTime, frameTime]; nothing unless the step reached a new frame.
bool FindStepEvents(const Channel& channel, const UpdateInfo& info, int32_t& cursor, int32_t& first,
                    int32_t& last);
// A seek's or skip's window (from, to]: the cursor restarts at -1 first.
bool FindRestartedEvents(const Channel& channel, float rate, float from, float to, int32_t& cursor,
                         int32_t& first, int32_t& last);

// The player's calls of one shape, applied to (executor, instance) pairs by its walk over the
// instances.
class InstanceExecutorBase
{
public:
    virtual ~InstanceExecutorBase() = default;
    virtual void operator()(StreamExecutor& executor, StreamInstance& instance) const = 0;
};

class InstanceExecutor_SetTime final : public InstanceExecutorBase
{
public:
    explicit InstanceExecutor_SetTime(float time) : time_(time) {}
    void operator()(StreamExecutor& executor, StreamInstance& instance) const override
    {
        executor.SetTime(time_, instance);
    }

private:
    float time_;
};

class InstanceExecutor_UpdateTransform final : public InstanceExecutorBase
{
public:
    InstanceExecutor_UpdateTransform(float time, bool flag) : time_(time), flag_(flag) {}
    void operator()(StreamExecutor& executor, StreamInstance& instance) const override
    {
        executor.UpdateTransform(time_, instance, flag_);
    }

private:
    float time_;
    bool flag_;
};

class InstanceExecutor_StartAtEndProcess final : public InstanceExecutorBase
{
public:
    void operator()(StreamExecutor& executor, StreamInstance& /*instance*/) const override
    {
        executor.StartAtEndProcess();
    }
};

class InstanceExecutor_DoAtEnd final : public InstanceExecutorBase
{
public:
    explicit InstanceExecutor_DoAtEnd(float time) : time_(time) {}
    void operator()(StreamExecutor& executor, StreamInstance& instance) const override
    {
        executor.DoAtEnd(time_, instance);
    }

private:
    float time_;
};

class InstanceExecutor_SkipToEnd final : public InstanceExecutorBase
{
public:
    InstanceExecutor_SkipToEnd(float from, float to) : from_(from), to_(to) {}
    void operator()(StreamExecutor& executor, StreamInstance& instance) const override
    {
        executor.SkipToEnd(from_, to_, instance);
    }

private:
    float from_;
    float to_;
};
}  // namespace NIS
