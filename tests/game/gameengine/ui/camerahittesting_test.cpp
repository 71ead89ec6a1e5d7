// Camera hit testing over a small scene of known boxes: three entity visuals in a row before a
// camera, with visuals that belong to no entity among them.
#include "game/gameengine/ui/camerahittesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/dirt/heightmirror.h"
#include "game/dirt/terrain.h"
#include "game/dirt/terraindata.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/simvis/animatortestmodels.h"
#include "game/simvis/animatorvisual.h"
#include "game/viz/vizfactory.h"
#include "game/viz/vizmanager.h"
#include "support/vizboxobject.h"

namespace
{
// The animators of the scene by entity id.
class KeyedAnimators final
{
public:
    CameraHitTestingImpl::EntityFinder Finder()
    {
        return [this](uint32_t entityID) -> EntityAnimator*
        {
            const auto found = animators.find(static_cast<int32_t>(entityID));
            return found != animators.end() ? found->second.get() : nullptr;
        };
    }
    std::map<int32_t, std::unique_ptr<EntityAnimator>> animators;
};

// Destroys the scene's visuals, which the tests add; it makes and saves none.
class SceneFactory final : public Viz::Factory
{
public:
    Viz::Object* CreateObject(const char* /*path*/, int32_t /*id*/, int32_t /*flags*/,
                              void* /*userData*/) override
    {
        return nullptr;
    }
    void DestroyObject(Viz::Object* object) override { delete object; }
    fs::ChunkId GetChunkId() const override { return fs::ChunkId("SCNE"); }
    Viz::Object* LoadObject(fs::Chunky& /*chunky*/, int32_t /*id*/) override { return nullptr; }
    void SaveObject(fs::Chunky& /*chunky*/, Viz::Object* /*object*/) override {}
    bool CanSave() const override { return false; }
};

Viz::Manager& StartVisualManager()
{
    Viz::Manager::Initialize();
    return *Viz::Manager::Instance();
}

// Shown in the manager, destroyed by the scene's factory.
template <class Kind>
Kind* AddShown(Viz::Manager& visuals, Viz::Factory& factory, Kind* visual)
{
    visuals.AddObject(visual, &factory);
    visuals.SetObjectVisible(visual, true);
    return visual;
}

// A visual whose exact test (its mesh) always misses; it counts the tests.
class HollowVisual final : public AnimatorVisual
{
public:
    using AnimatorVisual::AnimatorVisual;
    bool IntersectRay(const Math::Rayf& /*ray*/, float& /*distance*/,
                      bool /*precise*/) const override
    {
        ++tests;
        return false;
    }
    mutable int tests = 0;
};

// Per animator: a test mode, a priority, whether it may be hit; records what it was asked.
class TableFilter final : public CameraHitTestingInterface::Filter
{
public:
    int32_t GetTestMode(EntityAnimator& animator) override
    {
        return Lookup(modes, animator, kExactOnly);
    }
    bool AcceptHit(EntityAnimator& animator, int32_t mode, float distance) override
    {
        hits.push_back({animator.GetEntityID(), mode, distance});
        return true;
    }
    bool Accept(EntityAnimator& animator) override { return Lookup(refused, animator, 0) == 0; }
    int32_t GetPriority(EntityAnimator& animator) override
    {
        return Lookup(priorities, animator, 0);
    }
    void Finish(EntityAnimatorGroupTemp& group) override { finished.push_back(group.size()); }

    struct HitSeen
    {
        uint32_t entity;
        int32_t mode;
        float distance;
    };
    std::map<uint32_t, int32_t> modes, priorities, refused;  // by entity id
    std::vector<HitSeen> hits;
    std::vector<uint32_t> finished;

private:
    static int32_t Lookup(const std::map<uint32_t, int32_t>& table, EntityAnimator& animator,
                          int32_t otherwise)
    {
        const auto found = table.find(animator.GetEntityID());
        return found != table.end() ? found->second : otherwise;
    }
};

Math::Matrix43f At(const Math::Vector3f& position)
{
    Math::Matrix43f transform = Math::Matrix43f::Identity();
    transform.SetRow(3, position);
    return transform;
}

Math::Vector3f Box(float halfX, float halfY, float halfZ)
{
    return {halfX, halfY, halfZ};
}

// A camera at `position` looking along `forward` (unit, not vertical), y up.
Math::Camera LookingFrom(const Math::Vector3f& position, const Math::Vector3f& forward)
{
    const Math::Vector3f right = Math::Normalized(Math::Cross({0.0f, 1.0f, 0.0f}, forward));
    const Math::Vector3f up = Math::Cross(forward, right);
    Math::Matrix4f transform = Math::Matrix4f::Identity();
    transform.SetRow3(0, right);
    transform.SetRow3(1, up);
    transform.SetRow3(2, forward);
    transform.SetRow3(3, position);
    Math::Camera camera;
    camera.SetTransform(transform);
    return camera;
}

// The visuals are animator visuals of one model with the unit box (half size 1), scaled.
class CameraHitTestingTest : public animtest::Fixture
{
protected:
    // Entities 1, 2, 3 at x = -10, 0, 10 on z = 0, boxes of half size 1; the camera at
    // z = -50 looks along +z at entity 2.
    void SetUp() override
    {
        Fixture::SetUp();
        AddModel({"DATA:art\\unit"});
        m_unit = Blueprint("art\\unit");
        m_visuals.RegisterFactory(&m_scene, "@@@scene");
        for (uint32_t entity = 1; entity <= 3; ++entity)
        {
            AddEntity<AnimatorVisual>(entity,
                                      {-20.0f + 10.0f * static_cast<float>(entity), 0.0f, 0.0f});
        }
        m_hits = std::make_unique<CameraHitTestingImpl>(m_visuals, m_factory.Finder());
    }
    void TearDown() override
    {
        m_hits.reset();
        Viz::Manager::Shutdown();
        m_unit.Release();
        Fixture::TearDown();
    }

    template <class Kind>
    Kind* AddEntity(uint32_t entity, const Math::Vector3f& position,
                    const Math::Vector3f& halfExtents = Box(1.0f, 1.0f, 1.0f))
    {
        auto& animator = m_factory.animators[static_cast<int32_t>(entity)];
        animator = std::make_unique<EntityAnimator>(entity);
        Kind* visual = MakeVisual<Kind>("Art:unit", position, halfExtents, entity);
        m_visualOf[entity] = visual;
        return visual;
    }
    template <class Kind>
    Kind* MakeVisual(const char* name, const Math::Vector3f& position,
                     const Math::Vector3f& halfExtents, uint32_t handle)
    {
        // The box's height does not matter to these tests: the scale follows its width.
        (void)name;
        auto* visual = new Kind(-1, m_unit, At(position), handle);
        visual->SetScale(halfExtents.x);
        return AddShown(m_visuals, m_scene, visual);
    }
    EntityAnimator* Animator(uint32_t entity) { return m_factory.animators[entity].get(); }
    Viz::Object* VisualOf(uint32_t entity) { return m_visualOf[entity]; }
    static std::vector<uint32_t> Ids(const EntityAnimatorGroupTemp& group)
    {
        std::vector<uint32_t> ids;
        for (const EntityAnimator* animator : group)
        {
            ids.push_back(animator->GetEntityID());
        }
        // A group is a set: its order is the visual manager's quadtree order.
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    Viz::Manager& m_visuals = StartVisualManager();
    SceneFactory& m_scene = *new SceneFactory;  // owned by the manager
    KeyedAnimators m_factory;
    std::map<uint32_t, Viz::Object*> m_visualOf;  // by entity id
    std::unique_ptr<CameraHitTestingImpl> m_hits;
    Math::Camera m_camera = LookingFrom({0.0f, 0.0f, -50.0f}, {0.0f, 0.0f, 1.0f});
    Inv::RefBase m_unit;
};

TEST_F(CameraHitTestingTest, OnlyEntityHandleIdsAreAskedForAnAnimator)
{
    // A finder that knows every id: the presentation's ids and id 0 still name no entity.
    const CameraHitTestingImpl::EntityFinder any = [this](uint32_t) { return Animator(1); };
    const Math::Matrix43f here = Math::Matrix43f::Identity();
    const AnimatorVisual prop(-1, m_unit, here, AnimatorDispatch::kPresentationIDBit | 1u);
    const AnimatorVisual none(-1, m_unit, here, 0);
    const AnimatorVisual unit(-1, m_unit, here, 7);
    const VizTest::BoxObject rock(-1, "Art:rock");
    EXPECT_EQ(CameraHitTestingImpl::FindEntity(any, prop), nullptr);
    EXPECT_EQ(CameraHitTestingImpl::FindEntity(any, none), nullptr);
    EXPECT_EQ(CameraHitTestingImpl::FindEntity(any, rock), nullptr);
    EXPECT_EQ(CameraHitTestingImpl::FindEntity(any, unit), Animator(1));
    EXPECT_EQ(CameraHitTestingImpl::FindEntity({}, unit), nullptr);
}

TEST_F(CameraHitTestingTest, SinglePickAnswersTheNearestEntityAndSkipsForeignVisuals)
{
    // A plain visual and an animator visual of no entity stand in front of entity 2.
    auto* rock = new VizTest::BoxObject(-1, "Art:rock");
    rock->box = {{-2.0f, -2.0f, -22.0f}, {2.0f, 2.0f, -18.0f}};
    rock->hitDistance = 28.0f;
    AddShown(m_visuals, m_scene, rock);
    MakeVisual<AnimatorVisual>("Art:ghost", {0.0f, 0.0f, -10.0f}, Box(2.0f, 2.0f, 2.0f), 99);
    // Entity 4 behind entity 2.
    AddEntity<AnimatorVisual>(4, {0.0f, 0.0f, 10.0f});

    EXPECT_EQ(m_hits->PickEntityAtScreenPoint(m_camera, {0.5f, 0.5f}, nullptr), Animator(2));
    const Math::Rayf along{{-10.0f, 0.0f, -50.0f}, {0.0f, 0.0f, 1.0f}};
    EXPECT_EQ(m_hits->PickEntityAlongRay(along, nullptr), Animator(1));
    TableFilter filter;
    filter.refused[2] = 1;  // the filter's Accept passes the hit on to the entity behind
    EXPECT_EQ(m_hits->PickEntityAtScreenPoint(m_camera, {0.5f, 0.5f}, &filter), Animator(4));

    const Math::Rayf misses[] = {
        {{0.0f, 30.0f, -50.0f}, {0.0f, 0.0f, 1.0f}},          // above every box
        {{0.0f, 0.0f, -50.0f}, {0.0f, 0.0f, -1.0f}},          // away from them
        {{0.0f, 0.0f, -50.0f}, {0.0f, 0.0f, 0.0f}},           // no direction
        {{0.0f, 0.0f, -50.0f}, {std::nanf(""), 0.0f, 1.0f}},  // not a number
        {{0.0f, 0.0f, -50.0f}, {0.0f, 0.0f, std::numeric_limits<float>::infinity()}},
    };
    for (const Math::Rayf& ray : misses)
    {
        EXPECT_EQ(m_hits->PickEntityAlongRay(ray, nullptr), nullptr);
        EntityAnimatorGroupTemp group;
        m_hits->CollectEntitiesHitByRay(ray, nullptr, group);
        EXPECT_TRUE(group.empty());
    }
}

TEST_F(CameraHitTestingTest, AtEqualDistanceTheHigherPriorityWins)
{
    // Entity 5 shares entity 2's place and box.
    AddEntity<AnimatorVisual>(5, {0.0f, 0.0f, 0.0f});
    for (const int32_t priority5 : {-1, 1})
    {
        // The two priorities lie on either side of 0, which is what an equal hit is measured
        // against after the first one: the higher wins whichever comes first.
        TableFilter filter;
        filter.priorities[5] = priority5;
        filter.priorities[2] = -priority5;
        EXPECT_EQ(m_hits->PickEntityAtScreenPoint(m_camera, {0.5f, 0.5f}, &filter),
                  Animator(priority5 > 0 ? 5 : 2));
        // The collecting ray query keeps the highest priority only, and tells the filter.
        EntityAnimatorGroupTemp group;
        m_hits->CollectEntitiesAtScreenPoint(m_camera, {0.5f, 0.5f}, &filter, group);
        EXPECT_EQ(Ids(group), (std::vector<uint32_t>{priority5 > 0 ? 5u : 2u}));
        EXPECT_EQ(filter.finished, (std::vector<uint32_t>{1u}));
    }
    EntityAnimatorGroupTemp both;
    m_hits->CollectEntitiesAtScreenPoint(m_camera, {0.5f, 0.5f}, nullptr, both);
    EXPECT_EQ(Ids(both), (std::vector<uint32_t>{2u, 5u}));
}

TEST_F(CameraHitTestingTest, RectangleViewportAndFrustumSets)
{
    // On screen the entities lie at x = 0.33, 0.5 and 0.67, y = 0.5.
    const struct
    {
        Math::Rect2f rect;
        std::vector<uint32_t> expected;
    } cases[] = {
        {{0.0f, 0.45f, 0.0f, 1.0f}, {1}},      {{0.3f, 0.55f, 0.4f, 0.6f}, {1, 2}},
        {{0.5f, 0.5f, 0.5f, 0.5f}, {2}},        // a click without dragging: widened
        {{0.9f, 0.9f, 0.5f, 0.5f}, {}},         // the same where nothing stands
        {{0.0f, 1.0f, 0.0f, 0.3f}, {}},         // the top of the screen
        {{0.45f, 0.8f, 0.55f, 0.45f}, {2, 3}},  // corners given bottom first
    };
    for (const auto& c : cases)
    {
        EntityAnimatorGroupTemp group;
        TableFilter filter;
        m_hits->CollectEntitiesInScreenRect(m_camera, c.rect, &filter, group);
        EXPECT_EQ(Ids(group), c.expected) << c.rect.x0 << " " << c.rect.x1;
        EXPECT_EQ(filter.finished.size(), 1u);
    }
    EntityAnimatorGroupTemp group;
    m_hits->CollectEntitiesInViewport(m_camera, nullptr, group, nullptr);
    EXPECT_EQ(Ids(group), (std::vector<uint32_t>{1, 2, 3}));
    const Math::Rect2f right{0.6f, 1.0f, 0.0f, 1.0f};
    m_hits->CollectEntitiesInViewport(m_camera, nullptr, group, &right);
    EXPECT_EQ(Ids(group), (std::vector<uint32_t>{3}));
    m_hits->CollectEntitiesInFrustum(m_camera.GetFrustum(), nullptr, group);
    EXPECT_EQ(Ids(group), (std::vector<uint32_t>{1, 2, 3}));
    // Behind the camera nothing is seen.
    const Math::Camera back = LookingFrom({0.0f, 0.0f, -50.0f}, {0.0f, 0.0f, -1.0f});
    m_hits->CollectEntitiesInFrustum(back.GetFrustum(), nullptr, group);
    EXPECT_TRUE(group.empty());
}

TEST_F(CameraHitTestingTest, CachedRayQueryFollowsTheTestModes)
{
    // Entities 6 and 7 have hollow meshes: the exact test misses, only a fallback can hit.
    // Both stand on the ray; the ground point lies in entity 7's footprint only.
    HollowVisual* onRay = AddEntity<HollowVisual>(6, {0.0f, 0.0f, 20.0f}, Box(2.0f, 1.0f, 2.0f));
    AddEntity<HollowVisual>(7, {0.0f, 0.0f, 30.0f}, Box(2.0f, 1.0f, 2.0f));
    const Math::Rayf ray{{0.0f, 0.0f, -50.0f}, {0.0f, 0.0f, 1.0f}};
    const Math::Vector3f ground{1.0f, 0.0f, 30.0f};
    const struct
    {
        int32_t mode2;  // entity 2, whose exact test hits
        int32_t mode6;
        int32_t mode7;
        bool withGround;
        std::vector<uint32_t> expected;
    } cases[] = {
        {0, 0, 0, true, {2}},
        {3, 2, 0, true, {6}},         // mode 3 leaves even an exact hit out; the box catches 6
        {0, 1, 1, true, {2, 7}},      // the footprint holds the ground point for 7 only
        {0, 1, 1, false, {2}},        // without a ground point mode 1 is mode 0
        {2, 2, 2, false, {2, 6, 7}},  // every box on the ray
    };
    for (const auto& c : cases)
    {
        TableFilter filter;
        filter.modes = {{2, c.mode2}, {6, c.mode6}, {7, c.mode7}};
        EntityAnimatorGroupTemp group;
        m_hits->CollectEntitiesAlongRay(ray, c.withGround ? &ground : nullptr, group, &filter, 0);
        EXPECT_EQ(Ids(group), c.expected) << c.mode2 << c.mode6 << c.mode7 << c.withGround;
        for (const TableFilter::HitSeen& hit : filter.hits)
        {
            const float expected = hit.entity == 2   ? 49.0f  // the exact hit, box front
                                   : hit.entity == 6 ? 68.0f  // the box front
                                   : hit.mode == 2   ? 78.0f
                                                     : Math::Length(ground - ray.origin);
            EXPECT_NEAR(hit.distance, expected, 1e-3f) << hit.entity;
        }
    }
    // One frame, one ray: every exact test ran once over the five queries.
    EXPECT_EQ(onRay->tests, 1);
    // Another ray in the same frame gathers its own candidates and results: back on the first
    // ray, the tests run again.
    const Math::Rayf left{{-10.0f, 0.0f, -50.0f}, {0.0f, 0.0f, 1.0f}};
    EntityAnimatorGroupTemp group;
    m_hits->CollectEntitiesAlongRay(left, nullptr, group, nullptr, 0);
    EXPECT_EQ(Ids(group), (std::vector<uint32_t>{1}));
    EXPECT_EQ(m_hits->GetCandidateCount(), 1u);
    EXPECT_EQ(onRay->tests, 1);
    m_hits->CollectEntitiesAlongRay(ray, nullptr, group, nullptr, 0);
    EXPECT_EQ(onRay->tests, 2);
    // The next scene update starts a new frame: the tests run again.
    const uint32_t frame = m_hits->GetFrameCounter();
    m_visuals.Update(0.1f);
    EXPECT_EQ(m_hits->GetFrameCounter(), frame + 1);
    EXPECT_EQ(m_hits->GetCandidateCount(), 0u);
    m_hits->CollectEntitiesAlongRay(ray, nullptr, group, nullptr, 0);
    EXPECT_EQ(onRay->tests, 3);
}

TEST_F(CameraHitTestingTest, ADestroyedVisualIsNeverAnswered)
{
    const Math::Rayf ray{{0.0f, 0.0f, -50.0f}, {0.0f, 0.0f, 1.0f}};
    AddEntity<AnimatorVisual>(4, {0.0f, 0.0f, 10.0f});
    EntityAnimatorGroupTemp group;
    m_hits->CollectEntitiesAlongRay(ray, nullptr, group, nullptr, 0);
    EXPECT_EQ(Ids(group), (std::vector<uint32_t>{2, 4}));
    const size_t candidates = m_hits->GetCandidateCount();
    const size_t results = m_hits->GetDistanceCacheSize();

    // Entity 2's visual is queued for destruction within the frame; the animator still names
    // it. The next query of the frame forgets it.
    m_visuals.DestroyObject(m_visualOf[2]);
    m_hits->CollectEntitiesAlongRay(ray, nullptr, group, nullptr, 0);
    EXPECT_EQ(Ids(group), (std::vector<uint32_t>{4}));
    EXPECT_EQ(m_hits->GetCandidateCount(), candidates - 1);
    EXPECT_EQ(m_hits->GetDistanceCacheSize(), results - 1);
    EXPECT_EQ(m_hits->PickEntityAlongRay(ray, nullptr), Animator(4));
    m_hits->CollectEntitiesInViewport(m_camera, nullptr, group, nullptr);
    EXPECT_EQ(Ids(group), (std::vector<uint32_t>{1, 3, 4}));
}

TEST_F(CameraHitTestingTest, ObserverLivesWithTheService)
{
    const size_t objects = m_visuals.GetObjectCount();
    m_hits.reset();
    m_visuals.Update(0.1f);  // no observer left to call
    m_visuals.DestroyAllObjects();
    EXPECT_EQ(objects, 3u);
    EXPECT_EQ(m_visuals.GetObjectCount(), 0u);
}

TEST(CameraHitTestingTerrainTest, PickTerrainHitsTheGroundAndClearsTheFlagOnAMiss)
{
    // The manager stops after the hit testing has gone.
    struct ShutdownAtEnd
    {
        ~ShutdownAtEnd() { Viz::Manager::Shutdown(); }
    } shutdown;
    Viz::Manager& visuals = StartVisualManager();
    KeyedAnimators factory;
    CameraHitTestingImpl hits(visuals, factory.Finder());
    // 256 units a side at height 2.
    std::unique_ptr<Dirt::TerrainData> flat = Dirt::TerrainData::MakeFlat(257, 257, 256.0f, 256.0f);
    std::fill(flat->base.heights.begin(), flat->base.heights.end(), 2.0f);
    const Dirt::HeightMirror ground(*Dirt::BuildTerrain(*flat));
    const float diagonal = std::sqrt(0.5f);

    bool hit = false;
    Math::Vector3f position{7.0f, 7.0f, 7.0f};
    const Math::Camera down = LookingFrom({5.0f, 52.0f, -100.0f}, {0.0f, -diagonal, diagonal});
    hits.PickTerrain(&ground, down, {0.5f, 0.5f}, hit, position);
    EXPECT_TRUE(hit);
    EXPECT_NEAR(position.x, 5.0f, 1e-3f);
    EXPECT_NEAR(position.y, 2.0f, 1e-2f);
    EXPECT_NEAR(position.z, -50.0f, 1e-2f);

    const Math::Vector3f before{7.0f, 7.0f, 7.0f};
    const Math::Camera cameras[] = {
        LookingFrom({0.0f, 52.0f, -100.0f}, {0.0f, diagonal, diagonal}),  // the sky
        LookingFrom({0.0f, 52.0f, -200.0f}, {0.0f, 0.0f, -1.0f}),         // away from the map
        // Over the map, but the ground lies 10150 units along the ray.
        LookingFrom({5.0f, 10102.0f, -1010.0f}, Math::Normalized({0.0f, -1.0f, 0.1f})),
    };
    for (const Math::Camera& camera : cameras)
    {
        hit = true;
        position = before;
        hits.PickTerrain(&ground, camera, {0.5f, 0.5f}, hit, position);
        EXPECT_FALSE(hit);
        EXPECT_EQ(position.x, before.x);
        EXPECT_EQ(position.z, before.z);
    }
    hit = true;
    hits.PickTerrain(nullptr, down, {0.5f, 0.5f}, hit, position);  // no terrain
    EXPECT_FALSE(hit);
}
}  // namespace
