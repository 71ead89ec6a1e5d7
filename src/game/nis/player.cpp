/*
 * Plays a cinematic by moving its stream instances through time. Player forwards to one shared
 * State, which keeps instances grouped by stream kind next to the executor that works on them.
 * Play builds and initialises the instances, Update cuts the elapsed time into steps of at most
 * one frame, and Step hands each to the executors through ApplyStep. Reaching the end, calling End
 * and calling SkipToEnd all finish in FinishEnd. Executors and a cinematic have to be set before
 * Play; a seek may come before it, because SetTime builds missing instances itself.
 */
#include "game/nis/player.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/platform/atomic.h"
#include "game/nis/cinematic.h"
#include "game/nis/cinematiccamera.h"
#include "game/nis/cinematicvisuallist.h"
#include "game/nis/executors/streamexecutor.h"
#include "game/nis/soundsync.h"
#include "game/nis/stream.h"
#include "game/nis/streamfactory.h"

namespace NIS
{
// The fraction is written before the flag, so the flag announces a value that is already there. A
// step without a new frame leaves the flag alone, and one not yet taken stays up.
void FrameSyncBlock::Publish(float fraction, bool newFrame)
{
    fraction_.store(fraction, std::memory_order_release);
    if (newFrame)
    {
        Plat::AtomicExchange(newFrame_, 1);
    }
}

// Reading and clearing in one exchange means a flag set in between cannot be lost. Several new
// frames published before a take count as one.
bool FrameSyncBlock::TakeNewFrame()
{
    return Plat::AtomicExchange(newFrame_, 0) != 0;
}

namespace
{
// A group can exist without an executor, when a factory made instances for a kind nobody
// registered. Those instances are still released and can be looked up, but no step or seek reaches
// them.
struct ExecutorGroup
{
    Dictionary::Key kind;
    // In increasing stream id.
    std::vector<std::pair<uint32_t, std::unique_ptr<StreamInstance>>> instances;
    std::unique_ptr<StreamExecutor> executor;
};

// The most steps one `Update` makes: those that bring the clock to the end, and two more
// for the frame the render time trails by.
uint64_t StepsToEnd(float clock, float end, float rate)
{
    // With the clock at 1.5, the end at 2.0 and 30 frames a second this gives 15 frames, so the
    // answer is 17.
    const double frames = std::ceil((static_cast<double>(end) - static_cast<double>(clock)) *
                                    static_cast<double>(rate));
    // Written as a negated test so that a NaN lands here too, along with a clock at or past the
    // end.
    if (!(frames > 0.0))
    {
        return 2;
    }
    // Converting a double beyond the integer's range is undefined, so the count is capped before
    // the cast.
    return frames >= 4294967296.0 ? 4294967298ull : static_cast<uint64_t>(frames) + 2;
}
}  // namespace

struct Player::State
{
    // Runs while the owning Player's state_ is still unset, so the sound sync and camera
    // constructors may keep the handle but must not call the player through it.
    explicit State(Player* handle, const StreamFactoryRegistry* factories)
        : player(handle), registry(factories), soundSync(handle), camera(handle)
    {
    }

    ExecutorGroup* FindGroup(Dictionary::Key kind) const;
    ExecutorGroup& FindOrCreateGroup(Dictionary::Key kind);
    // Calls `op` for every instance of every group with an executor, in order.
    void ForEachInstance(const InstanceExecutorBase& op);
    void ReleaseInstances();
    void ClearInstances();
    void BuildInstances();
    void StartPlayback();
    void ResetExecutors();
    bool Step(float d);
    void FirstStep();
    bool ApplyStep(const UpdateInfo& info);
    void SetFrameFrom(float t);
    // The steps of `End` after the executors' end calls.
    void FinishEnd();
    void UpdateCamera(float t, bool applyShadows)
    {
        camera.UpdateAt(t, applyShadows);
        if (services)
        {
            services->UpdateCamera(*player, t, applyShadows);
        }
    }
    float Rate() const { return static_cast<float>(cinematic->GetFrameRate()); }

    Player* player;
    const StreamFactoryRegistry* registry;
    Cinematic* cinematic = nullptr;
    RemainInterface* remain = nullptr;
    RemainHandler* remainHandler = nullptr;
    PlayerServices* services = nullptr;
    SoundSync soundSync;
    FrameSyncBlock frameSync;
    CinematicCamera camera;
    CinematicVisualList visualList;
    // Held by pointer so that a group's address survives growth of the vector. The order is that
    // in which kinds were first registered or built, and executors run in it.
    std::vector<std::unique_ptr<ExecutorGroup>> groups;
    bool instancesBuilt = false;  // for the current cinematic

    float snappedFrameTime = 0.0f;
    uint32_t frameIndex = 0;
    float currentTime = 0.0f;
    // While false, the next Update makes FirstStep before its ordinary steps. A seek to time 0
    // leaves it false, a seek to a later time sets it.
    bool started = false;
    bool nothingFired = false;  // started, but no step or seek made yet
    // Sum of the step lengths since the start or the last seek; it decides when a new frame
    // begins.
    float clock = 0.0f;
    // The grid time playback is heading for. FirstStep puts it one frame ahead of the clock, and
    // Step moves it on once the clock catches up.
    float frameTime = 0.0f;
    // Time reached by the last step, kept between frameTime minus one frame and frameTime.
    float renderTime = 0.0f;
    PlaybackState state = PlaybackState::NothingPlayed;
    // Never below 0. A start raises it only from 0, and each finish lowers it by one.
    int32_t cinematicMode = 0;
    bool debugDisplay = false;
};

ExecutorGroup* Player::State::FindGroup(Dictionary::Key kind) const
{
    for (const auto& group : groups)
    {
        if (group->kind == kind)
        {
            return group.get();
        }
    }
    return nullptr;
}

ExecutorGroup& Player::State::FindOrCreateGroup(Dictionary::Key kind)
{
    if (ExecutorGroup* group = FindGroup(kind))
    {
        return *group;
    }
    groups.push_back(std::make_unique<ExecutorGroup>());
    groups.back()->kind = kind;
    return *groups.back();
}

// Both loops hold iterators, so an operation must not register a new kind or clear or rebuild the
// instances.
void Player::State::ForEachInstance(const InstanceExecutorBase& op)
{
    for (const auto& group : groups)
    {
        if (!group->executor)
        {
            continue;
        }
        for (const auto& [id, instance] : group->instances)
        {
            op(*group->executor, *instance);
        }
    }
}

// Releases without destroying: the objects stay in their groups and remain usable by later calls.
// The same instance can come through here again, for example at the end and then when cleared, so
// Release has to tolerate repeats.
void Player::State::ReleaseInstances()
{
    for (const auto& group : groups)
    {
        for (const auto& entry : group->instances)
        {
            entry.second->Release();
        }
    }
}

void Player::State::ClearInstances()
{
    ReleaseInstances();
    for (const auto& group : groups)
    {
        group->instances.clear();
    }
    instancesBuilt = false;
}

// Makes instances for the kinds that have a factory, whether or not they have an executor. Nothing
// is initialised here; ResetExecutors has to follow.
void Player::State::BuildInstances()
{
    if (!cinematic)
    {
        return;
    }
    for (const Cinematic::KindList& list : cinematic->GetKindLists())
    {
        const StreamFactory* factory = registry ? registry->Find(list.first) : nullptr;
        if (!factory)
        {
            continue;
        }
        ExecutorGroup& group = FindOrCreateGroup(list.first);
        for (Stream* stream : list.second)
        {
            std::unique_ptr<StreamInstance> instance = factory->CreateInstance(player, stream);
            if (!instance)
            {
                continue;
            }
            const uint32_t id = stream->GetId();
            // Binary search for the insertion point keeps the list sorted by id. Streams with ids
            // 7, 3, 7 end up as 3, 7, where the second 7 has replaced the first after releasing
            // it.
            auto at =
                std::lower_bound(group.instances.begin(), group.instances.end(), id,
                                 [](const auto& entry, uint32_t key) { return entry.first < key; });
            if (at != group.instances.end() && at->first == id)
            {
                at->second->Release();
                at->second = std::move(instance);
            }
            else
            {
                group.instances.emplace(at, id, std::move(instance));
            }
        }
    }
    // Set even if no stream produced an instance, so a later seek does not try again.
    instancesBuilt = true;
}

// The only place that calls InitInstance, so an executor registered after this has run gets its
// instances initialised at the next start.
void Player::State::ResetExecutors()
{
    for (const auto& group : groups)
    {
        if (!group->executor)
        {
            continue;
        }
        group->executor->Reset();
        for (const auto& entry : group->instances)
        {
            group->executor->InitInstance(*entry.second);
        }
    }
}

// Without a cinematic the rate is 0, and the snapped time falls back to 0 instead of dividing by
// it.
void Player::State::SetFrameFrom(float t)
{
    const float rate = cinematic ? Rate() : 0.0f;
    frameIndex = FrameIndexAt(t, rate);
    snappedFrameTime = rate > 0.0f ? static_cast<float>(frameIndex) / rate : 0.0f;
}

// Begins a fresh run from the start time. The times are set before the instances are built, so a
// factory or executor that asks the player for the time already gets the start. The clock stays 0
// only until FirstStep moves it to the start.
void Player::State::StartPlayback()
{
    const float start = cinematic ? cinematic->GetStartTime() : 0.0f;
    started = false;
    clock = 0.0f;
    frameTime = renderTime = currentTime = start;
    SetFrameFrom(start);
    if (services)
    {
        services->CaptureAtmosphere();
    }
    state = PlaybackState::Starting;
    nothingFired = true;
    ClearInstances();
    BuildInstances();
    if (cinematicMode == 0)
    {
        cinematicMode = 1;
    }
    soundSync.FindMasterSound();
    ResetExecutors();
}

// Hands one step to every instance that has an executor and answers whether it reached the end.
// The player's own time and frame index change only after the loop, so an executor asking the
// player during its update still gets the previous step's values.
bool Player::State::ApplyStep(const UpdateInfo& info)
{
    for (const auto& group : groups)
    {
        if (!group->executor)
        {
            continue;
        }
        for (const auto& entry : group->instances)
        {
            group->executor->Update(info, *entry.second);
        }
    }
    SetFrameFrom(info.frameTime);
    currentTime = info.time;
    frameSync.Publish(info.frameFraction, info.newFrame);
    const uint32_t endFrame = FrameIndexAt(cinematic->GetEndTime(), Rate());
    // Both conditions are needed: a partial step inside the last frame has the end's frame index
    // but no new frame, and must not end playback.
    return frameIndex >= endFrame && info.newFrame;
}

// Needs a non-zero frame rate, which Update checks beforehand. The -1 passed as the earlier time
// lets things lying exactly at the start time count as newly reached.
void Player::State::FirstStep()
{
    const float r = Rate();
    const float s = 1.0f / r;
    const float start = cinematic->GetStartTime();
    // The first frame, then the step into the second; an end either finds is not taken.
    ApplyStep({-1.0f, start, -1.0f, start, r, 0.0f, true});
    ApplyStep({start, start, start, start + s, r, 0.0f, true});
    frameTime = start + s;
    renderTime = clock = currentTime = start;
    nothingFired = false;
}

bool Player::State::Step(float d)
{
    const float r = Rate();
    const float s = 1.0f / r;
    const float start = cinematic->GetStartTime();
    const float end = cinematic->GetEndTime();
    // Rounds to the nearest frame so that repeated additions do not drift off the grid: at rate 4,
    // 0.26 becomes 0.25.
    const auto snap = [r](float x) { return std::floor(x * r + 0.5f) / r; };

    clock += d;
    bool newFrame = false;
    if (clock - frameTime >= 0.0f)
    {
        // std::clamp needs ordered bounds, hence the maximum in case the end lies before the
        // start.
        const float next = std::clamp(frameTime + s, start, std::max(start, end));
        frameTime = snap(next);
        newFrame = true;
    }
    const float previous = frameTime - s;
    const float q = std::clamp(renderTime + d, previous, std::max(previous, frameTime));
    const float fraction = (q - previous) / s;
    // Below time zero only the render time moves on; executors, frame sync and the end test are
    // left out.
    if (q < 0.0f)
    {
        renderTime = q;
        return false;
    }
    const UpdateInfo info{
        std::max(start, renderTime), q, snap(previous), snap(frameTime), r, fraction, newFrame};
    const bool ended = ApplyStep(info);
    if (ended)
    {
        player->End();
    }
    renderTime = q;
    return ended;
}

// Shared tail of End and SkipToEnd. The state becomes Ended here, which turns a later End into a
// no-op, and the time rests on the end until a new start or seek.
void Player::State::FinishEnd()
{
    if (remainHandler)
    {
        remainHandler->HandleRemain(cinematic->GetRemainSquads(), remain);
    }
    if (cinematicMode > 0)
    {
        --cinematicMode;
    }
    const float end = cinematic->GetEndTime();
    SetFrameFrom(end);
    clock = 0.0f;
    started = false;
    nothingFired = false;
    frameTime = renderTime = currentTime = end;
    state = PlaybackState::Ended;
    ReleaseInstances();
    soundSync.Clear();
    if (services)
    {
        services->EndSound();
        services->RestoreAtmosphere();
    }
}

Player::Player(const StreamFactoryRegistry* registry)
    : state_(std::make_unique<State>(this, registry))
{
}

Player::~Player()
{
    // Cleared first so that an instance asking the player for its cinematic while being released
    // gets null.
    state_->cinematic = nullptr;
    state_->ClearInstances();
}

void Player::SetRemainInterface(RemainInterface* remain)
{
    state_->remain = remain;
}

void Player::SetRemainHandler(RemainHandler* handler)
{
    state_->remainHandler = handler;
}

void Player::SetServices(PlayerServices* services)
{
    state_->services = services;
}

void Player::RegisterExecutor(Dictionary::Key kind, std::unique_ptr<StreamExecutor> executor)
{
    state_->FindOrCreateGroup(kind).executor = std::move(executor);
}

// Builds no instances; that waits for StartPlayback or the first seek.
void Player::SetCinematic(Cinematic* cinematic)
{
    state_->cinematic = cinematic;
    state_->ClearInstances();
    if (cinematic)
    {
        cinematic->PrecacheStreams();
    }
}

Cinematic* Player::GetCinematic() const
{
    return state_->cinematic;
}

CinematicCamera& Player::GetCamera()
{
    return state_->camera;
}

SoundSync& Player::GetSoundSync()
{
    return state_->soundSync;
}

FrameSyncBlock& Player::GetFrameSync()
{
    return state_->frameSync;
}

CinematicVisualList& Player::GetVisualList()
{
    return state_->visualList;
}

void Player::Play()
{
    State& s = *state_;
    if (s.state == PlaybackState::Playing || !s.cinematic)
    {
        return;
    }
    // After a pause or seek the instances and times are kept and playback resumes from there. From
    // any other state, Ended included, it starts over.
    if (s.state != PlaybackState::Positioned)
    {
        s.StartPlayback();
    }
    s.soundSync.ApplyToExecutor();
    s.state = PlaybackState::Playing;
}

void Player::Pause()
{
    if (state_->cinematic && state_->state == PlaybackState::Playing)
    {
        state_->state = PlaybackState::Positioned;
    }
}

PlaybackState Player::Update(float dt)
{
    State& s = *state_;
    // A cinematic made in code may lack a frame grid (files without one are refused).
    if (!s.cinematic || s.state != PlaybackState::Playing || s.cinematic->GetFrameRate() == 0)
    {
        return s.state;
    }
    const float step = 1.0f / s.Rate();
    s.visualList.Advance(dt);
    if (s.services)
    {
        s.services->AdvanceVisuals(dt);
    }
    if (!s.started)
    {
        s.FirstStep();
        s.started = true;
    }
    // However long `dt` is, the steps stop at the end; a clock too large for a step to move
    // it stops them too.
    uint64_t budget = StepsToEnd(s.clock, s.cinematic->GetEndTime(), s.Rate());
    bool ended = false;
    // At rate 4 a dt of 0.6 becomes steps of 0.25, 0.25 and 0.1. The state is tested each round so
    // that a pause or end made by an executor stops the remaining steps.
    while (dt > 0.0f && budget > 0 && s.state == PlaybackState::Playing)
    {
        --budget;
        const float d = dt > step ? step : dt;
        const float before = s.clock;
        if (s.Step(d))
        {
            ended = true;
            break;
        }
        // Near 1048576 seconds neighbouring floats are 0.125 apart, so adding 1/30 changes nothing
        // and further rounds would be wasted.
        if (s.clock == before)
        {
            break;
        }
        dt -= d;
    }
    if (!ended)
    {
        s.UpdateCamera(s.currentTime, true);
    }
    if (s.services)
    {
        s.services->SubmitRenderTime(s.currentTime * 1000.0f);
    }
    return s.state;
}

void Player::SetTime(float time)
{
    State& s = *state_;
    if (!s.cinematic)
    {
        return;
    }
    if (!s.instancesBuilt)
    {
        // A seek before anything played: the streams get their instances first, or the seek
        // and the playback after it would move nothing.
        s.BuildInstances();
        s.ResetExecutors();
    }
    s.ReleaseInstances();
    s.SetFrameFrom(time);
    s.currentTime = time;
    s.ForEachInstance(InstanceExecutor_UpdateTransform(time, false));
    s.ForEachInstance(InstanceExecutor_SetTime(time));
    s.frameSync.Publish(0.0f, true);
    s.UpdateCamera(time, true);
    s.started = time > 0.0f;
    // All three meet at the seek time, so the next step with a positive length opens a new frame
    // at once.
    s.clock = s.frameTime = s.renderTime = time;
    s.nothingFired = false;
    s.state = PlaybackState::Positioned;
}

void Player::SkipToEnd()
{
    State& s = *state_;
    if (!s.cinematic)
    {
        return;
    }
    const float end = s.cinematic->GetEndTime();
    // Right after a start nothing has fired yet, not even what lies at the start time.
    const float from = s.nothingFired ? -1.0f : s.frameTime;
    s.ForEachInstance(InstanceExecutor_SkipToEnd(from, end));
    // A separate pass, so every instance has had its start-at-end call before the first one gets
    // DoAtEnd.
    s.ForEachInstance(InstanceExecutor_StartAtEndProcess());
    s.ForEachInstance(InstanceExecutor_DoAtEnd(end));
    s.UpdateCamera(end, false);
    s.FinishEnd();
}

void Player::End()
{
    State& s = *state_;
    // Keeps a second End from running the remain handler or lowering the cinematic mode count
    // again.
    if (!s.cinematic || s.state == PlaybackState::Ended || s.state == PlaybackState::NothingPlayed)
    {
        return;
    }
    s.ForEachInstance(InstanceExecutor_StartAtEndProcess());
    s.ForEachInstance(InstanceExecutor_DoAtEnd(s.cinematic->GetEndTime()));
    s.FinishEnd();
}

PlaybackState Player::GetState() const
{
    return state_->state;
}

void Player::SetDebugDisplay(bool on)
{
    state_->debugDisplay = on;
}

bool Player::GetDebugDisplay() const
{
    return state_->debugDisplay;
}

float Player::GetElapsedTime() const
{
    // With a start time of 2.0 and a current time of 3.5 this answers 1.5.
    return state_->cinematic ? state_->currentTime - state_->cinematic->GetStartTime() : 0.0f;
}

float Player::GetFrameRate() const
{
    return state_->cinematic ? state_->Rate() : 0.0f;
}

float Player::GetCurrentTime() const
{
    return state_->currentTime;
}

uint32_t Player::GetFrameIndex() const
{
    return state_->frameIndex;
}

int32_t Player::GetCinematicModeCount() const
{
    return state_->cinematicMode;
}

void Player::RaiseCinematicMode()
{
    if (state_->cinematicMode == 0)
    {
        state_->cinematicMode = 1;
    }
}

void Player::LowerCinematicMode()
{
    if (state_->cinematicMode > 0)
    {
        --state_->cinematicMode;
    }
}

// Null both for an unknown kind and for a group that has instances but no executor.
StreamExecutor* Player::GetExecutor(Dictionary::Key kind) const
{
    const ExecutorGroup* group = state_->FindGroup(kind);
    return group ? group->executor.get() : nullptr;
}

// The id is matched within one kind only. The pointer is borrowed and dies when the instances are
// cleared, by a new cinematic or a fresh start.
StreamInstance* Player::GetInstance(Dictionary::Key kind, uint32_t streamId) const
{
    const ExecutorGroup* group = state_->FindGroup(kind);
    if (!group)
    {
        return nullptr;
    }
    for (const auto& [id, instance] : group->instances)
    {
        if (id == streamId)
        {
            return instance.get();
        }
    }
    return nullptr;
}

StreamInstance* Player::FindInstance(uint32_t streamId) const
{
    for (const auto& group : state_->groups)
    {
        for (const auto& [id, instance] : group->instances)
        {
            if (id == streamId)
            {
                return instance.get();
            }
        }
    }
    return nullptr;
}

void Player::GetInstances(Dictionary::Key kind, std::vector<StreamInstance*>& out) const
{
    const ExecutorGroup* group = state_->FindGroup(kind);
    if (!group)
    {
        return;
    }
    // Counts what the caller already has in the list, since the results are appended to it.
    out.reserve(out.size() + group->instances.size());
    for (const auto& entry : group->instances)
    {
        out.push_back(entry.second.get());
    }
}
}  // namespace NIS
