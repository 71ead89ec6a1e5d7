#pragma once

// What lies under a screen point or along a ray: the terrain point under the cursor, the one
// entity whose visual is nearest along a ray, and the entities hit by a ray, inside a screen
// rectangle or inside a frustum. Entities are answered as their animators: a visual belongs to
// an entity when it is an AnimatorVisual whose handle id is an entity id (no presentation bit)
// for which the session's finder answers an animator.
//
// The game session makes one CameraHitTestingImpl when it sets up the gameplay camera and
// hands it to the in-game UI; it lives as long as the session. Main thread only.
//
// Screen points and rectangles are in the camera's viewport rectangle; a camera ray starts at
// the camera's position. A ray whose direction has no length or is not finite hits nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/math/camera.h"
#include "engine/math/frustum.h"
#include "engine/math/obb.h"
#include "engine/math/shapes.h"
#include "engine/math/vector.h"
#include "game/gamemod/simulation/animator/entityanimatorgrouptemp.h"
#include "game/viz/vizobserver.h"

class EntityAnimator;
namespace Dirt
{
class HeightMirror;
}

namespace Viz
{
class Manager;
class Object;
}  // namespace Viz

class CameraHitTestingInterface
{
public:
    // The caller's say in a query.
    class Filter
    {
    public:
        enum TestMode : int32_t
        {
            kExactOnly = 0,
            kExactElseFootprint = 1,  // the box's ground footprint around the ground point
            kExactElseBox = 2,        // the ray against the world box
            kLeaveOut = 3,
        };
        virtual ~Filter() = default;
        // CollectEntitiesAlongRay asks these two.
        virtual int32_t GetTestMode(EntityAnimator& animator) = 0;
        // The final word on a hit found by a test of that mode (0 for the exact test).
        virtual bool AcceptHit(EntityAnimator& animator, int32_t mode, float distance) = 0;
        // The other queries ask these three.
        virtual bool Accept(EntityAnimator& animator) = 0;
        virtual int32_t GetPriority(EntityAnimator& animator) = 0;
        // Once with the result of a collecting query.
        virtual void Finish(EntityAnimatorGroupTemp& group) = 0;
    };

    static constexpr float kTerrainPickLength = 10000.0f;
    // The width given to a rectangle without width or height.
    static constexpr float kRectWiden = 0.0005f;

    virtual ~CameraHitTestingInterface() = default;

    // Single picks; filters may be null. `position` is written only on a hit.
    // The terrain pick asks the presentation's height mirror (null: no terrain, no hit): the
    // ground along the camera ray within kTerrainPickLength, water left out.
    virtual void PickTerrain(const Dirt::HeightMirror* ground, const Math::Camera& camera,
                             const Math::Vector2f& screen, bool& hit, Math::Vector3f& position) = 0;
    virtual EntityAnimator* PickEntityAlongRay(const Math::Rayf& ray, Filter* filter) = 0;
    virtual EntityAnimator* PickEntityAtScreenPoint(const Math::Camera& camera,
                                                    const Math::Vector2f& screen,
                                                    Filter* filter) = 0;
    // Collecting queries: each empties the group first and adds an animator at most once.
    // The per-frame query: candidates gathered once per visual-scene update (and ray), each
    // visual's exact test run once in that time; per animator the filter's test mode picks
    // the fallback tests. `groundPoint` may be null.
    virtual void CollectEntitiesAlongRay(const Math::Rayf& ray, const Math::Vector3f* groundPoint,
                                         EntityAnimatorGroupTemp& group, Filter* filter,
                                         uint32_t testFlags) = 0;
    // The entities of the highest priority whose exact ray test hits.
    virtual void CollectEntitiesHitByRay(const Math::Rayf& ray, Filter* filter,
                                         EntityAnimatorGroupTemp& group) = 0;
    virtual void CollectEntitiesAtScreenPoint(const Math::Camera& camera,
                                              const Math::Vector2f& screen, Filter* filter,
                                              EntityAnimatorGroupTemp& group) = 0;
    // {x0, x1, y0, y1}, corners in either order; a rectangle without width or height is
    // widened by kRectWiden.
    virtual void CollectEntitiesInScreenRect(const Math::Camera& camera, const Math::Rect2f& rect,
                                             Filter* filter, EntityAnimatorGroupTemp& group) = 0;
    virtual void CollectEntitiesInFrustum(const Math::Frustum& frustum, Filter* filter,
                                          EntityAnimatorGroupTemp& group) = 0;
    // The rectangle, or the whole viewport {0, 1, 0, 1} when it is null.
    virtual void CollectEntitiesInViewport(const Math::Camera& camera, Filter* filter,
                                           EntityAnimatorGroupTemp& group,
                                           const Math::Rect2f* rect) = 0;
};

class CameraHitTestingImpl final : public CameraHitTestingInterface
{
public:
    // The animator of a live entity by its id; null when there is none.
    using EntityFinder = std::function<EntityAnimator*(uint32_t entityID)>;

    // Watches the visual manager (its updates and destroyed objects) until it goes, which
    // must outlive it.
    CameraHitTestingImpl(Viz::Manager& visuals, EntityFinder findEntity);
    // The animator of the visual's entity: null for a visual of another kind, a handle id of
    // the presentation or 0, or an entity the finder does not know.
    static EntityAnimator* FindEntity(const EntityFinder& findEntity, const Viz::Object& visual);
    // A ray with a length and a finite origin (others hit nothing).
    static bool IsUsableRay(const Math::Rayf& ray);
    // The visual's world bounds as the manager keeps them, as a box along the world axes (an
    // empty box for a visual it does not know).
    static Math::OBBf VisualWorldBox(const Viz::Manager& visuals, const Viz::Object& visual);
    ~CameraHitTestingImpl() override;
    CameraHitTestingImpl(const CameraHitTestingImpl&) = delete;
    CameraHitTestingImpl& operator=(const CameraHitTestingImpl&) = delete;

    void PickTerrain(const Dirt::HeightMirror* ground, const Math::Camera& camera,
                     const Math::Vector2f& screen, bool& hit, Math::Vector3f& position) override;
    EntityAnimator* PickEntityAlongRay(const Math::Rayf& ray, Filter* filter) override;
    EntityAnimator* PickEntityAtScreenPoint(const Math::Camera& camera,
                                            const Math::Vector2f& screen, Filter* filter) override;
    void CollectEntitiesAlongRay(const Math::Rayf& ray, const Math::Vector3f* groundPoint,
                                 EntityAnimatorGroupTemp& group, Filter* filter,
                                 uint32_t testFlags) override;
    void CollectEntitiesHitByRay(const Math::Rayf& ray, Filter* filter,
                                 EntityAnimatorGroupTemp& group) override;
    void CollectEntitiesAtScreenPoint(const Math::Camera& camera, const Math::Vector2f& screen,
                                      Filter* filter, EntityAnimatorGroupTemp& group) override;
    void CollectEntitiesInScreenRect(const Math::Camera& camera, const Math::Rect2f& rect,
                                     Filter* filter, EntityAnimatorGroupTemp& group) override;
    void CollectEntitiesInFrustum(const Math::Frustum& frustum, Filter* filter,
                                  EntityAnimatorGroupTemp& group) override;
    void CollectEntitiesInViewport(const Math::Camera& camera, Filter* filter,
                                   EntityAnimatorGroupTemp& group,
                                   const Math::Rect2f* rect) override;

    // Visual-scene updates seen so far.
    uint32_t GetFrameCounter() const { return m_frameCounter; }
    // The per-frame query's caches, for tests.
    size_t GetCandidateCount() const { return m_candidates.size(); }
    size_t GetDistanceCacheSize() const { return m_distances.size(); }

private:
    class InternalFilter;
    class UpdateObserver;
    // One visual's exact ray result within a frame.
    struct DistanceRecord
    {
        const Viz::Object* visual = nullptr;
        float distance = 0.0f;
        bool hit = false;
    };

    // The camera ray through the screen point; false when the viewport has no area.
    static bool CameraRay(const Math::Camera& camera, const Math::Vector2f& screen,
                          Math::Rayf& ray);
    // The visual's world bounds as the visual manager keeps them, as a box along the world axes.
    Math::OBBf WorldBox(const Viz::Object& visual) const;
    EntityAnimator* AnimatorOf(const Viz::Object& visual, bool filtered) const;
    void ToAnimators(const std::vector<Viz::Object*>& visuals, bool filtered,
                     EntityAnimatorGroupTemp& group) const;
    // The visual's exact result from the distance cache, testing it on a miss.
    const DistanceRecord& ExactTest(const Viz::Object& visual, const Math::Rayf& ray,
                                    uint32_t testFlags);
    void ForgetVisual(const Viz::Object* visual);
    void OnSceneUpdate();

    Viz::Manager& m_visuals;
    EntityFinder m_animators;
    std::unique_ptr<UpdateObserver> m_observer;
    uint32_t m_frameCounter = 0;
    // The per-frame query's caches: the candidates of one frame and ray, and the exact results
    // sorted by visual.
    std::vector<Viz::Object*> m_candidates;
    bool m_candidatesFilled = false;
    uint32_t m_candidateFrame = 0;
    Math::Rayf m_candidateRay;
    std::vector<DistanceRecord> m_distances;
};
