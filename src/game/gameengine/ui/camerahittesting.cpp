/*
 * Finds the entity animators or the terrain point under a ray, screen point, rectangle or frustum.
 * Screen queries build a camera ray or a frustum and hand it to the ray and frustum queries, which
 * ask the visual manager through InternalFilter and turn the visuals found into animators with
 * AnimatorOf. CollectEntitiesAlongRay instead works from a candidate list and a distance cache
 * kept between calls. UpdateObserver keeps both in step with the scene: an update makes the
 * candidates stale, and a visual it is notified of is dropped from both caches.
 */
#include "game/gameengine/ui/camerahittesting.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>

#include "engine/debug/fatal.h"
#include "game/dirt/heightmirror.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/simvis/animatorvisual.h"
#include "game/viz/vizintersectionfilter.h"
#include "game/viz/vizmanager.h"
#include "game/viz/vizobject.h"

namespace
{
constexpr const char* kNotAnimatorVisual = "Intersection test produced a non-AnimatorVisual.";

// Compares the floats exactly, so the slightest change of the ray gathers new candidates; a
// tolerance would let distances measured along one ray answer for another.
bool SameRay(const Math::Rayf& a, const Math::Rayf& b)
{
    return a.origin.x == b.origin.x && a.origin.y == b.origin.y && a.origin.z == b.origin.z &&
           a.direction.x == b.direction.x && a.direction.y == b.direction.y &&
           a.direction.z == b.direction.z;
}
}  // namespace

// The visual manager's filter over the caller's: only animator visuals whose animator the
// factory knows, then the caller's Accept; the caller's priority.
class CameraHitTestingImpl::InternalFilter final : public Viz::IntersectionFilter
{
public:
    InternalFilter(const EntityFinder& animators, Filter* filter)
        : m_animators(animators), m_filter(filter)
    {
    }
    bool Accept(const Viz::Object& object) const override
    {
        // The lookup comes first because the caller's filter takes an animator by reference and
        // must not be handed null. Without a caller's filter, a visual passes as soon as its
        // entity is found.
        EntityAnimator* animator = Find(object);
        return animator != nullptr && (m_filter == nullptr || m_filter->Accept(*animator));
    }
    int32_t GetPriority(const Viz::Object& object) const override
    {
        // Without a caller's filter the lookup is skipped and the priority is 0 for each visual,
        // so none is preferred over another.
        EntityAnimator* animator = m_filter != nullptr ? Find(object) : nullptr;
        return animator != nullptr ? m_filter->GetPriority(*animator) : 0;
    }

private:
    EntityAnimator* Find(const Viz::Object& object) const
    {
        return CameraHitTestingImpl::FindEntity(m_animators, object);
    }

    // Held by reference to the hit tester's own finder, so this filter must not outlive it; each
    // query makes a fresh one for its own duration.
    const EntityFinder& m_animators;
    Filter* m_filter;
};

// Counts the visual-scene updates and forgets destroyed visuals at once.
class CameraHitTestingImpl::UpdateObserver final : public Viz::Observer
{
public:
    explicit UpdateObserver(CameraHitTestingImpl& owner) : m_owner(owner) {}
    void NotifyObject(Viz::Object* object) override { m_owner.ForgetVisual(object); }
    void OnUpdate(float /*seconds*/) override { m_owner.OnSceneUpdate(); }

private:
    CameraHitTestingImpl& m_owner;
};

EntityAnimator* CameraHitTestingImpl::FindEntity(const EntityFinder& findEntity,
                                                 const Viz::Object& visual)
{
    const auto* animatorVisual = dynamic_cast<const AnimatorVisual*>(&visual);
    // An empty finder counts as knowing no entity; calling an empty std::function would throw
    // std::bad_function_call.
    if (animatorVisual == nullptr || !findEntity)
    {
        return nullptr;
    }
    const uint32_t id = animatorVisual->GetHandleID();
    // Zero and presentation ids are turned away before the finder runs, so it is asked about
    // entity ids alone.
    if (id == 0 || (id & AnimatorDispatch::kPresentationIDBit) != 0)
    {
        return nullptr;
    }
    return findEntity(id);
}

CameraHitTestingImpl::CameraHitTestingImpl(Viz::Manager& visuals, EntityFinder findEntity)
    : m_visuals(visuals),
      m_animators(std::move(findEntity)),
      m_observer(std::make_unique<UpdateObserver>(*this))
{
    // Registered in the body, when the caches and the frame counter are already initialised, so a
    // notification finds them ready for ForgetVisual and OnSceneUpdate.
    m_visuals.AddObserver(m_observer.get());
}

CameraHitTestingImpl::~CameraHitTestingImpl()
{
    m_candidates.clear();
    m_candidates.shrink_to_fit();
    // The manager holds a raw pointer to the observer, so it must let go here, before the members
    // are destroyed and m_observer frees it.
    m_visuals.RemoveObserver(m_observer.get());
}

Math::OBBf CameraHitTestingImpl::WorldBox(const Viz::Object& visual) const
{
    return VisualWorldBox(m_visuals, visual);
}

Math::OBBf CameraHitTestingImpl::VisualWorldBox(const Viz::Manager& visuals,
                                                const Viz::Object& visual)
{
    Math::OBBf box;
    const Viz::ObjectRecord* record = visuals.GetRecord(visual.GetId());
    if (record == nullptr)
    {
        return box;
    }
    const Math::AABBf& bounds = record->bounds;
    // Extents are half sizes measured from the centre: bounds from 2 to 6 on x give centre 4 and
    // extent 2. The footprint test in CollectEntitiesAlongRay relies on this.
    box.centre = (bounds.minimum + bounds.maximum) * 0.5f;
    box.extents[0] = (bounds.maximum.x - bounds.minimum.x) * 0.5f;
    box.extents[1] = (bounds.maximum.y - bounds.minimum.y) * 0.5f;
    box.extents[2] = (bounds.maximum.z - bounds.minimum.z) * 0.5f;
    return box;
}

bool CameraHitTestingImpl::IsUsableRay(const Math::Rayf& ray)
{
    const float length = Math::Length(ray.direction);
    // A NaN in the direction makes the length NaN, which fails the first comparison; an infinite
    // component fails the second check. The origin needs its own checks because the length says
    // nothing about it.
    return length > 0.0f && std::isfinite(length) && std::isfinite(ray.origin.x) &&
           std::isfinite(ray.origin.y) && std::isfinite(ray.origin.z);
}

bool CameraHitTestingImpl::CameraRay(const Math::Camera& camera, const Math::Vector2f& screen,
                                     Math::Rayf& ray)
{
    if (!Math::Camera::ScreenToWorldRay(camera.GetViewportRect(), screen, camera,
                                        camera.GetBaseAspect(), ray))
    {
        return false;
    }
    // Keeps the direction from the screen point but moves the start to the eye, so distances along
    // the ray are measured from the camera's position. The ray may already be written when this
    // method returns false, so callers must go by the result.
    ray.origin = camera.GetPosition();
    return IsUsableRay(ray);
}

void CameraHitTestingImpl::PickTerrain(const Dirt::HeightMirror* ground, const Math::Camera& camera,
                                       const Math::Vector2f& screen, bool& hit,
                                       Math::Vector3f& position)
{
    // Set before the early return, so a missing height mirror or an unusable ray reads as a miss
    // with `position` left alone.
    hit = false;
    Math::Rayf ray;
    if (ground == nullptr || !CameraRay(camera, screen, ray))
    {
        return;
    }
    Math::Vector3f at;
    Math::Vector3f normal;
    int32_t surface = 0;
    // The reach is passed squared: 10000 becomes 100000000. Changing kTerrainPickLength is enough
    // to change the reach; passing it unsquared would cut the pick to 100 units.
    if (ground->IntersectRay(ray.origin, ray.direction, at, normal, &surface, false,
                             kTerrainPickLength * kTerrainPickLength))
    {
        hit = true;
        position = at;
    }
}

// `filtered` tells whether the visual came from a query with a caller's filter. InternalFilter
// lets only animator visuals through, so another kind there is a broken promise and is fatal;
// otherwise it just gives null.
EntityAnimator* CameraHitTestingImpl::AnimatorOf(const Viz::Object& visual, bool filtered) const
{
    const auto* animatorVisual = dynamic_cast<const AnimatorVisual*>(&visual);
    if (animatorVisual == nullptr)
    {
        if (filtered)
        {
            dbFatalf("%s", kNotAnimatorVisual);
        }
        return nullptr;
    }
    return FindEntity(m_animators, visual);
}

EntityAnimator* CameraHitTestingImpl::PickEntityAlongRay(const Math::Rayf& ray, Filter* filter)
{
    if (!IsUsableRay(ray))
    {
        return nullptr;
    }
    // Lives on the stack for the one call to Pick, which takes its address.
    InternalFilter internal(m_animators, filter);
    const Viz::Object* nearest = m_visuals.Pick(ray, &internal);
    return nearest != nullptr ? AnimatorOf(*nearest, filter != nullptr) : nullptr;
}

EntityAnimator* CameraHitTestingImpl::PickEntityAtScreenPoint(const Math::Camera& camera,
                                                              const Math::Vector2f& screen,
                                                              Filter* filter)
{
    Math::Rayf ray;
    return CameraRay(camera, screen, ray) ? PickEntityAlongRay(ray, filter) : nullptr;
}

void CameraHitTestingImpl::ToAnimators(const std::vector<Viz::Object*>& visuals, bool filtered,
                                       EntityAnimatorGroupTemp& group) const
{
    group.clear();
    for (const Viz::Object* visual : visuals)
    {
        // An entity can be shown by several visuals; it enters the group once, at the place of the
        // first one found.
        group.push_back_no_duplicates(AnimatorOf(*visual, filtered));
    }
}

const CameraHitTestingImpl::DistanceRecord& CameraHitTestingImpl::ExactTest(
    const Viz::Object& visual, const Math::Rayf& ray, uint32_t testFlags)
{
    const auto byVisual = [](const DistanceRecord& record, const Viz::Object* key)
    { return std::less<const Viz::Object*>()(record.visual, key); };
    // std::less gives pointers a total order, which the built-in comparison does not promise for
    // unrelated objects. The binary search depends on m_distances staying sorted by it.
    auto at = std::lower_bound(m_distances.begin(), m_distances.end(), &visual, byVisual);
    if (at == m_distances.end() || at->visual != &visual)
    {
        DistanceRecord record;
        record.visual = &visual;
        record.hit = visual.IntersectRay(ray, record.distance, testFlags != 0);
        // Inserting at the position found keeps the order. It may also reallocate, so the returned
        // reference holds only until the next insertion or removal.
        at = m_distances.insert(at, record);
    }
    return *at;
}

void CameraHitTestingImpl::CollectEntitiesAlongRay(const Math::Rayf& ray,
                                                   const Math::Vector3f* groundPoint,
                                                   EntityAnimatorGroupTemp& group, Filter* filter,
                                                   uint32_t testFlags)
{
    if (!IsUsableRay(ray))
    {
        group.clear();
        return;
    }
    // The candidates of this frame and ray; another ray in the same frame gathers its own.
    if (!m_candidatesFilled || m_candidateFrame != m_frameCounter || !SameRay(m_candidateRay, ray))
    {
        // Gathered without the caller's filter, because the list is shared by later calls with the
        // same ray that may bring other filters. The caller's say comes per animator in the loop
        // below.
        m_visuals.CollectAlongRay(ray, InternalFilter(m_animators, nullptr), m_candidates);
        m_distances.clear();
        // Both the frame counter and m_candidateFrame start at 0, so the frame check alone could
        // not tell that nothing has been gathered yet.
        m_candidatesFilled = true;
        m_candidateFrame = m_frameCounter;
        m_candidateRay = ray;
    }
    // A visual queued for destruction within the frame is answered no more.
    for (size_t i = m_candidates.size(); i-- > 0;)
    {
        const Viz::ObjectRecord* record = m_visuals.GetRecord(m_candidates[i]->GetId());
        if (record == nullptr || (record->state & Viz::kStateDestroyQueued) != 0)
        {
            // ForgetVisual erases from the list being walked. Going from the back, only entries
            // already checked move down, so none is skipped.
            ForgetVisual(m_candidates[i]);
        }
    }
    const float groundDistance = groundPoint != nullptr ? Math::Length(*groundPoint - ray.origin)
                                                        : std::numeric_limits<float>::max();
    // Each candidate visual with the animator it shows, in the candidates' order.
    group.clear();
    for (const Viz::Object* visual : m_candidates)
    {
        EntityAnimator* animator = AnimatorOf(*visual, false);
        // An animator already accepted through an earlier visual needs no second test. One that
        // was refused gets another chance with its next visual.
        if (animator == nullptr || group.contains(animator))
        {
            continue;
        }
        // Without a filter the mode is 0, so neither fallback below can run and only exact hits
        // count.
        const int32_t mode = filter != nullptr ? filter->GetTestMode(*animator) : 0;
        if (mode == Filter::kLeaveOut)
        {
            // Leaves before ExactTest, sparing the ray test for an entity the filter does not
            // want.
            continue;
        }
        const DistanceRecord& exact = ExactTest(*visual, ray, testFlags);
        // An exact hit that AcceptHit refuses is not the end: the code falls through, and the
        // filter may be asked again about the same animator with the fallback's mode and distance.
        if (exact.hit && (filter == nullptr || filter->AcceptHit(*animator, 0, exact.distance)))
        {
            group.push_back_no_duplicates(animator);
            continue;
        }
        bool fallbackHit = false;
        float distance = 0.0f;
        const Math::OBBf box = WorldBox(*visual);
        if (mode == Filter::kExactElseFootprint && groundPoint != nullptr)
        {
            // Looks at x and z only, so height plays no part. With centre x 10 and extent 2, a
            // ground point at x 11.5 is 1.5 away and inside, one at 12.5 is outside.
            fallbackHit = std::fabs(groundPoint->x - box.centre.x) <= box.extents[0] &&
                          std::fabs(groundPoint->z - box.centre.z) <= box.extents[2];
            distance = groundDistance;
        }
        else if (mode == Filter::kExactElseBox)
        {
            Math::Vector3f at;
            fallbackHit = box.IntersectRay(ray, at);
            // Measured whether or not the box was hit; the value is read only when fallbackHit is
            // true.
            distance = Math::Length(at - ray.origin);
        }
        if (fallbackHit && (filter == nullptr || filter->AcceptHit(*animator, mode, distance)))
        {
            group.push_back_no_duplicates(animator);
        }
    }
}

void CameraHitTestingImpl::CollectEntitiesHitByRay(const Math::Rayf& ray, Filter* filter,
                                                   EntityAnimatorGroupTemp& group)
{
    std::vector<Viz::Object*> found;
    if (IsUsableRay(ray))
    {
        InternalFilter internal(m_animators, filter);
        m_visuals.QueryRay(ray, &internal, found);
    }
    // Runs for an unusable ray too: `found` is then empty, which empties the group, and Finish is
    // still called with it.
    ToAnimators(found, filter != nullptr, group);
    if (filter != nullptr)
    {
        filter->Finish(group);
    }
}

void CameraHitTestingImpl::CollectEntitiesAtScreenPoint(const Math::Camera& camera,
                                                        const Math::Vector2f& screen,
                                                        Filter* filter,
                                                        EntityAnimatorGroupTemp& group)
{
    Math::Rayf ray;
    if (!CameraRay(camera, screen, ray))
    {
        // CameraRay may have left a partly filled ray behind, so it is reset before being passed
        // on.
        ray = {};  // hits nothing; the filter still hears of the empty result
    }
    CollectEntitiesHitByRay(ray, filter, group);
}

void CameraHitTestingImpl::CollectEntitiesInFrustum(const Math::Frustum& frustum, Filter* filter,
                                                    EntityAnimatorGroupTemp& group)
{
    std::vector<Viz::Object*> found;
    // The same caller's filter decides inside the query and then receives the group in Finish,
    // after duplicates are gone.
    InternalFilter internal(m_animators, filter);
    m_visuals.QueryFrustum(frustum, &internal, found);
    ToAnimators(found, filter != nullptr, group);
    if (filter != nullptr)
    {
        filter->Finish(group);
    }
}

void CameraHitTestingImpl::CollectEntitiesInScreenRect(const Math::Camera& camera,
                                                       const Math::Rect2f& rect, Filter* filter,
                                                       EntityAnimatorGroupTemp& group)
{
    group.clear();
    // A rectangle dragged up or to the left covers the same ground as one dragged down right.
    Math::Rect2f widened{std::min(rect.x0, rect.x1), std::max(rect.x0, rect.x1),
                         std::min(rect.y0, rect.y1), std::max(rect.y0, rect.y1)};
    // Compared after sorting, so equal corners mean a plain click or a straight line. A click at
    // 0.5 becomes 0.5 to 0.5005, which gives the frustum some volume.
    if (widened.x0 == widened.x1)
    {
        widened.x1 += kRectWiden;
    }
    if (widened.y0 == widened.y1)
    {
        widened.y1 += kRectWiden;
    }
    Math::Frustum frustum;
    if (!Math::Camera::BuildRectFrustum(camera, frustum, widened, camera.GetViewportRect(),
                                        camera.GetBaseAspect()))
    {
        if (filter != nullptr)
        {
            // This path never reaches CollectEntitiesInFrustum, which otherwise calls Finish, so
            // the filter hears of the result once either way.
            filter->Finish(group);
        }
        return;
    }
    CollectEntitiesInFrustum(frustum, filter, group);
}

void CameraHitTestingImpl::CollectEntitiesInViewport(const Math::Camera& camera, Filter* filter,
                                                     EntityAnimatorGroupTemp& group,
                                                     const Math::Rect2f* rect)
{
    const Math::Rect2f whole{0.0f, 1.0f, 0.0f, 1.0f};
    CollectEntitiesInScreenRect(camera, rect != nullptr ? *rect : whole, filter, group);
}

// Only compares the pointer and never reads the object, so it can serve while the visual is being
// destroyed. Both removals keep the remaining order, which the candidates' order and the binary
// search in ExactTest need.
void CameraHitTestingImpl::ForgetVisual(const Viz::Object* visual)
{
    const auto candidate = std::find(m_candidates.begin(), m_candidates.end(), visual);
    if (candidate != m_candidates.end())
    {
        m_candidates.erase(candidate);
    }
    // A later visual at the same address must not find this one's result.
    m_distances.erase(
        std::remove_if(m_distances.begin(), m_distances.end(),
                       [visual](const DistanceRecord& record) { return record.visual == visual; }),
        m_distances.end());
}

void CameraHitTestingImpl::OnSceneUpdate()
{
    // Makes m_candidateFrame stale, so the next CollectEntitiesAlongRay gathers again even for the
    // same ray. The old distances stay until that call clears them.
    ++m_frameCounter;
    m_candidates.clear();
}
