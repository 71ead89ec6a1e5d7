// The in-game UI's hit testing over a small scene of unit boxes: entities 1, 2, 3 at
// x = -10, 0, 10 on z = 0 (half size 1) before a camera at z = -50 looking along +z.
#include "game/gamemodui/newcamerahittesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "game/dirt/heightmirror.h"
#include "game/dirt/terrain.h"
#include "game/dirt/terraindata.h"
#include "game/gamemodui/uianimator.h"
#include "game/gamemodui/uientity.h"
#include "game/gamemodui/uientityfilter.h"
#include "game/gamemodui/uigroups.h"
#include "game/simvis/animatortestmodels.h"
#include "game/simvis/animatorvisual.h"
#include "game/viz/vizfactory.h"
#include "game/viz/vizmanager.h"
#include "support/vizboxobject.h"
#include "testvisual.h"

namespace
{
namespace HT = NewCameraHitTesting;

// Destroys the scene's visuals, which the tests add.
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

// A visual whose own ray test (its mesh) always misses, as a building's open frame may.
class HollowVisual final : public AnimatorVisual
{
public:
    using AnimatorVisual::AnimatorVisual;
    bool IntersectRay(const Math::Rayf& /*ray*/, float& /*distance*/,
                      bool /*precise*/) const override
    {
        return false;
    }
};

// Test kinds by entity id; records every hit it was offered and keeps them all.
class KindFilter final : public HT::CameraHitTestingFilter
{
public:
    int32_t Classify(const Visual& visual) override
    {
        const auto found = kinds.find(IdOf(visual));
        return found != kinds.end() ? found->second : HT::kPreciseRay;
    }
    bool Accept(const Visual& visual, int32_t kind, float distance) override
    {
        offered.push_back({IdOf(visual), kind, distance});
        return true;
    }
    static uint32_t IdOf(const Visual& visual)
    {
        return UIAnimator::Of(&visual)->GetEntity()->GetID();
    }

    struct Offer
    {
        uint32_t entity;
        int32_t kind;
        float distance;
    };
    std::map<uint32_t, int32_t> kinds;
    std::vector<Offer> offered;
};

// Accepts every visual it is asked about and records them; ranks by a table.
class RecordingEntityFilter final : public UIEntityFilter
{
public:
    void SetMode(int32_t /*mode*/) override {}
    void ResetMode() override {}
    void SetLineOfSightTest(bool /*enabled*/) override {}
    void SetViewPoint(const Math::Vector3f& /*position*/) override {}
    bool AcceptVisual(const Visual* visual) const override
    {
        asked.push_back(visual);
        return true;
    }
    int32_t GetSelectionRank(const Visual* visual) const override
    {
        const UIAnimator* link = UIAnimator::Of(visual);
        const auto found = link != nullptr ? ranks.find(link->GetEntity()->GetID()) : ranks.end();
        return found != ranks.end() ? found->second : 0;
    }
    void FilterBoxResult(VisualGroupTemp& group) const override
    {
        finished.push_back(group.size());
    }
    void MergeSelection(VisualGroupTemp& /*current*/,
                        const VisualGroupTemp& /*fresh*/) const override
    {
    }
    void CompleteGroup(VisualGroupTemp& /*group*/) const override {}
    void SetKeepAllRanks(bool /*keep*/) override {}

    mutable std::vector<const Visual*> asked;
    std::map<uint32_t, int32_t> ranks;
    mutable std::vector<size_t> finished;
};

Math::Matrix43f At(const Math::Vector3f& position)
{
    Math::Matrix43f transform = Math::Matrix43f::Identity();
    transform.SetRow(3, position);
    return transform;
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

class NewCameraHitTestingTest : public animtest::Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        AddModel({"DATA:art\\unit"});
        m_unit = Blueprint("art\\unit");
        Viz::Manager::Initialize();
        m_visuals = Viz::Manager::Instance();
        m_visuals->RegisterFactory(m_scene, "@@@scene");
        for (uint32_t entity = 1; entity <= 3; ++entity)
        {
            AddUnit<AnimatorVisual>(entity,
                                    {-20.0f + 10.0f * static_cast<float>(entity), 0.0f, 0.0f});
        }
        m_record = HT::Create(nullptr);
        ASSERT_NE(m_record, nullptr);
    }
    void TearDown() override
    {
        HT::Destroy(m_record);
        // The visuals' links go with them, before the entities they name.
        Viz::Manager::Shutdown();
        m_entities.clear();
        m_unit.Release();
        Fixture::TearDown();
    }

    // A shown visual of the unit box scaled to `half`, linked to a new UI entity.
    template <class Kind>
    Kind* AddUnit(uint32_t entity, const Math::Vector3f& position, float half = 1.0f)
    {
        Kind* visual = AddVisual<Kind>(position, half);
        m_entities[entity] =
            std::make_unique<UIEntity>(entity, nullptr, false, UIEntityState(), nullptr, 0u, 0);
        auto* link = new UIAnimator(visual, m_entities[entity].get());
        visual->SetUI(link);
        m_entities[entity]->SetAnimator(link);
        m_visualOf[entity] = visual;
        return visual;
    }
    template <class Kind>
    Kind* AddVisual(const Math::Vector3f& position, float half = 1.0f)
    {
        auto* visual = new Kind(-1, m_unit, At(position), 0);
        visual->SetScale(half);
        m_visuals->AddObject(visual, m_scene);
        m_visuals->SetObjectVisible(visual, true);
        return visual;
    }
    std::vector<uint32_t> Ids(const VisualGroupTemp& group) const
    {
        std::vector<uint32_t> ids;
        for (const Visual* visual : group)
        {
            ids.push_back(UIAnimator::Of(visual)->GetEntity()->GetID());
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    std::vector<uint32_t> Pick(const Math::Rayf& ray, const Math::Vector3f* ground = nullptr,
                               HT::CameraHitTestingFilter* filter = nullptr)
    {
        VisualGroupTemp group;
        HT::PickVisuals(*m_record, ray, ground, group, filter);
        return Ids(group);
    }

    SceneFactory* m_scene = new SceneFactory;  // owned by the manager
    Viz::Manager* m_visuals = nullptr;
    HT::Record* m_record = nullptr;
    std::map<uint32_t, std::unique_ptr<UIEntity>> m_entities;
    std::map<uint32_t, Visual*> m_visualOf;
    Math::Camera m_camera = LookingFrom({0.0f, 0.0f, -50.0f}, {0.0f, 0.0f, 1.0f});
    Inv::RefBase m_unit;
    const Math::Rayf m_atTwo{{0.0f, 0.0f, -50.0f}, {0.0f, 0.0f, 1.0f}};
    const Math::Rayf m_atOne{{-10.0f, 0.0f, -50.0f}, {0.0f, 0.0f, 1.0f}};
};

TEST_F(NewCameraHitTestingTest, PicksOnlyLinkedAnimatorVisualsTheRayHits)
{
    // In front of entity 2: a plain viz object, a plain visual and an animator visual without
    // a link; entity 4 stands behind it.
    auto* rock = new VizTest::BoxObject(-1, "Art:rock");
    rock->box = {{-2.0f, -2.0f, -22.0f}, {2.0f, 2.0f, -18.0f}};
    rock->hitDistance = 28.0f;
    m_visuals->AddObject(rock, m_scene);
    m_visuals->SetObjectVisible(rock, true);
    AddVisual<AnimatorVisual>({0.0f, 0.0f, -10.0f}, 2.0f);
    AddUnit<AnimatorVisual>(4, {0.0f, 0.0f, 10.0f});

    EXPECT_EQ(Pick(m_atTwo), (std::vector<uint32_t>{2, 4}));
    EXPECT_EQ(Pick(m_atOne), (std::vector<uint32_t>{1}));
    const Math::Rayf misses[] = {
        {{0.0f, 30.0f, -50.0f}, {0.0f, 0.0f, 1.0f}},  // above every box
        {{0.0f, 0.0f, -50.0f}, {0.0f, 0.0f, -1.0f}},  // away from them
        {{0.0f, 0.0f, -50.0f}, {0.0f, 0.0f, 0.0f}},   // no direction
        {{0.0f, NAN, -50.0f}, {0.0f, 0.0f, 1.0f}},    // no origin
    };
    for (const Math::Rayf& ray : misses)
    {
        EXPECT_TRUE(Pick(ray).empty());
    }
}

TEST_F(NewCameraHitTestingTest, OneQueryPerRayAndFrame)
{
    // Steps of one run: the ray picked, whether the visual manager updates first, and the
    // queries and own ray tests counted after it.
    struct Step
    {
        const Math::Rayf* ray;
        bool tickFirst;
        uint32_t rayQueries;
        uint32_t exactTests;
    };
    const Step steps[] = {
        {&m_atTwo, false, 1, 1},
        {&m_atTwo, false, 1, 1},  // the same frame and ray: all from the cache
        {&m_atOne, false, 2, 2},  // another ray gathers its own
        {&m_atTwo, false, 3, 3},
        {&m_atTwo, true, 4, 4},  // the next frame asks again
        {&m_atTwo, false, 4, 4},
    };
    for (const Step& step : steps)
    {
        if (step.tickFirst)
        {
            m_visuals->Update(0.1f);
        }
        const std::vector<uint32_t> ids = Pick(*step.ray);
        EXPECT_EQ(ids.size(), 1u);
        const HT::Counters counters = HT::GetCounters(*m_record);
        EXPECT_EQ(counters.rayQueries, step.rayQueries);
        EXPECT_EQ(counters.exactTests, step.exactTests);
    }
    EXPECT_EQ(HT::GetCounters(*m_record).generation, 1u);
}

TEST_F(NewCameraHitTestingTest, DestroyedVisualIsNotReturned)
{
    AddUnit<AnimatorVisual>(4, {0.0f, 0.0f, 10.0f});
    ASSERT_EQ(Pick(m_atTwo), (std::vector<uint32_t>{2, 4}));
    // Queued within the frame: the cached candidates lose it at once.
    m_visuals->DestroyObject(m_visualOf[2]);
    EXPECT_EQ(Pick(m_atTwo), (std::vector<uint32_t>{4}));
    m_visuals->Update(0.1f);
    EXPECT_EQ(Pick(m_atTwo), (std::vector<uint32_t>{4}));
    // A visual made within a frame joins the candidates from the next one on.
    AddUnit<AnimatorVisual>(5, {0.0f, 0.0f, 0.0f});
    EXPECT_EQ(Pick(m_atTwo), (std::vector<uint32_t>{4}));
    m_visuals->Update(0.1f);
    EXPECT_EQ(Pick(m_atTwo), (std::vector<uint32_t>{4, 5}));
}

TEST_F(NewCameraHitTestingTest, TestKindsDecideTheHitAndItsDistance)
{
    // Entity 7 is a building at z = 20 (half size 4) whose mesh the ray always misses.
    AddUnit<HollowVisual>(7, {0.0f, 0.0f, 20.0f}, 4.0f);
    const Math::Vector3f inside{3.0f, 0.0f, 23.0f};
    const Math::Vector3f outside{5.0f, 0.0f, 20.0f};
    const float toInside = Math::Length(inside - m_atTwo.origin);
    struct Case
    {
        int32_t kind;
        const Math::Vector3f* ground;
        bool hit;
        float distance;
    };
    const Case cases[] = {
        {HT::kPreciseRay, &inside, false, 0.0f},
        {HT::kGroundFootprint, &inside, true, toInside},  // the camera-to-ground distance
        {HT::kGroundFootprint, &outside, false, 0.0f},
        {HT::kGroundFootprint, nullptr, false, 0.0f},
        {HT::kBoundingBox, nullptr, true, 66.0f},  // the box's front face at z = 16
        {HT::kSkip, &inside, false, 0.0f},
    };
    for (const Case& test : cases)
    {
        KindFilter filter;
        filter.kinds[7] = test.kind;
        const std::vector<uint32_t> ids = Pick(m_atTwo, test.ground, &filter);
        const bool hit = std::find(ids.begin(), ids.end(), 7u) != ids.end();
        EXPECT_EQ(hit, test.hit) << "kind " << test.kind;
        const auto offer = std::find_if(filter.offered.begin(), filter.offered.end(),
                                        [](const KindFilter::Offer& o) { return o.entity == 7; });
        ASSERT_EQ(offer != filter.offered.end(), test.hit);
        if (test.hit)
        {
            EXPECT_EQ(offer->kind, test.kind);
            EXPECT_NEAR(offer->distance, test.distance, 1e-3f);
        }
        // Entity 2's mesh is hit by its own test, at its front face.
        EXPECT_NE(std::find(ids.begin(), ids.end(), 2u), ids.end());
    }
}

TEST_F(NewCameraHitTestingTest, SkipRemovesAHitTheRayMakes)
{
    KindFilter filter;
    filter.kinds[2] = HT::kSkip;
    EXPECT_TRUE(Pick(m_atTwo, nullptr, &filter).empty());
    EXPECT_TRUE(filter.offered.empty());
    filter.kinds[2] = HT::kBoundingBox;
    EXPECT_EQ(Pick(m_atTwo, nullptr, &filter), (std::vector<uint32_t>{2}));
    ASSERT_EQ(filter.offered.size(), 1u);
    EXPECT_EQ(filter.offered[0].kind, HT::kPreciseRay);  // the own test came first
    EXPECT_NEAR(filter.offered[0].distance, 49.0f, 1e-3f);
}

TEST_F(NewCameraHitTestingTest, RectangleSelection)
{
    struct Case
    {
        Math::Rect2f rect;
        std::vector<uint32_t> ids;
    };
    const Case cases[] = {
        {{0.5f, 0.5f, 0.5f, 0.5f}, {2}},  // no size: what lies under the point
        {{0.0f, 1.0f, 0.0f, 1.0f}, {1, 2, 3}},
        {{1.0f, 0.0f, 1.0f, 0.0f}, {1, 2, 3}},  // corners in either order
        {{0.5f, 0.5f, 0.0f, 0.1f}, {}},         // no width, above the units
    };
    for (const Case& test : cases)
    {
        VisualGroupTemp group;
        HT::SelectInRect(test.rect, m_camera, nullptr, group);
        EXPECT_EQ(Ids(group), test.ids);
    }
}

TEST_F(NewCameraHitTestingTest, EntityFilterNeverSeesOtherVisualsAndFinishesTheBox)
{
    // Inside the volume beside the units: a plain viz object, a plain visual and an animator
    // visual without a link. The first two are filtered before the entity filter is asked, so
    // the non-animator check after the volume query is never met.
    auto* rock = new VizTest::BoxObject(-1, "Art:rock");
    rock->box = {{-2.0f, -2.0f, -12.0f}, {2.0f, 2.0f, -8.0f}};
    rock->inFrustum = true;
    m_visuals->AddObject(rock, m_scene);
    m_visuals->SetObjectVisible(rock, true);
    auto* plain = new uitest::TestVisual(-1);
    plain->SetTransform(At({0.0f, 0.0f, -5.0f}));
    m_visuals->AddObject(plain, m_scene);
    m_visuals->SetObjectBounds(plain->GetId(), {{-1.0f, -1.0f, -6.0f}, {1.0f, 1.0f, -4.0f}});
    m_visuals->SetObjectVisible(plain, true);
    const Visual* unlinked = AddVisual<AnimatorVisual>({5.0f, 0.0f, 0.0f});

    RecordingEntityFilter filter;
    VisualGroupTemp group;
    HT::SelectInRect({0.0f, 1.0f, 0.0f, 1.0f}, m_camera, &filter, group);
    EXPECT_EQ(Ids(group), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(filter.finished, (std::vector<size_t>{3}));
    EXPECT_EQ(std::count(filter.asked.begin(), filter.asked.end(), plain), 0);
    EXPECT_EQ(std::count(filter.asked.begin(), filter.asked.end(), unlinked), 1);

    // The entity filter's rank decides among the hits.
    filter.ranks[3] = 2;
    HT::SelectInRect({0.0f, 1.0f, 0.0f, 1.0f}, m_camera, &filter, group);
    EXPECT_EQ(Ids(group), (std::vector<uint32_t>{3}));
}

TEST(NewCameraHitTestingTerrainTest, PickTerrainIsCachedPerFrameAndKeepsTheLastPosition)
{
    struct ShutdownAtEnd
    {
        ~ShutdownAtEnd() { Viz::Manager::Shutdown(); }
    } shutdown;
    EXPECT_EQ(HT::Create(nullptr), nullptr);  // no visual manager yet
    Viz::Manager::Initialize();
    std::unique_ptr<HT::Record, void (*)(HT::Record*)> record(HT::Create(nullptr), HT::Destroy);
    ASSERT_NE(record, nullptr);
    std::unique_ptr<Dirt::TerrainData> flat = Dirt::TerrainData::MakeFlat(257, 257, 256.0f, 256.0f);
    std::fill(flat->base.heights.begin(), flat->base.heights.end(), 2.0f);
    const Dirt::HeightMirror ground(*Dirt::BuildTerrain(*flat));
    const float diagonal = std::sqrt(0.5f);
    const Math::Camera down = LookingFrom({5.0f, 52.0f, -100.0f}, {0.0f, -diagonal, diagonal});
    const Math::Camera sky = LookingFrom({5.0f, 52.0f, -100.0f}, {0.0f, diagonal, diagonal});

    struct Step
    {
        const Math::Camera* camera;
        bool tickFirst;
        bool hit;
        uint32_t queries;
    };
    const Step steps[] = {
        {&down, false, true, 1}, {&down, false, true, 1}, {&sky, false, false, 2},
        {&down, false, true, 3}, {&down, true, true, 4},
    };
    for (const Step& step : steps)
    {
        if (step.tickFirst)
        {
            Viz::Manager::Instance()->Update(0.1f);
        }
        bool hit = !step.hit;
        Math::Vector3f position{7.0f, 7.0f, 7.0f};
        HT::PickTerrain(*step.camera, {0.5f, 0.5f}, *record, &ground, hit, position);
        EXPECT_EQ(hit, step.hit);
        // A miss answers the last point found.
        EXPECT_NEAR(position.x, 5.0f, 1e-3f);
        EXPECT_NEAR(position.z, -50.0f, 1e-2f);
        EXPECT_EQ(HT::GetCounters(*record).terrainQueries, step.queries);
    }
    bool hit = true;
    Math::Vector3f position;
    HT::PickTerrain(down, {0.5f, 0.5f}, *record, nullptr, hit, position);  // no terrain
    EXPECT_FALSE(hit);
}
}  // namespace
