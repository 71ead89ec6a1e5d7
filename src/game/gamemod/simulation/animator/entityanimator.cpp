/*
 * Keeps what the simulation asked of one animator and passes each accepted request on to
 * AnimatorDispatch. Requests without a usable key or handle return early, before anything is kept,
 * sent or counted. States and persistent actions are noted in the animator first and dispatched
 * second, and CountIssued then adds one to a process-wide total. Save and Load share one record
 * whose field order must stay the same in both.
 */
#include "game/gamemod/simulation/animator/entityanimator.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <utility>

#include "engine/filesystem/chunky.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"

namespace
{
constexpr uint32_t kMaxKeyLength = 255;
// More is damaged data: the simulation never keeps that many on one animator.
constexpr uint32_t kMaxSavedEntries = 4096;
std::atomic<uint64_t> g_issued{0};

// Keys are saved as their text and made again from it by ReadKey, so a save does not depend on the
// value a key has in one process.
void WriteKey(fs::ByteStreamAdapter& out, dca::Key key)
{
    out.WriteString(dca::GetString(key));
}

dca::Key ReadKey(fs::ByteStreamAdapter& in)
{
    std::string text;
    in.ReadString(text, kMaxKeyLength);
    return dca::GetKey(text);
}

// The count is checked before the caller loops on it: 4096 entries pass, 4097 throw.
uint32_t ReadBoundedCount(fs::Chunky& chunky, uint64_t minItemBytes)
{
    const uint32_t count = chunky.ReadCount(minItemBytes, "animator data");
    if (count > kMaxSavedEntries)
    {
        throw fs::Chunky::Exception("animator data with " + std::to_string(count) + " entries");
    }
    return count;
}
}  // namespace

EntityAnimator::~EntityAnimator()
{
    m_observers.Notify([this](IEntityAnimatorObserver& observer)
                       { observer.EntityAnimatorDestroy(*this); });
}

void EntityAnimator::SetEvent(dca::Key event)
{
    if (event == dca::Key::INVALID)
    {
        return;
    }
    AnimatorDispatch::Instance().FireEvent(m_entityID, dca::GetString(event));
    CountIssued();
}

// Setting a machine to X and then to Y overwrites its entry, so GetState answers Y. The record is
// dispatched even when the state is the same as before.
void EntityAnimator::SetState(dca::Key machine, dca::Key state, int32_t flag)
{
    if (machine == dca::Key::INVALID || state == dca::Key::INVALID)
    {
        return;
    }
    auto at = std::find_if(m_states.begin(), m_states.end(),
                           [machine](const StateSetting& s) { return s.machine == machine; });
    if (at != m_states.end())
    {
        at->state = state;
    }
    else
    {
        m_states.push_back({machine, state});
    }
    AnimatorDispatch::Instance().SetState(m_entityID, machine, state, static_cast<float>(flag));
    CountIssued();
}

uint32_t EntityAnimator::StartAction(dca::Key action, int32_t persist, float delaySeconds)
{
    return StartAction(action, action, 0, persist, delaySeconds);
}

// One valid key is enough to start; only two invalid ones give 0. A start with persist 0 takes a
// handle too but never enters m_running, so StopAction on that handle finds nothing and sends
// nothing.
uint32_t EntityAnimator::StartAction(dca::Key allyAction, dca::Key enemyAction, uint32_t ownerID,
                                     int32_t persist, float delaySeconds)
{
    if (allyAction == dca::Key::INVALID && enemyAction == dca::Key::INVALID)
    {
        return 0;
    }
    const uint32_t handle = TakeHandle();
    if (persist != 0)
    {
        m_running.push_back({handle, allyAction, enemyAction, ownerID});
    }
    AnimatorDispatch::Instance().StartHandledAction(m_entityID, handle, allyAction, enemyAction,
                                                    ownerID, persist, delaySeconds, 0.0f, nullptr);
    CountIssued();
    return handle;
}

void EntityAnimator::StopAction(uint32_t handle)
{
    auto at = std::find_if(m_running.begin(), m_running.end(),
                           [handle](const RunningAction& a) { return a.handle == handle; });
    if (at == m_running.end())
    {
        return;
    }
    // With the entry gone, a second stop of the same handle returns above, so one start yields at
    // most one stop record.
    m_running.erase(at);
    AnimatorDispatch::Instance().StopHandledAction(m_entityID, handle);
    CountIssued();
}

void EntityAnimator::SetTargetVisual(std::string_view name, const EntityAnimator* visual)
{
    AnimatorDispatch::Instance().SetActorVariable(m_entityID, name,
                                                  visual != nullptr ? visual->GetEntityID() : 0);
    CountIssued();
}

dca::Key EntityAnimator::GetState(dca::Key machine) const
{
    auto at = std::find_if(m_states.begin(), m_states.end(),
                           [machine](const StateSetting& s) { return s.machine == machine; });
    return at != m_states.end() ? at->state : dca::Key::INVALID;
}

bool EntityAnimator::IsActionRunning(uint32_t handle) const
{
    return std::any_of(m_running.begin(), m_running.end(),
                       [handle](const RunningAction& a) { return a.handle == handle; });
}

void EntityAnimator::AttachObserver(IEntityAnimatorObserver* observer) const
{
    m_observers.AttachObserver(observer);
}

void EntityAnimator::DetachObserver(IEntityAnimatorObserver* observer) const
{
    m_observers.DetachObserver(observer);
}

uint64_t EntityAnimator::GetIssuedCount()
{
    return g_issued.load(std::memory_order_relaxed);
}

void EntityAnimator::CountIssued()
{
    // Relaxed order is enough for a bare total; the count says nothing about whether other data is
    // ready.
    g_issued.fetch_add(1, std::memory_order_relaxed);
}

// After UINT32_MAX the counter goes back to 1, because 0 is what StartAction returns when nothing
// was started.
uint32_t EntityAnimator::TakeHandle()
{
    const uint32_t handle = m_nextHandle;
    m_nextHandle = m_nextHandle == UINT32_MAX ? 1 : m_nextHandle + 1;
    return handle;
}

void EntityAnimator::Save(fs::ByteStreamAdapter& out) const
{
    out.WriteUInt32(m_nextHandle);
    out.WriteUInt32(static_cast<uint32_t>(m_states.size()));
    for (const StateSetting& setting : m_states)
    {
        WriteKey(out, setting.machine);
        WriteKey(out, setting.state);
    }
    // No running actions (see the header); the count stays in the record.
    out.WriteUInt32(0);
}

void EntityAnimator::Load(fs::Chunky& chunky)
{
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const uint32_t nextHandle = in.ReadUInt32();
    if (nextHandle == 0)
    {
        throw fs::Chunky::Exception("animator data with handle 0");
    }
    std::vector<StateSetting> states;
    const uint32_t stateCount = ReadBoundedCount(chunky, 8);
    for (uint32_t i = 0; i < stateCount; ++i)
    {
        StateSetting setting;
        setting.machine = ReadKey(in);
        setting.state = ReadKey(in);
        states.push_back(setting);
    }
    // The entries must still be read in full, as their fields lie one after another in the stream.
    // 16 is two 4-byte integers plus the same 8 as for the two keys above.
    const uint32_t runningCount = ReadBoundedCount(chunky, 16);
    for (uint32_t i = 0; i < runningCount; ++i)
    {
        RunningAction action;
        action.handle = in.ReadUInt32();
        action.allyAction = ReadKey(in);
        action.enemyAction = ReadKey(in);
        action.ownerID = in.ReadUInt32();
        if (action.handle == 0)
        {
            throw fs::Chunky::Exception("animator data with a running action of handle 0");
        }
    }
    // The first change to a member: all the checks lie above, so an exception while reading leaves
    // the animator as it was.
    m_nextHandle = nextHandle;
    m_states = std::move(states);
    // Running actions of older saves are read and dropped: nothing would stop them.
    m_running.clear();
}
