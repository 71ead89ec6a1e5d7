#include "game/simvis/animatorvisual.h"

#include <algorithm>
#include <utility>

#include "engine/math/frustumtests.h"
#include "engine/math/intersection3.h"
#include "engine/math/scalar.h"
#include "game/viz/vizmanager.h"

namespace
{
// The view classes an animator visual is drawn in: the world and the shadow.
constexpr uint32_t kViewMask = 0x01 | 0x02;

// The manager when it keeps a record of this object.
Viz::Manager* RecordingManager(const Viz::Object& object)
{
    Viz::Manager* manager = Viz::Manager::Instance();
    if (manager == nullptr || object.GetId() < 0)
    {
        return nullptr;
    }
    const Viz::ObjectRecord* record = manager->GetRecord(object.GetId());
    return record != nullptr && record->object == &object ? manager : nullptr;
}
}  // namespace

AnimatorVisual::AnimatorVisual(int32_t id, std::string artName, uint32_t handleID)
    : Visual(id, false), m_artName(std::move(artName)), m_handleID(handleID)
{
    SetBounds(ComputeWorldBox());
}

AnimatorVisual::~AnimatorVisual()
{
    // The behaviour's targets are registered with the context, which goes before the base.
    SetBehaviour(nullptr);
}

void AnimatorVisual::Initialise()
{
    if (Viz::Manager* manager = RecordingManager(*this))
    {
        manager->SetViewMaskBits(GetId(), kViewMask, true);
        manager->SetReportViewChanges(GetId(), true);
        manager->SetActivationPending(GetId(), true);
        manager->SetLatentUpdates(GetId(), true);
        // Shown from the start: the proxies take the view mask now (the executor hides it when
        // its local player does not see it).
        manager->SetObjectVisible(this, true);
    }
    RecomputeBounds();
}

void AnimatorVisual::SetActive(bool /*atLoadEnd*/) {}

void AnimatorVisual::Update(float elapsed, bool latent)
{
    // What the behaviour applies now asks for the next update.
    m_pendingWork = false;
    Visual::Update(elapsed, latent);
}

void AnimatorVisual::Render(Viz::View* /*view*/, Viz::RenderContext* /*context*/,
                            Dictionary::Key /*technique*/)
{
}

bool AnimatorVisual::IsVisibleIn(const Math::Frustum& frustum) const
{
    return Math::FrustumIntersectsBox(frustum, ComputeWorldBox());
}

bool AnimatorVisual::IntersectsSphere(const Math::Spheref& sphere) const
{
    Math::Vector3f hit;
    return IntersectSphereDetailed(sphere, hit);
}

bool AnimatorVisual::IntersectRay(const Math::Rayf& ray, float& distance, bool precise) const
{
    Math::Vector3f hit;
    if (!IntersectRayDetailed(ray, hit, precise))
    {
        return false;
    }
    distance = Math::Length(hit - ray.origin);
    return true;
}

void AnimatorVisual::Show()
{
    m_flags |= kInView;
}

void AnimatorVisual::Hide()
{
    m_flags &= ~kInView;
}

void AnimatorVisual::SetTransform(const Math::Matrix43f& transform)
{
    Visual::SetTransform(transform);
    RecomputeBounds();
}

bool AnimatorVisual::IntersectSphereDetailed(const Math::Spheref& sphere, Math::Vector3f& hit) const
{
    const Math::AABBf box = ComputeWorldBox();
    if (!Math::SphereIntersectsAABB(sphere, box))
    {
        return false;
    }
    hit = {std::clamp(sphere.centre.x, box.minimum.x, box.maximum.x),
           std::clamp(sphere.centre.y, box.minimum.y, box.maximum.y),
           std::clamp(sphere.centre.z, box.minimum.z, box.maximum.z)};
    return true;
}

bool AnimatorVisual::IntersectRayDetailed(const Math::Rayf& ray, Math::Vector3f& hit,
                                          bool /*precise*/) const
{
    Math::Vector3f exit;
    return Math::RayClipAABB(ray, ComputeWorldBox(), hit, exit);
}

void AnimatorVisual::SetSimulationTransform(const Math::Matrix43f& transform)
{
    SetTransform(transform);
    m_simTransform = transform;
}

void AnimatorVisual::SetHalfExtents(const Math::Vector3f& halfExtents)
{
    m_halfExtents = {Math::FabsF(halfExtents.x), Math::FabsF(halfExtents.y),
                     Math::FabsF(halfExtents.z)};
    RecomputeBounds();
}

Math::AABBf AnimatorVisual::ComputeWorldBox() const
{
    return ComputeWorldBox(GetTransform());
}

Math::AABBf AnimatorVisual::ComputeWorldBox(const Math::Matrix43f& transform) const
{
    const float half[3] = {m_halfExtents.x, m_halfExtents.y, m_halfExtents.z};
    const Math::Vector3f centre = transform.Row(3);
    Math::Vector3f reach;
    for (int axis = 0; axis < 3; ++axis)
    {
        const Math::Vector3f row = transform.Row(axis);
        reach = reach + Math::Vector3f{Math::FabsF(row.x), Math::FabsF(row.y), Math::FabsF(row.z)} *
                            half[axis];
    }
    return {centre - reach, centre + reach};
}

void AnimatorVisual::RecomputeBounds()
{
    RecomputeBounds(GetTransform());
}

void AnimatorVisual::RecomputeBounds(const Math::Matrix43f& at)
{
    const Math::AABBf box = ComputeWorldBox(at);
    SetBounds(box);
    if (Viz::Manager* manager = RecordingManager(*this))
    {
        manager->SetObjectBounds(GetId(), box);
    }
}

void AnimatorVisual::SetVariable(dca::Key name, float value)
{
    MarkPendingWork();
    for (Variable& variable : m_variables)
    {
        if (variable.name == name)
        {
            variable.value = value;
            return;
        }
    }
    m_variables.push_back({name, value});
}

void AnimatorVisual::InterpolateVariable(dca::Key name, float from, float delta, float t)
{
    const float value = from + t * delta;
    for (Variable& variable : m_variables)
    {
        if (variable.name == name)
        {
            variable.value = value;
            return;
        }
    }
    m_variables.push_back({name, value});
}

bool AnimatorVisual::FindVariable(dca::Key name, float& value) const
{
    for (const Variable& variable : m_variables)
    {
        if (variable.name == name)
        {
            value = variable.value;
            return true;
        }
    }
    return false;
}

namespace
{
void SetPair(std::vector<AnimatorVisual::State>& pairs, dca::Key name, dca::Key value)
{
    for (AnimatorVisual::State& pair : pairs)
    {
        if (pair.name == name)
        {
            pair.value = value;
            return;
        }
    }
    pairs.push_back({name, value});
}

dca::Key FindPair(const std::vector<AnimatorVisual::State>& pairs, dca::Key name)
{
    for (const AnimatorVisual::State& pair : pairs)
    {
        if (pair.name == name)
        {
            return pair.value;
        }
    }
    return dca::Key::INVALID;
}
}  // namespace

void AnimatorVisual::SetState(dca::Key name, dca::Key value)
{
    MarkPendingWork();
    SetPair(m_states, name, value);
}

dca::Key AnimatorVisual::FindStateValue(dca::Key name) const
{
    return FindPair(m_states, name);
}

void AnimatorVisual::TriggerEvent(dca::Key event)
{
    MarkPendingWork();
    if (m_events.size() >= kMaxEvents)
    {
        m_events.erase(m_events.begin());
    }
    m_events.push_back(event);
}

AnimatorVisual::ActionHandle AnimatorVisual::StartAction(dca::Key action, bool persist,
                                                         float parameter, int32_t actionID,
                                                         dca::Key attachment,
                                                         const Math::Matrix43f* transform)
{
    if (action == dca::Key::INVALID)
    {
        // Nothing starts, and an id of our own is not spent.
        return {};
    }
    if (actionID == 0)
    {
        ++m_nextActionId;
        actionID = static_cast<int32_t>(m_nextActionId);
        attachment = dca::Key::INVALID;
    }
    MarkPendingWork();
    RunningAction started{actionID,
                          action,
                          attachment,
                          persist,
                          parameter,
                          transform != nullptr,
                          transform != nullptr ? *transform : Math::Matrix43f::Identity()};
    const auto running =
        std::find_if(m_actions.begin(), m_actions.end(),
                     [&](const RunningAction& entry) { return entry.id == actionID; });
    if (running != m_actions.end())
    {
        *running = started;
    }
    else
    {
        m_actions.push_back(started);
    }
    return {actionID, attachment};
}

void AnimatorVisual::StopAction(int32_t actionID, dca::Key attachment)
{
    if (actionID == 0)
    {
        return;
    }
    const size_t before = m_actions.size();
    std::erase_if(m_actions,
                  [&](const RunningAction& entry)
                  {
                      return entry.id == actionID &&
                             (attachment == dca::Key::INVALID || entry.attachment == attachment);
                  });
    if (m_actions.size() != before)
    {
        MarkPendingWork();
    }
}

const AnimatorVisual::RunningAction* AnimatorVisual::FindAction(int32_t actionID) const
{
    for (const RunningAction& entry : m_actions)
    {
        if (entry.id == actionID)
        {
            return &entry;
        }
    }
    return nullptr;
}

void AnimatorVisual::SetActionParameter(dca::Key name, dca::Key value)
{
    MarkPendingWork();
    SetPair(m_actionParameters, name, value);
}

dca::Key AnimatorVisual::FindActionParameter(dca::Key name) const
{
    return FindPair(m_actionParameters, name);
}

void AnimatorVisual::SetVisible(bool visible)
{
    if (visible != IsVisible())
    {
        m_flags = visible ? (m_flags | kVisible) : (m_flags & ~kVisible);
        MarkPendingWork();
    }
}

void AnimatorVisual::RefreshPendingWork()
{
    if (!m_pendingWork)
    {
        return;
    }
    if (Viz::Manager* manager = RecordingManager(*this))
    {
        // One request carries everything told so far.
        m_pendingWork = false;
        manager->RequestUpdate(GetId());
        ++m_updateRequests;
    }
}

bool AnimatorVisual::SetMaterialKey(dca::Key material)
{
    if (material == dca::Key::INVALID || m_materialId != dca::Key::INVALID)
    {
        return false;
    }
    m_materialId = material;
    return true;
}
