#include "shared/fx/fxbeam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/velloc/velloc.h"
#include "fxtestobject.h"
#include "shared/fx/fxbatchrenderer.h"
#include "shared/fx/fxcollisionsurface.h"
#include "shared/fx/fxlua.h"
#include "shared/fx/fxmanager.h"
#include "shared/fx/fxrandom.h"
#include "shared/fx/fxregistration.h"
#include "shared/fx/fxrendercontext.h"

namespace
{
// Water at height 1 west of x = 0, ground at height 2 east of it.
class SplitSurface : public FXCollisionSurface
{
public:
    bool IsPointBelow(const Math::Vector3f&, uint32_t) const override { return false; }
    void GetSurfacePoint(const Math::Vector3f& p, FXContact& contact, uint32_t flags) const override
    {
        const bool water = p.x < 0.0f && (flags & kFlagWater) != 0;
        contact.kind = water ? FXContact::Water : FXContact::Ground;
        contact.position = {p.x, water ? 1.0f : 2.0f, p.z};
        contact.normal = {0.0f, 1.0f, 0.0f};
    }
    bool IntersectSegment(const Math::Segmentf&, FXContact&, uint32_t) const override
    {
        return false;
    }
    bool IsAboveFloor(const Math::AABBf&) const override { return true; }
};

const Math::Vector3f kUp{0.0f, 1.0f, 0.0f};
const Math::Vector3f kOrigin{0.0f, 0.0f, 0.0f};
const Math::Vector3f kSideCamera{10.0f, 0.0f, 0.0f};

class FXBeamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterFXClasses();
        FXTypeMemory::Publish(&m_types);
    }
    void TearDown() override
    {
        FXManager::SetCollisionSurface(nullptr);
        m_held.clear();
        FXTypeMemory::Publish(nullptr);
        UnregisterFXClasses();
    }

    template <class Change>
    FXBeamType* Type(Change change)
    {
        auto* type = FXType::Create<FXBeamType>(m_types, Dictionary::Instance().GetKey("beam"));
        m_held.emplace_back(type);
        change(*type);
        type->PostLoad();
        return type;
    }
    FXBeamObj* Make(FXBeamType* type)
    {
        auto* object = static_cast<FXBeamObj*>(type->CreateObject(nullptr, kFXLodHigh));
        EXPECT_NE(object, nullptr);
        object->Reset();
        return object;
    }
    // The U values of a beam of the type drawn from the side camera.
    std::vector<float> Us(FXBeamType* type, float length = 1.0f)
    {
        FXBeamObj* beam = Make(type);
        FXBeamGeometry geometry;
        EXPECT_TRUE(beam->BuildGeometry(kUp, kOrigin, length, false, kSideCamera, geometry));
        std::vector<float> us;
        for (const FXBeamPoint& p : geometry.points) us.push_back(p.u);
        delete beam;
        return us;
    }

    FXPublishedPool m_objects{50};
    FXTypeMemory m_types;
    std::vector<FXPtr<FXType>> m_held;
};

void ExpectNear(const std::vector<float>& got, const std::vector<float>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-5f) << i;
}

// The segment count is floored and kept in 1..15; far beams lose segments with distance.
TEST_F(FXBeamTest, SegmentsAreClampedAndCutWithDistance)
{
    struct Case
    {
        float segments;
        float distance;
        int32_t drawn;
    };
    for (const Case c : {Case{2.9f, 10.0f, 2}, Case{0.2f, 10.0f, 1}, Case{40.0f, 10.0f, 15},
                         Case{10.0f, 1500.0f, 5}, Case{10.0f, 2100.0f, 1}})
    {
        FXBeamType* type =
            Type([&](FXBeamType& t) { t.m_segments.SetDefault(c.segments, c.segments); });
        FXBeamObj* beam = Make(type);
        FXBeamGeometry geometry;
        ASSERT_TRUE(
            beam->BuildGeometry(kUp, kOrigin, 1.0f, false, {c.distance, 0.0f, 0.0f}, geometry));
        EXPECT_EQ(geometry.segments, c.drawn) << c.segments << " at " << c.distance;
        // n segments write n - 1 midpoints between the two ends.
        EXPECT_EQ(geometry.points.size(), static_cast<size_t>(c.drawn + 1));
        delete beam;
    }
}

// Midpoints lie by their place along the beam: U runs 0 to 1 with the parametric positions.
TEST_F(FXBeamTest, MidpointsComeInOrderAlongTheBeam)
{
    struct Case
    {
        float segments;
        std::vector<float> us;
    };
    const Case cases[] = {
        {1.0f, {0.0f, 1.0f}},
        {3.0f, {0.0f, 0.5f, 0.75f, 1.0f}},
        {4.0f, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}},
    };
    for (const Case& c : cases)
    {
        FXBeamType* type =
            Type([&](FXBeamType& t) { t.m_segments.SetDefault(c.segments, c.segments); });
        ExpectNear(Us(type), c.us);
    }
}

// One segment from U 0.3 to 2.6 breaks at 1 and 2; an end exactly at U 1 gives no break.
TEST_F(FXBeamTest, TileBreaksAtWholeU)
{
    FXBeamType* type = Type(
        [](FXBeamType& t)
        {
            t.m_uOffset.SetDefault(-0.3f, -0.3f);
            t.m_uRepeat.SetDefault(2.3f, 2.3f);
        });
    ExpectNear(Us(type), {0.3f, 0.99f, 1.01f, 1.99f, 2.01f, 2.6f});
    FXBeamObj* beam = Make(type);
    FXBeamGeometry geometry;
    ASSERT_TRUE(beam->BuildGeometry(kUp, kOrigin, 1.0f, false, kSideCamera, geometry));
    EXPECT_EQ(geometry.vertexCount, 3 * (1 + 6) + 3);
    EXPECT_EQ(geometry.indexCount, 12 * (1 + 6));
    // The break points lie at their share of the beam.
    EXPECT_NEAR(geometry.points[1].position.y, 0.7f / 2.3f, 1e-5f);
    delete beam;

    FXBeamType* exact = Type(
        [](FXBeamType& t)
        {
            t.m_uOffset.SetDefault(-0.3f, -0.3f);
            t.m_uRepeat.SetDefault(0.7f, 0.7f);
        });
    ExpectNear(Us(exact), {0.3f, 1.0f});
}

// The arc bows the middle by its whole value; the ends stay on the axis.
TEST_F(FXBeamTest, ArcBowsTheMiddle)
{
    FXBeamType* type = Type(
        [](FXBeamType& t)
        {
            t.m_segments.SetDefault(2.0f, 2.0f);
            t.m_arc.SetDefault({0.0f, 0.0f, 3.0f}, {0.0f, 0.0f, 3.0f});
        });
    FXBeamObj* beam = Make(type);
    FXBeamGeometry geometry;
    ASSERT_TRUE(beam->BuildGeometry(kUp, kOrigin, 4.0f, false, kSideCamera, geometry));
    ASSERT_EQ(geometry.points.size(), 3u);
    EXPECT_EQ(geometry.points[0].position, kOrigin);
    EXPECT_EQ(geometry.points[1].position, (Math::Vector3f{0.0f, 2.0f, 3.0f}));
    EXPECT_EQ(geometry.points[2].position, (Math::Vector3f{0.0f, 4.0f, 0.0f}));
    // Seen from +X, the ribbon's side runs along Z with half the width.
    EXPECT_NEAR(std::fabs(geometry.side.z), 0.5f, 1e-3f);
    delete beam;
}

// No scale or no length draws nothing; a beam starting at the camera has no width.
TEST_F(FXBeamTest, DegenerateBeams)
{
    FXBeamType* type = Type([](FXBeamType&) {});
    FXBeamObj* beam = Make(type);
    FXBeamGeometry geometry;
    EXPECT_FALSE(beam->BuildGeometry(kUp, kOrigin, 0.0f, false, kSideCamera, geometry));
    ASSERT_TRUE(beam->BuildGeometry(kUp, kOrigin, 1.0f, false, kOrigin, geometry));
    EXPECT_EQ(geometry.side, kOrigin);
    beam->SetScale(0.0f);
    EXPECT_FALSE(beam->BuildGeometry(kUp, kOrigin, 1.0f, false, kSideCamera, geometry));
    delete beam;
}

// "Water" following gives points over dry ground alpha 0; "Terrain" keeps the alpha.
TEST_F(FXBeamTest, FollowingTheSurfaceSetsHeightAndAlpha)
{
    SplitSurface surface;
    FXManager::SetCollisionSurface(&surface);
    struct Case
    {
        char follow;
        float x;
        float y;
        uint32_t alpha;
    };
    for (const Case c : {Case{FXBeamType::kFollowWater, 5.0f, 2.0f, 0u},
                         Case{FXBeamType::kFollowWater, -5.0f, 1.0f, 255u},
                         Case{FXBeamType::kFollowLand, -5.0f, 1.0f, 0u},
                         Case{FXBeamType::kFollowTerrain, 5.0f, 2.0f, 255u},
                         Case{FXBeamType::kFollowNone, 5.0f, 7.0f, 255u}})
    {
        FXBeamType* type = Type([&](FXBeamType& t) { t.m_followTerrain = c.follow; });
        FXBeamObj* beam = Make(type);
        FXBeamGeometry geometry;
        const Math::Vector3f x{1.0f, 0.0f, 0.0f};
        ASSERT_TRUE(
            beam->BuildGeometry(x, {c.x, 7.0f, 0.0f}, 1.0f, false, {0.0f, 50.0f, 0.0f}, geometry));
        for (const FXBeamPoint& p : geometry.points)
        {
            EXPECT_FLOAT_EQ(p.position.y, c.y) << int{c.follow};
            EXPECT_EQ(p.alpha, c.alpha) << int{c.follow};
        }
        delete beam;
    }
}

// The pass table; a "Lighting" past the labels draws as "None".
TEST_F(FXBeamTest, PassesFollowAddressingAndLighting)
{
    struct Case
    {
        char address;
        char lighting;
        std::vector<int32_t> passes;
    };
    const Case cases[] = {
        {FXBeamType::kAddressWrap, FXBeamType::kLightingDefault, {1, 2, 0}},
        {FXBeamType::kAddressClamp, FXBeamType::kLightingNone, {1}},
        {FXBeamType::kAddressClamp, FXBeamType::kLightingRound, {1, 0}},
        {FXBeamType::kAddressClamp, 9, {1}},
    };
    for (const Case& c : cases)
    {
        FXBeamType* type = Type(
            [&](FXBeamType& t)
            {
                t.m_uAddressMode = c.address;
                t.m_lighting = c.lighting;
            });
        ASSERT_TRUE(type->SetupRender());
        const std::vector<int32_t> got(type->GetVariants(),
                                       type->GetVariants() + type->GetVariantCount());
        EXPECT_EQ(got, c.passes) << int{c.lighting};
    }
    FXBeamType* damaged = Type([](FXBeamType& t) { t.m_lighting = 9; });
    EXPECT_EQ(damaged->GetLightingMode(), FXBeamType::kLightingNone);
}

// The life: random length factors stay within the spread; the empty colour curve fades from
// opaque white to transparent black; the beam finishes at its lifetime.
TEST_F(FXBeamTest, LifeLengthSpreadAndDefaultColour)
{
    FXBeamType* type = Type(
        [](FXBeamType& t)
        {
            t.m_duration = 2.0f;
            t.m_lengthEpsilon = 0.5f;
            t.m_length.SetDefault(4.0f, 4.0f);
        });
    for (int i = 0; i < 50; ++i)
    {
        FXBeamObj* beam = Make(type);
        EXPECT_GE(beam->GetLength(), 2.0f - 1e-5f);
        EXPECT_LE(beam->GetLength(), 6.0f + 1e-5f);
        delete beam;
    }
    FXBeamObj* beam = Make(type);
    EXPECT_EQ(beam->GetColour(), 0xFFFFFFFFu);
    beam->Update(1.0f, false);
    EXPECT_NEAR(static_cast<double>(beam->GetColour() >> 24), 127.5, 1.0);
    beam->Update(1.0f, false);
    EXPECT_TRUE(beam->m_finished);
    delete beam;
}

TEST_F(FXBeamTest, LoadsFromLua)
{
    const char* text = R"(effect = {
        class = "FXBeamType",
        { name = "Duration", type = "VARTYPE_FLOAT", value = 3 },
        { name = "Length", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 20, 1, 40 } },
        { name = "LineDistance", type = "VARTYPE_FLOAT", value = 50 },
        { name = "Lighting", type = "VARTYPE_INT", value = 3 },
        { name = "UAddressMode", type = "VARTYPE_INT", value = 1 },
    })";
    Velloc state("beam test");
    ASSERT_TRUE(EnterFXLuaTable(state, text, "effect"));
    FXBeamType* type = Type([](FXBeamType&) {});
    type->m_length = TimeVaryingFloat();
    type->LoadFromLua(state.GetState());
    EXPECT_FLOAT_EQ(type->m_duration, 3.0f);
    EXPECT_FLOAT_EQ(type->m_length.Evaluate(0.5f), 30.0f);
    EXPECT_FLOAT_EQ(type->m_lineDistance, 50.0f);
    EXPECT_EQ(type->m_lighting, FXBeamType::kLightingRound);
    EXPECT_EQ(type->m_uAddressMode, FXBeamType::kAddressWrap);
}
}  // namespace

namespace
{
// Drawn into the batch: a one-segment ribbon is two rows of three vertices joined by four
// triangles; with "LineDistance" 0 it is a line of two vertices.
TEST_F(FXBeamTest, RendersARibbonOrALineIntoTheBatch)
{
    FXBatchRenderer renderer;
    ASSERT_TRUE(renderer.IsEnabled());
    FXBatchRenderer::SetInstance(&renderer);
    struct Case
    {
        float lineDistance;
        int32_t vertices;
    };
    for (const Case c : {Case{-1.0f, 6}, Case{0.0f, 2}})
    {
        FXBeamType* type = Type([&](FXBeamType& t) { t.m_lineDistance = c.lineDistance; });
        type->Prepare();
        FXBeamObj* beam = Make(type);
        Math::Matrix43f transform;
        transform.SetRow(3, {5.0f, 0.0f, 0.0f});
        beam->SetTransform(transform);
        renderer.BeginFrame();
        FXRenderContext context;
        beam->Render(context);
        EXPECT_EQ(renderer.GetVertexCount(), c.vertices) << c.lineDistance;
        if (c.lineDistance < 0.0f)
        {
            EXPECT_EQ(renderer.GetIndexCount(), 12);
        }
        EXPECT_EQ(renderer.GetDisplayed(), 1);
        renderer.End();
        delete beam;
    }
    FXBatchRenderer::SetInstance(nullptr);
}
}  // namespace

namespace
{
// Noise draws three numbers (x, y, z) per midpoint from the effects' generator, and none
// without noise.
TEST_F(FXBeamTest, NoiseDrawsThreeNumbersPerMidpoint)
{
    struct Case
    {
        float noise;
        uint32_t draws;
    };
    for (const Case c : {Case{0.0f, 0u}, Case{0.1f, 9u}})
    {
        FXBeamType* type = Type(
            [&](FXBeamType& t)
            {
                t.m_segments.SetDefault(4.0f, 4.0f);
                t.m_noise.SetDefault(c.noise, c.noise);
            });
        FXBeamObj* beam = Make(type);
        FXBeamGeometry geometry;
        const uint32_t before = FXRandom().GetIndex();
        ASSERT_TRUE(beam->BuildGeometry(kUp, kOrigin, 2.0f, false, kSideCamera, geometry));
        EXPECT_EQ(FXRandom().GetIndex() - before, c.draws) << c.noise;
        // The midpoints stay within the noise of their place: half the amplitude per level.
        for (const FXBeamPoint& p : geometry.points)
            EXPECT_LE(std::fabs(p.position.x), c.noise * 2.0f + 1e-5f);
        delete beam;
    }
}
}  // namespace
