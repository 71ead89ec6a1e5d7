/*
 * Answers picks against the visual manager and the terrain. Ray and terrain picks go through a
 * Record, which observes the manager: each manager update starts a new generation, and a stored
 * answer is reused only while both the generation and the query match. A ray pick gathers
 * candidates, lets the caller's filter choose the test for each, tries the exact test first and
 * then falls back on a box test. Rectangle selection keeps no cache and queries the manager
 * directly.
 */
#include "game/gamemodui/newcamerahittesting.h"

#include "game/gameengine/ui/camerahittesting.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "engine/debug/fatal.h"
#include "engine/debug/trace.h"
#include "engine/math/frustum.h"
#include "engine/math/obb.h"
#include "game/dirt/heightmirror.h"
#include "game/gamemodui/uianimator.h"
#include "game/gamemodui/uientityfilter.h"
#include "game/gamemodui/uigroups.h"
#include "game/simvis/animatorvisual.h"
#include "game/viz/vizintersectionfilter.h"
#include "game/viz/vizmanager.h"
#include "game/viz/vizobserver.h"

namespace
{
constexpr float kTerrainPickLength = 10000.0f;
constexpr float kRectWiden = 0.0005f;
constexpr float kNoDistance = std::numeric_limits<float>::max();

// Compares a with c and b with d, exactly. The smallest change of the ray counts as a new query,
// and a NaN never matches, so it never reuses an answer.
bool SameVectors(const Math::Vector3f& a, const Math::Vector3f& b, const Math::Vector3f& c,
                 const Math::Vector3f& d)
{
    return a.x == c.x && a.y == c.y && a.z == c.z && b.x == d.x && b.y == d.y && b.z == d.z;
}

// A unit visual: an animator visual linked to a live UI entity.
Visual* AsUnitVisual(Viz::Object& object)
{
    auto* visual = dynamic_cast<AnimatorVisual*>(&object);
    if (visual == nullptr)
    {
        return nullptr;
    }
    const UIAnimator* link = UIAnimator::Of(visual);
    return link != nullptr && link->GetEntity() != nullptr ? visual : nullptr;
}

// The visual manager's filter: every visual; with an entity filter only the animator visuals
// it accepts (other kinds never reach it), ranked by it.
class InternalFilter final : public Viz::IntersectionFilter
{
public:
    explicit InternalFilter(UIEntityFilter* filter) : m_filter(filter) {}
    bool Accept(const Viz::Object& object) const override
    {
        // Without an entity filter the test is wide: any Visual passes, and the callers narrow the
        // result with AsUnitVisual.
        if (m_filter == nullptr)
        {
            return dynamic_cast<const Visual*>(&object) != nullptr;
        }
        const auto* visual = dynamic_cast<const AnimatorVisual*>(&object);
        return visual != nullptr && m_filter->AcceptVisual(visual);
    }
    int32_t GetPriority(const Viz::Object& object) const override
    {
        // Without an entity filter every object ranks 0, so none is preferred to another.
        const auto* visual = dynamic_cast<const AnimatorVisual*>(&object);
        return visual != nullptr && m_filter != nullptr ? m_filter->GetSelectionRank(visual) : 0;
    }

private:
    UIEntityFilter* m_filter;
};

// One visual's exact ray result within a frame.
struct ExactResult
{
    const Viz::Object* visual = nullptr;
    float distance = 0.0f;
    bool hit = false;
};
}  // namespace

namespace NewCameraHitTesting
{
// The per-frame cache, watching the visual manager.
class Record final : public Viz::Observer
{
public:
    Record(UIWorld* world, Viz::Manager& visuals) : m_world(world), m_visuals(visuals)
    {
        m_visuals.AddObserver(this);
    }
    ~Record() override { m_visuals.RemoveObserver(this); }
    // A copy would not be registered with the manager, yet its destructor would try to remove it.
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;

    void OnUpdate(float /*dt*/) override
    {
        // Raising the generation outdates the ray and terrain answers together. The exact results
        // stay in place until UpdateCandidates sees the new generation and clears them.
        m_candidates.clear();
        ++m_generation;
    }
    void NotifyObject(Viz::Object* object) override { Forget(object); }

    // The candidates along the ray, gathered once per frame and ray.
    void UpdateCandidates(const Math::Rayf& ray)
    {
        // Either a new generation or a different ray discards the cache. Only one ray is
        // remembered, so two rays asked in turn within a frame each query again.
        if (m_rayGeneration != static_cast<int64_t>(m_generation) ||
            !SameVectors(m_rayOrigin, m_rayDirection, ray.origin, ray.direction))
        {
            // Gathered without the caller's filter, so that one list serves callers with different
            // filters.
            m_visuals.CollectAlongRay(ray, InternalFilter(nullptr), m_candidates);
            m_results.clear();
            m_resultsSorted = true;
            m_rayOrigin = ray.origin;
            m_rayDirection = ray.direction;
            m_rayGeneration = m_generation;
            ++m_counters.rayQueries;
        }
        // A visual queued for destruction within the frame is answered no more.
        for (size_t i = m_candidates.size(); i-- > 0;)
        {
            // The id is looked up again because its record may be gone or hold another object by
            // now. The walk runs from the back since Forget shortens the list: with each pointer
            // listed once, only entries already checked move.
            const Viz::ObjectRecord* record = m_visuals.GetRecord(m_candidates[i]->GetId());
            if (record == nullptr || record->object != m_candidates[i] ||
                (record->state & Viz::kStateDestroyQueued) != 0)
            {
                Forget(m_candidates[i]);
            }
        }
    }

    // The visual's own ray result, tested once per frame and ray.
    ExactResult Exact(const Viz::Object& visual, const Math::Rayf& ray)
    {
        // Needs UpdateCandidates with the same ray first: a stored result does not say which ray
        // it belongs to. std::less gives unrelated pointers a total order, which a plain < does
        // not promise.
        const auto byVisual = [](const ExactResult& a, const ExactResult& b)
        { return std::less<const Viz::Object*>()(a.visual, b.visual); };
        // The binary search below needs sorted results, but sorting waits until the next lookup
        // after an append. The stable sort keeps the earlier of two equal entries in front, and
        // unique then keeps that one.
        if (!m_resultsSorted)
        {
            std::stable_sort(m_results.begin(), m_results.end(), byVisual);
            m_results.erase(std::unique(m_results.begin(), m_results.end(),
                                        [](const ExactResult& a, const ExactResult& b)
                                        { return a.visual == b.visual; }),
                            m_results.end());
            m_resultsSorted = true;
        }
        ExactResult key;
        key.visual = &visual;
        const auto at = std::lower_bound(m_results.begin(), m_results.end(), key, byVisual);
        if (at != m_results.end() && at->visual == &visual)
        {
            return *at;
        }
        // A miss is stored as well, so a visual the ray passes by is not tested again for the same
        // ray.
        key.hit = visual.IntersectRay(ray, key.distance, true);
        ++m_counters.exactTests;
        m_results.push_back(key);
        m_resultsSorted = false;
        return key;
    }

    // The world box of the visual as the visual manager keeps it.
    Math::OBBf WorldBox(const Viz::Object& visual) const
    {
        return CameraHitTestingImpl::VisualWorldBox(m_visuals, visual);
    }

    void Terrain(const Dirt::HeightMirror* ground, const Math::Rayf& ray, bool& hit,
                 Math::Vector3f& position)
    {
        const Math::Vector3f vector = ray.direction * kTerrainPickLength;
        // The ground pointer is part of the key, so asking about another height mirror within the
        // same frame walks the terrain anew.
        if (m_terrainGeneration != static_cast<int64_t>(m_generation) ||
            m_terrainGround != ground ||
            !SameVectors(m_segmentStart, m_segmentVector, ray.origin, vector))
        {
            m_terrainHit = false;
            // A null ground is cached as no hit too, without counting a query.
            if (ground != nullptr)
            {
                Math::Vector3f at;
                Math::Vector3f normal;
                int32_t surface = 0;
                ++m_counters.terrainQueries;
                // The last argument is the pick length squared, 10000 * 10000 = 100000000, not the
                // length itself.
                if (ground->IntersectRay(ray.origin, ray.direction, at, normal, &surface, false,
                                         kTerrainPickLength * kTerrainPickLength))
                {
                    m_terrainHit = true;
                    m_terrainPosition = at;
                }
            }
            m_segmentStart = ray.origin;
            m_segmentVector = vector;
            m_terrainGeneration = m_generation;
            m_terrainGround = ground;
        }
        hit = m_terrainHit;
        position = m_terrainPosition;
    }

    const std::vector<Viz::Object*>& Candidates() const { return m_candidates; }
    UIWorld* GetWorld() const { return m_world; }
    Counters GetCounters() const
    {
        // The generation is filled in only in this copy; the one inside m_counters stays 0.
        Counters counters = m_counters;
        counters.generation = m_generation;
        return counters;
    }

private:
    void Forget(const Viz::Object* visual)
    {
        // Both removals keep the order of what remains, so m_resultsSorted stays correct without a
        // change.
        m_candidates.erase(std::remove(m_candidates.begin(), m_candidates.end(), visual),
                           m_candidates.end());
        // A later visual at the same address must not find this one's result.
        m_results.erase(
            std::remove_if(m_results.begin(), m_results.end(),
                           [visual](const ExactResult& result) { return result.visual == visual; }),
            m_results.end());
    }

    UIWorld* m_world;
    Viz::Manager& m_visuals;
    Math::Vector3f m_rayOrigin{0.0f, 0.0f, 0.0f};
    Math::Vector3f m_rayDirection{0.0f, 0.0f, 0.0f};
    Math::Vector3f m_segmentStart{0.0f, 0.0f, 0.0f};
    Math::Vector3f m_segmentVector{0.0f, 0.0f, 0.0f};
    uint32_t m_generation = 0;
    // Wider than m_generation and signed, so that -1 equals no generation and the first query
    // always misses the cache.
    int64_t m_rayGeneration = -1;
    int64_t m_terrainGeneration = -1;
    std::vector<Viz::Object*> m_candidates;
    std::vector<ExactResult> m_results;  // sorted by visual unless m_resultsSorted is false
    bool m_resultsSorted = true;
    const Dirt::HeightMirror* m_terrainGround = nullptr;
    bool m_terrainHit = false;
    Math::Vector3f m_terrainPosition{0.0f, 0.0f, 0.0f};
    Counters m_counters;
};

Record* Create(UIWorld* world)
{
    Viz::Manager* visuals = Viz::Manager::Instance();
    // Checked before construction because the record holds the manager by reference and registers
    // with it at once.
    if (visuals == nullptr)
    {
        dbTracef("Camera hit testing: no visual manager");
        return nullptr;
    }
    return new Record(world, *visuals);
}

void Destroy(Record* record)
{
    delete record;
}

void PickTerrain(const Math::Camera& camera, const Math::Vector2f& screen, Record& record,
                 const Dirt::HeightMirror* ground, bool& hit, Math::Vector3f& position)
{
    Math::Rayf ray;
    if (!Math::Camera::ScreenToWorldRay(camera.GetViewportRect(), screen, camera,
                                        camera.GetBaseAspect(), ray))
    {
        hit = false;
        return;
    }
    // Only the direction of the screen ray is kept. Starting at the camera makes the pick length
    // count from there.
    ray.origin = camera.GetPosition();
    if (!CameraHitTestingImpl::IsUsableRay(ray))
    {
        hit = false;
        return;
    }
    record.Terrain(ground, ray, hit, position);
}

void PickVisuals(Record& record, const Math::Rayf& ray, const Math::Vector3f* groundPoint,
                 VisualGroupTemp& group, CameraHitTestingFilter* filter)
{
    // Emptied before the ray is checked, so an unusable ray gives an empty group and not the
    // previous pick.
    group.Clear();
    if (!CameraHitTestingImpl::IsUsableRay(ray))
    {
        return;
    }
    // Must come before any call of Exact, whose stored results belong to the ray last given here.
    record.UpdateCandidates(ray);
    const float groundDistance =
        groundPoint != nullptr ? Math::Length(*groundPoint - ray.origin) : kNoDistance;
    // Copied: the filter may destroy visuals while it judges them.
    const std::vector<Viz::Object*> candidates = record.Candidates();
    for (Viz::Object* object : candidates)
    {
        Visual* visual = AsUnitVisual(*object);
        if (visual == nullptr || group.Contains(visual))
        {
            continue;
        }
        // Asked before any test, so a skipped visual costs no ray test. Without a filter only the
        // exact test counts, and no box test follows.
        const int32_t kind = filter != nullptr ? filter->Classify(*visual) : kPreciseRay;
        if (kind == kSkip)
        {
            continue;
        }
        const ExactResult exact = record.Exact(*visual, ray);
        // A refused exact hit is not final: the visual falls through to the box test of its kind
        // and may be offered again with that kind and distance.
        if (exact.hit)
        {
            if (filter == nullptr || filter->Accept(*visual, kPreciseRay, exact.distance))
            {
                group.Add(visual);
                continue;
            }
        }
        bool hit = false;
        float distance = 0.0f;
        if (kind == kGroundFootprint && groundPoint != nullptr)
        {
            // The box's footprint on the ground along the world axes; its turn is ignored.
            const Math::OBBf box = record.WorldBox(*visual);
            // Extents count from the centre to each side. With the centre at x 10, z 20 and
            // extents 3 and 2, the ground point x 12, z 21.5 is inside (2 <= 3, 1.5 <= 2), while x
            // 12, z 23 is outside (3 > 2).
            hit = std::fabs(groundPoint->x - box.centre.x) <= box.extents[0] &&
                  std::fabs(groundPoint->z - box.centre.z) <= box.extents[2];
            distance = groundDistance;
        }
        else if (kind == kBoundingBox)
        {
            const Math::OBBf box = record.WorldBox(*visual);
            Math::Vector3f at;
            hit = box.IntersectRay(ray, at);
            // Computed on a miss too, but read only when hit is true.
            distance = Math::Length(at - ray.origin);
        }
        if (hit && (filter == nullptr || filter->Accept(*visual, kind, distance)))
        {
            group.Add(visual);
        }
    }
}

void SelectInRect(const Math::Rect2f& rect, const Math::Camera& camera, UIEntityFilter* filter,
                  VisualGroupTemp& group)
{
    group.Clear();
    Viz::Manager* visuals = Viz::Manager::Instance();
    Math::Rect2f widened{std::min(rect.x0, rect.x1), std::max(rect.x0, rect.x1),
                         std::min(rect.y0, rect.y1), std::max(rect.y0, rect.y1)};
    // A click without a drag has equal corners, and a flat side would leave the frustum no volume.
    // With both x at 0.5, the side becomes 0.5 to 0.5005.
    if (widened.x0 == widened.x1)
    {
        widened.x1 += kRectWiden;
    }
    if (widened.y0 == widened.y1)
    {
        widened.y1 += kRectWiden;
    }
    Math::Frustum frustum;
    std::vector<Viz::Object*> found;
    // Without a manager or a valid frustum, found stays empty and the rest runs on an empty group.
    if (visuals != nullptr &&
        Math::Camera::BuildRectFrustum(camera, frustum, widened, camera.GetViewportRect(),
                                       camera.GetBaseAspect()))
    {
        InternalFilter internal(filter);
        visuals->QueryFrustum(frustum, &internal, found);
    }
    for (Viz::Object* object : found)
    {
        // InternalFilter lets only animator visuals through when an entity filter is set, so
        // anything else here means the query did not respect it.
        if (filter != nullptr && dynamic_cast<const AnimatorVisual*>(object) == nullptr)
        {
            dbFatalf("Intersection test produced a non-AnimatorVisual.");
        }
        // Drops visuals without a live UI entity, which matters most without an entity filter,
        // when the query accepts every Visual.
        if (Visual* visual = AsUnitVisual(*object))
        {
            group.Add(visual);
        }
    }
    if (filter != nullptr)
    {
        // Runs last because it judges the group as a whole, and it is called even when the group
        // is empty.
        filter->FilterBoxResult(group);
    }
}

Counters GetCounters(const Record& record)
{
    return record.GetCounters();
}
}  // namespace NewCameraHitTesting
