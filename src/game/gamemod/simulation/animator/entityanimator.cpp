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
std::atomic<int32_t> g_nextAnimatorID{1};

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

EntityAnimator::EntityAnimator(uint32_t handleID)
    : m_entityID(handleID), m_animatorID(g_nextAnimatorID.fetch_add(1, std::memory_order_relaxed))
{
}

EntityAnimator::~EntityAnimator()
{
    m_observers.Notify([this](IEntityAnimatorObserver& observer)
                       { observer.EntityAnimatorDestroy(*this); });
    EndVisual(true);
}

void EntityAnimator::CreateVisual(std::string_view name, const Math::Matrix43f& transform,
                                  bool persist, const Math::Vector3f& halfExtents)
{
    EndVisual(false);
    AnimatorDispatch& dispatch = AnimatorDispatch::Instance();
    m_name.assign(name);
    m_hasVisual = true;
    m_transform = transform;
    m_transformSent = true;
    dispatch.VisualCreate(m_entityID, name, transform, persist, halfExtents);
    dispatch.SetEntityAnimatorInfo(m_entityID, m_animatorID);
    CountIssued();
    // A new visual is shown to all until told otherwise.
    if (m_hidden || m_seenMask != kSeenByAll)
    {
        dispatch.SetVisibility(m_entityID, m_hidden, m_seenMask);
        CountIssued();
    }
    // A visual made anew (a respawn, a load) catches up with the states kept.
    for (const StateSetting& setting : m_states)
    {
        dispatch.SetState(m_entityID, setting.machine, setting.state, 0.0f);
        CountIssued();
    }
}

void EntityAnimator::CloneVisual(uint32_t sourceHandleID)
{
    EndVisual(false);
    m_hasVisual = true;
    AnimatorDispatch::Instance().VisualClone(m_entityID, sourceHandleID);
    AnimatorDispatch::Instance().SetEntityAnimatorInfo(m_entityID, m_animatorID);
    CountIssued();
}

void EntityAnimator::EndVisual(bool orphan)
{
    if (!m_hasVisual)
    {
        return;
    }
    m_hasVisual = false;
    if (orphan)
    {
        AnimatorDispatch::Instance().VisualOrphan(m_entityID);
    }
    else
    {
        AnimatorDispatch::Instance().VisualDestroy(m_entityID);
    }
    CountIssued();
}

void EntityAnimator::SetPersist(bool persist)
{
    AnimatorDispatch::Instance().SetPersist(m_entityID, persist);
    CountIssued();
}

void EntityAnimator::SetVisibility(bool hidden, uint32_t seenMask)
{
    if (!m_enabled || (hidden == m_hidden && seenMask == m_seenMask))
    {
        return;
    }
    m_hidden = hidden;
    m_seenMask = seenMask;
    AnimatorDispatch::Instance().SetVisibility(m_entityID, hidden, seenMask);
    CountIssued();
}

void EntityAnimator::SetVisible(bool visible)
{
    SetVisibility(!visible, m_seenMask);
}

void EntityAnimator::SetTransform(const Math::Matrix43f& transform, bool interpolate,
                                  float duration)
{
    if (!m_enabled)
    {
        return;
    }
    m_transform = transform;
    m_transformSent = true;
    AnimatorDispatch::Instance().SetTransform(m_entityID, transform, interpolate, duration);
    CountIssued();
}

bool EntityAnimator::GetTransform(Math::Matrix43f& out) const
{
    if (m_transformSent)
    {
        out = m_transform;
    }
    return m_transformSent;
}

void EntityAnimator::SetVariable(dca::Key name, float value, bool interpolate)
{
    if (!m_enabled || name == dca::Key::INVALID)
    {
        return;
    }
    AnimatorDispatch::Instance().SetVariable(m_entityID, dca::GetString(name), value, interpolate);
    CountIssued();
}

void EntityAnimator::PreFirstSimulate(float stepTime)
{
    AnimatorDispatch::Instance().PreFirstSimulate(m_entityID, stepTime);
    CountIssued();
}

void EntityAnimator::SetActionParameter(dca::Key name, dca::Key value)
{
    AnimatorDispatch::Instance().SetActionParameter(m_entityID, name, value);
    CountIssued();
}

void EntityAnimator::SetTargetTransform(dca::Key name, const Math::Matrix43f& transform)
{
    AnimatorDispatch::Instance().SetTargetTransform(m_entityID, name, transform);
    CountIssued();
}

void EntityAnimator::SetTargetVisual(dca::Key name, const EntityAnimator* target)
{
    if (target == nullptr)
    {
        return;
    }
    AnimatorDispatch::Instance().SetTargetVisual(m_entityID, name, target->GetHandleID());
    CountIssued();
}

void EntityAnimator::SetMaterialID(dca::Key material)
{
    AnimatorDispatch::Instance().SetMaterialID(m_entityID, material);
    CountIssued();
}

void EntityAnimator::SetEntityID(uint32_t entityID)
{
    AnimatorDispatch::Instance().SetEntityID(m_entityID, entityID);
    CountIssued();
}

void EntityAnimator::SetEvent(dca::Key event)
{
    if (!m_enabled || event == dca::Key::INVALID)
    {
        return;
    }
    AnimatorDispatch::Instance().FireEvent(m_entityID, dca::GetString(event));
    CountIssued();
}

void EntityAnimator::SetState(dca::Key machine, dca::Key state, int32_t flag)
{
    if (!m_enabled || machine == dca::Key::INVALID || state == dca::Key::INVALID)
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

uint32_t EntityAnimator::StartAction(dca::Key allyAction, dca::Key enemyAction, uint32_t ownerID,
                                     int32_t persist, float delaySeconds)
{
    return StartHandled(allyAction, enemyAction, ownerID, persist, delaySeconds, 0.0f, nullptr);
}

uint32_t EntityAnimator::StartAction(dca::Key action, int32_t persist, float parameter,
                                     const Math::Matrix43f* transform)
{
    return StartHandled(action, action, 0, persist, 0.0f, parameter, transform);
}

uint32_t EntityAnimator::StartHandled(dca::Key allyAction, dca::Key enemyAction, uint32_t ownerID,
                                      int32_t persist, float delaySeconds, float parameter,
                                      const Math::Matrix43f* transform)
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
                                                    ownerID, persist, delaySeconds, parameter,
                                                    transform);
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
    g_issued.fetch_add(1, std::memory_order_relaxed);
}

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
    m_nextHandle = nextHandle;
    m_states = std::move(states);
    // Running actions of older saves are read and dropped: nothing would stop them.
    m_running.clear();
}
