/*
 * Buffers what the simulation hands over and plays it back per rendered frame. The setters write
 * into the next of three slots, or into all of them when the value must not be interpolated;
 * StepFrame rotates the slots once per simulation step, and Update then reads just the previous
 * and the current slot, however many frames the step lasts. The update list supplies the step
 * fraction and decides who is stepped: ProcessNewFrame has to run after a step is marked and
 * before the frames that show it. Transforms and variables share the slot indices, so both must be
 * written before the rotation that makes them current.
 */
#include "game/simvis/visbehaviour.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/debug/fatal.h"
#include "engine/math/quaternion.h"
#include "engine/math/rotation.h"
#include "engine/math/scalar.h"
#include "engine/math/vector.h"
#include "game/dirt/heightmirror.h"
#include "game/simvis/animatorvisual.h"

namespace
{
constexpr float kDegreesPerRadian = 180.0f / Math::kPi;
// The mirror's surface kind of open water.
constexpr int32_t kWaterSurface = 2;

// No terrain material map is built yet, so nothing tracks the ground's material.
bool TerrainMaterialMapExists()
{
    return false;
}

// The result's y holds the world z, so the `.y` in the angle code below is the z of its comment.
Math::Vector2f Ground(const Math::Vector3f& v)
{
    return {v.x, v.z};
}

// The angle from `from` to `to` in degrees, -180 to 180, positive when
// to.x * from.z - from.x * to.z >= 0. Both are not zero.
float SignedAngleDegrees(const Math::Vector2f& from, const Math::Vector2f& to)
{
    // Rounding can push the quotient slightly past 1 for parallel vectors, and the arc cosine of
    // that is not a number; the clamp keeps it in range.
    const float cosine =
        Math::ClampF(Math::Dot(from, to) / (Math::Length(from) * Math::Length(to)), -1.0f, 1.0f);
    const float angle = Math::ACosF(cosine) * kDegreesPerRadian;
    // Facing +z, from = (0, 1), and moving along +x, to = (1, 0), gives 1 * 1 - 0 * 0 = 1 and so
    // +90; moving along -x gives -90. Exactly opposite vectors give 0 here and come out as +180.
    return to.x * from.y - from.x * to.y >= 0.0f ? angle : -angle;
}

// The frame blend: the position lerped, the rotation (the two slots' quaternions) slerped.
Math::Matrix43f Blend(const Math::Quaternionf& q0, const Math::Quaternionf& q1,
                      const Math::Matrix43f& from, const Math::Matrix43f& to, float t)
{
    Math::Quaternionf rotation;
    Math::QuaternionSlerp(rotation, q0, q1, t);
    return Math::Matrix43FromQuaternion(rotation, Math::Lerp(from.Row(3), to.Row(3), t));
}

// The motion variables' keys (the key dictionary is never emptied).
const dca::Key& VelocityKey()
{
    static const dca::Key key = dca::GetKey("Velocity");
    return key;
}
const dca::Key& DirectionKey()
{
    static const dca::Key key = dca::GetKey("Direction");
    return key;
}
const dca::Key& TurnRateKey()
{
    static const dca::Key key = dca::GetKey("Turn_Rate");
    return key;
}

// Marks the behaviours of one ProcessNewFrame (every list's call takes a new value).
std::atomic<uint64_t> g_processStamp{0};
}  // namespace

VisBehaviour::VisBehaviour() : m_terrainMaterialState(dca::GetKey("current_terrain_material")) {}

VisBehaviour::~VisBehaviour()
{
    // The list holds plain pointers, so a behaviour that stayed in it would be stepped after its
    // destruction.
    if (m_updateList != nullptr)
    {
        m_updateList->Remove(this);
    }
    m_visual = nullptr;
    m_animatorVisual = nullptr;
}

void VisBehaviour::Attach(Visual* visual)
{
    m_visual = visual;
    m_animatorVisual = dynamic_cast<AnimatorVisual*>(visual);
    m_targets.SetContext(m_animatorVisual != nullptr ? &m_animatorVisual->GetDCAContext()
                                                     : nullptr);
    if (TerrainMaterialMapExists() && m_animatorVisual != nullptr)
    {
        const dca::Key material = m_animatorVisual->FindStateValue(m_terrainMaterialState);
        if (material != dca::Key::INVALID)
        {
            m_lastTerrainMaterial = material;
            m_trackTerrain = true;
        }
    }
}

void VisBehaviour::SetTransform(const Math::Matrix43f& transform, bool interpolate, float duration)
{
    if (interpolate)
    {
        // Nothing is shown yet: the value waits in the next slot until StepFrame rotates it in.
        // The cached blend quaternions stay valid, since they belong to the previous and the
        // current slot. A second call before that step overwrites the first.
        m_transforms[m_next] = transform;
        m_durations[m_next] = duration;
        if (m_updateList != nullptr)
        {
            m_updateList->Add(this);
        }
        return;
    }
    m_blendReady = false;
    // With all three slots equal, the next step finds no difference between next and current and
    // treats the visual as standing still, and no frame can blend back to the old place.
    for (int slot = 0; slot < 3; ++slot)
    {
        m_transforms[slot] = transform;
        m_durations[slot] = duration;
    }
    ShowTransform(transform);
    StepMotion(false);
}

void VisBehaviour::SetState(dca::Key state, dca::Key value, float delay)
{
    if (delay > 0.0f)
    {
        m_delayedStates.push_back({state, value, delay, false});
        if (m_updateList != nullptr)
        {
            m_updateList->Add(this);
        }
        return;
    }
    // Due delayed states are older: they go first, so that this one is not overtaken.
    size_t due = 0;
    // The walk stops at the first entry that is not yet due; that one and those behind it stay
    // queued.
    while (due < m_delayedStates.size() && m_delayedStates[due].due)
    {
        ApplyState(m_delayedStates[due].state, m_delayedStates[due].value);
        ++due;
    }
    m_delayedStates.erase(m_delayedStates.begin(),
                          m_delayedStates.begin() + static_cast<std::ptrdiff_t>(due));
    ApplyState(state, value);
    RefreshPendingWork();
}

bool VisBehaviour::SetVariable(dca::Key name, float value, bool interpolate)
{
    const auto found =
        std::find_if(m_variables.begin(), m_variables.end(),
                     [&](const InterpolatedVariable& variable) { return variable.name == name; });
    if (found == m_variables.end())
    {
        // All three slots start at the value, so a new variable does not ramp up from 0 on its
        // first frames.
        m_variables.push_back({name, {value, value, value}});
        if (m_animatorVisual != nullptr)
        {
            m_animatorVisual->SetVariable(name, value);
        }
        return true;
    }
    if (interpolate)
    {
        // Unlike SetTransform, this does not put the behaviour on the update list; the value
        // becomes current only if a step takes place.
        const bool changed = found->values[m_next] != value;
        found->values[m_next] = value;
        return changed;
    }
    for (float& slot : found->values)
    {
        slot = value;
    }
    if (m_animatorVisual != nullptr)
    {
        m_animatorVisual->SetVariable(name, value);
    }
    return false;
}

bool VisBehaviour::StepFrame()
{
    // The next slot was filled with a copy of the current one at the last rotation, so a
    // difference means that a new transform has arrived since.
    m_moving = !(m_transforms[m_next] == m_transforms[m_current]);
    // Must precede the rotation: it measures the previous and current slots as they stood until
    // now, and while moving it stores the results in the next slot, which the rotation then makes
    // current.
    bool changed = StepMotion(m_moving);

    // A queued state becomes due at the first step and is applied at the second.
    for (size_t index = 0; index < m_delayedStates.size();)
    {
        DelayedState& delayed = m_delayedStates[index];
        if (!delayed.due)
        {
            delayed.due = true;
            ++index;
            continue;
        }
        ApplyState(delayed.state, delayed.value);
        // The erase keeps the remaining states in order, and the index stays because the following
        // entry has moved into this place. What is left of the delay is not looked at here, so a
        // state goes out at its second step even if its time has not run out.
        m_delayedStates.erase(m_delayedStates.begin() + static_cast<std::ptrdiff_t>(index));
    }

    // The indices rotate, not the matrices: (previous, current, next) goes from (0, 1, 2) to (1,
    // 2, 0), and the oldest slot is reused as next.
    const int32_t oldPrevious = m_previous;
    m_previous = m_current;
    m_current = m_next;
    m_next = oldPrevious;
    m_blendReady = false;
    if (m_animatorVisual != nullptr)
    {
        m_animatorVisual->RecomputeBounds(m_transforms[m_current]);
    }
    // Without this copy the next slot would still hold the oldest transform, and a step without
    // new input would move the visual back. The duration is not copied: it matters only while
    // moving, and a transform that differs brings its own.
    m_transforms[m_next] = m_transforms[m_current];

    for (InterpolatedVariable& variable : m_variables)
    {
        variable.values[m_next] = variable.values[m_current];
        // A changed variable needs one more step for its previous slot to catch up. Going from 2
        // to 5, this step leaves previous 2 and current 5 and reports a change; the next leaves 5
        // and 5 and does not.
        if (variable.values[m_previous] != variable.values[m_current])
        {
            changed = true;
        }
    }
    RefreshPendingWork();
    return changed;
}

bool VisBehaviour::StepMotion(bool moving)
{
    float velocity = 0.0f;
    float direction = 0.0f;
    float turnRate = 0.0f;
    if (moving)
    {
        const Math::Vector3f previous = m_transforms[m_previous].Row(3);
        const Math::Vector3f current = m_transforms[m_current].Row(3);
        // Distance per step times steps per second: 0.3 units at 10 steps per second is a velocity
        // of 3. Height counts here, while the angles below use the ground plane alone.
        velocity = Math::Length(current - previous) * m_stepRate;
        const Math::Vector2f forward = Ground(m_transforms[m_current].Row(2));
        const Math::Vector2f motion = Ground(current - previous);
        const Math::Vector2f previousForward = Ground(m_transforms[m_previous].Row(2));
        const Math::Vector2f zero;
        // SignedAngleDegrees divides by both lengths, so a purely vertical motion or a forward
        // pointing straight up keeps the angle at 0.
        if (!(forward == zero) && !(motion == zero))
        {
            direction = SignedAngleDegrees(forward, motion);
        }
        if (!(forward == zero) && !(previousForward == zero))
        {
            turnRate = SignedAngleDegrees(previousForward, forward) * m_stepRate;
        }
        // Motion more than 90 degrees off the heading counts as reversing and makes the velocity
        // negative; exactly sideways stays positive. The direction itself is sent unchanged.
        if (direction > 90.0f || direction < -90.0f)
        {
            velocity = -velocity;
        }
    }

    bool changed = false;
    const struct
    {
        const dca::Key& name;
        float value;
        float& last;
    } motion[] = {{VelocityKey(), velocity, m_lastVelocity},
                  {DirectionKey(), direction, m_lastDirection},
                  {TurnRateKey(), turnRate, m_lastTurnRate}};
    for (const auto& variable : motion)
    {
        if (variable.value != variable.last)
        {
            // While moving, the value goes into the next slot and is interpolated; at a stop or a
            // jump the zero fills every slot and reaches the animator at once.
            SetVariable(variable.name, variable.value, moving);
            variable.last = variable.value;
            changed = true;
        }
    }
    if (StepTerrain())
    {
        changed = true;
    }
    return changed;
}

bool VisBehaviour::StepTerrain()
{
    const Dirt::HeightMirror* mirror =
        m_updateList != nullptr ? m_updateList->GetHeightMirror() : nullptr;
    if (!m_trackTerrain || !TerrainMaterialMapExists() || m_animatorVisual == nullptr ||
        mirror == nullptr)
    {
        return false;
    }
    const Math::Vector3f position = m_transforms[m_current].Row(3);
    static const dca::Key kInWater = dca::GetKey("InWater");
    static const dca::Key kTrue = dca::GetKey("True");
    static const dca::Key kFalse = dca::GetKey("False");
    static const dca::Key kWater = dca::GetKey("water");
    static const dca::Key kUnknown = dca::GetKey("<unknown>");
    dca::Key material;
    if (mirror->GetSurfaceKind(position.x, position.z) == kWaterSurface)
    {
        material = kWater;
        const bool under = mirror->GetWaterHeight(position.x, position.z) >= position.y;
        m_animatorVisual->SetState(kInWater, under ? kTrue : kFalse);
    }
    else
    {
        // Until a terrain material map names its indices, every cell reads as the unknown
        // index (255).
        material = kUnknown;
        m_animatorVisual->SetState(kInWater, kFalse);
    }
    if (material == m_lastTerrainMaterial)
    {
        return false;
    }
    m_animatorVisual->SetState(m_terrainMaterialState, material);
    m_lastTerrainMaterial = material;
    return true;
}

bool VisBehaviour::Update(float elapsed)
{
    if (m_visual == nullptr)
    {
        dbFatalf("Update() called without a Visual.");
    }
    const float fraction = GetFraction();
    const float duration = m_durations[m_current];
    // The duration is in steps: with 0.5, a fraction of 0.25 gives t = 0.5, and the motion is
    // complete halfway through the step. A duration of 0 shows the current transform immediately.
    const float t = duration > 0.0f ? std::min(fraction / duration, 1.0f) : 1.0f;
    if (m_moving && t < 1.0f)
    {
        // The two slots' rotations hold until the next step or transform: their quaternions
        // serve every frame between.
        if (!m_blendReady)
        {
            m_blendFrom = Math::QuaternionFromMatrix(m_transforms[m_previous].Get33());
            m_blendTo = Math::QuaternionFromMatrix(m_transforms[m_current].Get33());
            m_blendReady = true;
        }
        ShowTransform(
            Blend(m_blendFrom, m_blendTo, m_transforms[m_previous], m_transforms[m_current], t));
    }
    else
    {
        ShowTransform(m_transforms[m_current]);
    }
    if (m_animatorVisual == nullptr)
    {
        return true;
    }
    for (size_t index = 0; index < m_delayedStates.size();)
    {
        DelayedState& delayed = m_delayedStates[index];
        // A delay of 0.1 with frames of 0.04 leaves 0.06, then 0.02, and the state is applied in
        // the third frame, because 0.02 is less than 0.04.
        if (delayed.remaining < elapsed)
        {
            ApplyState(delayed.state, delayed.value);
            // The last entry takes the freed place and is tested in the next pass, as the index
            // does not advance.
            delayed = m_delayedStates.back();
            m_delayedStates.pop_back();
            continue;
        }
        delayed.remaining -= elapsed;
        ++index;
    }
    for (const InterpolatedVariable& variable : m_variables)
    {
        const float from = variable.values[m_previous];
        // The animator gets the start value, the difference and the raw step fraction; the
        // transform's duration does not scale variables.
        m_animatorVisual->InterpolateVariable(variable.name, from,
                                              variable.values[m_current] - from, fraction);
    }
    m_animatorVisual->RefreshPendingWork();
    return true;
}

// Before a visual is attached this does nothing, so a transform set early is merely kept in the
// slots.
void VisBehaviour::ShowTransform(const Math::Matrix43f& transform)
{
    if (m_animatorVisual != nullptr)
    {
        m_animatorVisual->SetSimulationTransform(transform);
    }
    else if (m_visual != nullptr)
    {
        m_visual->SetTransform(transform);
    }
}

// Without an animator visual the state is dropped, not kept for a later Attach, whereas variables
// stay stored in their slots.
void VisBehaviour::ApplyState(dca::Key state, dca::Key value)
{
    if (m_animatorVisual != nullptr)
    {
        m_animatorVisual->SetState(state, value);
    }
}

void VisBehaviour::RefreshPendingWork()
{
    if (m_animatorVisual != nullptr)
    {
        m_animatorVisual->RefreshPendingWork();
    }
}

float VisBehaviour::GetFraction() const
{
    // Without a list the fraction stays 0, which holds a moving visual with a positive duration at
    // its previous transform.
    return m_updateList != nullptr ? m_updateList->GetFraction() : 0.0f;
}

// The entry in pending gives the behaviour the coming step and the one in keep the step after it,
// whatever StepFrame returns. That second step is what notices that a motion has ended and applies
// a state queued with a delay. Repeated calls add duplicates, which ProcessNewFrame filters.
void VisBehaviourUpdateList::Add(VisBehaviour* behaviour)
{
    m_pending.push_back(behaviour);
    m_keep.push_back(behaviour);
}

void VisBehaviourUpdateList::Remove(VisBehaviour* behaviour)
{
    // The step order built by ProcessNewFrame is not searched, so a behaviour has to outlive the
    // stepping loop it was taken into.
    std::erase(m_pending, behaviour);
    std::erase(m_keep, behaviour);
}

bool VisBehaviourUpdateList::IsPending(const VisBehaviour* behaviour) const
{
    return std::find(m_pending.begin(), m_pending.end(), behaviour) != m_pending.end();
}

namespace
{
int32_t VisualId(const VisBehaviour* behaviour)
{
    return behaviour->GetVisual() != nullptr ? behaviour->GetVisual()->GetId() : -1;
}
}  // namespace

void VisBehaviourUpdateList::ProcessNewFrame()
{
    // The exchange consumes the mark, so later calls return at once until the next one; several
    // marks set before a call lead to a single step.
    int32_t expected = 1;
    if (!m_newFrame.compare_exchange_strong(expected, 0))
    {
        return;
    }
    // By the visual's id, not by address, so that every run steps in the same order, equal ids
    // in the order they were first added; each behaviour once (its first entry, found by this
    // call's stamp). The ids are read once, before any step.
    const uint64_t stamp = g_processStamp.fetch_add(1, std::memory_order_relaxed) + 1;
    std::vector<Keyed>& order = m_order;
    order.clear();
    for (VisBehaviour* behaviour : m_pending)
    {
        if (behaviour->m_processStamp != stamp)
        {
            behaviour->m_processStamp = stamp;
            order.push_back({VisualId(behaviour), behaviour});
        }
    }
    const auto byId = [](const Keyed& a, const Keyed& b) { return a.id < b.id; };
    // A stable sort may allocate a buffer, which a list already in order avoids.
    if (!std::is_sorted(order.begin(), order.end(), byId))
    {
        std::stable_sort(order.begin(), order.end(), byId);
    }
    // The loop runs over the separate order list, so a behaviour added during a step cannot
    // disturb it; that addition survives through its entry in keep.
    for (const Keyed& entry : order)
    {
        if (entry.behaviour->StepFrame())
        {
            m_keep.push_back(entry.behaviour);
        }
    }
    // Keep now holds the behaviours added since the last call and those that reported a change;
    // they become the next step's pending ones. Swapping and clearing reuses the storage of both
    // lists.
    m_pending.swap(m_keep);
    m_keep.clear();
}
