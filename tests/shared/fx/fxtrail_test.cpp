#include "shared/fx/fxtrail.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/filesystem/ramstream.h"
#include "engine/prismel/vertexbuffer.h"
#include "fxtestobject.h"
#include "shared/fx/bytestream.h"
#include "shared/fx/fxbatchrenderer.h"
#include "shared/fx/fxcollisionsurface.h"
#include "shared/fx/fxmanager.h"
#include "shared/fx/fxrandom.h"
#include "shared/fx/fxregistration.h"
#include "shared/fx/fxrendercontext.h"

namespace
{
// A flat surface at y = 2 that answers one kind everywhere.
class KindSurface : public FXCollisionSurface
{
public:
    explicit KindSurface(FXContact::Kind kind) : m_kind(kind) {}
    bool IsPointBelow(const Math::Vector3f& point, uint32_t) const override
    {
        return point.y < 2.0f;
    }
    void GetSurfacePoint(const Math::Vector3f& point, FXContact& contact, uint32_t) const override
    {
        contact.position = {point.x, 2.0f, point.z};
        contact.normal = {0.0f, 1.0f, 0.0f};
        contact.kind = m_kind;
    }
    bool IntersectSegment(const Math::Segmentf&, FXContact&, uint32_t) const override
    {
        return false;
    }
    bool IsAboveFloor(const Math::AABBf&) const override { return true; }

private:
    FXContact::Kind m_kind;
};

class FXTrailTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterFXClasses();
        FXTypeMemory::Publish(&m_types);
        FXBatchRenderer::SetInstance(&m_renderer);
    }
    void TearDown() override
    {
        FXBatchRenderer::SetInstance(nullptr);
        FXManager::SetCollisionSurface(nullptr);
        m_held.clear();
        FXTypeMemory::Publish(nullptr);
        UnregisterFXClasses();
    }

    // A loaded, prepared trail type with the given changes made first.
    template <class Change>
    FXTrailType* Type(Change change)
    {
        auto* type = FXType::Create<FXTrailType>(m_types, Dictionary::Instance().GetKey("t"));
        m_held.emplace_back(type);
        change(*type);
        type->PostLoad();
        type->Prepare();
        return type;
    }
    FXTrailType* Type()
    {
        return Type([](FXTrailType&) {});
    }
    FXTrailObj* Make(FXTrailType* type, const Math::Vector3f& at = {0.0f, 0.0f, 10.0f})
    {
        auto* object = static_cast<FXTrailObj*>(type->CreateObject(nullptr, kFXLodMedium));
        EXPECT_NE(object, nullptr);
        MoveTo(*object, at);
        object->Reset();
        return object;
    }
    static void MoveTo(FXObject& object, const Math::Vector3f& position)
    {
        Math::Matrix43f transform;
        transform.SetRow(3, position);
        object.SetTransform(transform);
    }
    // The shader the trail's geometry is written with (the batch takes geometry only with one).
    static FXShader* Shader(const FXTrailObj& object)
    {
        return static_cast<const FXTrailType*>(object.m_type.Get())->GetShader();
    }
    // Renders once and hands back the vertices the trail wrote.
    std::vector<FXVertex> Draw(FXTrailObj& object)
    {
        m_renderer.BeginFrame();
        FXRenderContext context;
        object.Render(context);
        const int32_t count = m_renderer.GetVertexCount();
        m_renderer.Flush();
        if (count == 0)
            return {};
        const auto* vertices =
            reinterpret_cast<const FXVertex*>(m_renderer.GetDrawVertexSet()->GetBytes().data());
        return {vertices, vertices + count};
    }
    // Two recorded points: the newest at time 1 and U distance 0.5 (x = 0), the oldest at
    // time 0 and U distance 3.5 (x = -3), both at depth z.
    static void TwoPoints(FXTrailObj& object, float z)
    {
        auto& segments = object.EditSegments();
        segments.clear();
        TrailSegment oldest;
        oldest.position = {-3.0f, 0.0f, z};
        oldest.uDistance = 3.5f;
        oldest.secondAxis = {0.0f, 1.0f, 0.0f};
        oldest.firstAxis = {1.0f, 0.0f, 0.0f};
        TrailSegment newest = oldest;
        newest.position = {0.0f, 0.0f, z};
        newest.time = 1.0f;
        newest.uDistance = 0.5f;
        segments.push_back(oldest);
        segments.push_back(newest);
    }

    FXPublishedPool m_objects{8};
    FXTypeMemory m_types;
    FXBatchRenderer m_renderer;
    std::vector<FXPtr<FXType>> m_held;
};

// A trail that never moves keeps its one point and draws nothing; within 0.01 m of the last
// recorded point the newest point is not moved either.
TEST_F(FXTrailTest, StillTrailDrawsNothing)
{
    FXTrailObj* object = Make(Type());
    ASSERT_EQ(object->GetSegments().size(), 1u);
    EXPECT_TRUE(Draw(*object).empty());
    MoveTo(*object, {0.005f, 0.0f, 10.0f});
    EXPECT_TRUE(Draw(*object).empty());
    ASSERT_EQ(object->GetSegments().size(), 1u);
    EXPECT_EQ(object->GetSegments().back().position.x, 0.0f);
    delete object;
}

// With Detail 0.1 a new point is recorded once the instance is more than 0.316 m from the
// last recorded point; closer, the newest point moves.
TEST_F(FXTrailTest, DetailDistanceRecordsANewPoint)
{
    struct Case
    {
        float away;
        size_t segments;
    };
    for (const Case c : {Case{0.31f, 2u}, Case{0.32f, 3u}})
    {
        FXTrailObj* object = Make(Type());
        MoveTo(*object, {1.0f, 0.0f, 10.0f});
        Draw(*object);
        ASSERT_EQ(object->GetSegments().size(), 2u);
        // Across the path, so the new point cannot continue the last direction.
        MoveTo(*object, {1.0f, c.away, 10.0f});
        Draw(*object);
        EXPECT_EQ(object->GetSegments().size(), c.segments) << c.away;
        EXPECT_FLOAT_EQ(object->GetSegments().back().position.y, c.away);
        delete object;
    }
}

// Points over the wrong surface kind are transparent; "Terrain" keeps every point visible;
// each lies 0.05 m above the surface.
TEST_F(FXTrailTest, VisibilityFollowsTheSurfaceKind)
{
    struct Case
    {
        char follow;
        FXContact::Kind kind;
        float visibility;
    };
    for (const Case c : {Case{FXTrailType::kFollowWater, FXContact::Ground, 0.0f},
                         Case{FXTrailType::kFollowWater, FXContact::Water, 1.0f},
                         Case{FXTrailType::kFollowLand, FXContact::Water, 0.0f},
                         Case{FXTrailType::kFollowLand, FXContact::Ground, 1.0f},
                         Case{FXTrailType::kFollowTerrain, FXContact::Water, 1.0f}})
    {
        KindSurface surface(c.kind);
        FXManager::SetCollisionSurface(&surface);
        FXTrailObj* object = Make(Type([&](FXTrailType& t) { t.m_followTerrain = c.follow; }));
        ASSERT_EQ(object->GetSegments().size(), 1u);
        const TrailSegment& first = object->GetSegments().front();
        EXPECT_EQ(first.visibility, c.visibility) << int(c.follow) << " " << int(c.kind);
        EXPECT_FLOAT_EQ(first.position.y, 2.05f);
        delete object;
        FXManager::SetCollisionSurface(nullptr);
    }
}

// Fewer than two points, or two newest points in one place, draw nothing; two apart draw a
// ribbon of two rows.
TEST_F(FXTrailTest, RibbonNeedsTwoPointsApart)
{
    FXTrailObj* object = Make(Type());
    TwoPoints(*object, 10.0f);
    object->EditSegments().back().position = object->EditSegments().front().position;
    m_renderer.BeginFrame();
    m_renderer.SetShader(Shader(*object));
    object->BuildRibbon(m_renderer);
    EXPECT_EQ(m_renderer.GetVertexCount(), 0);
    object->EditSegments().pop_back();
    object->BuildRibbon(m_renderer);
    EXPECT_EQ(m_renderer.GetVertexCount(), 0);
    delete object;
}

// The head row's alpha: FadeOutTime 1 never fades, FadeOutTime 0 fades over the whole life.
TEST_F(FXTrailTest, FadeOutTime)
{
    struct Case
    {
        float fadeOutTime;
        uint32_t alpha;
    };
    for (const Case c : {Case{1.0f, 255u}, Case{0.0f, 128u}, Case{0.8f, 255u}})
    {
        FXTrailObj* object = Make(Type([&](FXTrailType& t) { t.m_fadeOutTime = c.fadeOutTime; }));
        object->Update(5.0f, false);
        TwoPoints(*object, 10.0f);
        MoveTo(*object, {0.0f, 0.0f, 10.0f});
        const std::vector<FXVertex> vertices = Draw(*object);
        ASSERT_GE(vertices.size(), 6u);
        EXPECT_EQ(vertices[0].colour >> 24, c.alpha) << c.fadeOutTime;
        delete object;
    }
}

// A U step from 0.5 to 3.5 between two rows inserts three seams of two rows each; the row
// itself is drawn at 3.62.
TEST_F(FXTrailTest, SeamRowsBetweenTwoPoints)
{
    FXTrailObj* object = Make(Type([](FXTrailType& t) { t.m_meterPerU = 1.0f; }));
    TwoPoints(*object, 10.0f);
    m_renderer.BeginFrame();
    m_renderer.SetShader(Shader(*object));
    object->BuildRibbon(m_renderer);
    const int32_t count = m_renderer.GetVertexCount();
    m_renderer.Flush();
    const std::vector<float> expected{0.5f, 0.98f, 1.02f, 1.98f, 2.02f, 2.98f, 3.02f, 3.62f};
    ASSERT_EQ(count, 3 * static_cast<int32_t>(expected.size()));
    const auto* vertices =
        reinterpret_cast<const FXVertex*>(m_renderer.GetDrawVertexSet()->GetBytes().data());
    for (size_t row = 0; row < expected.size(); ++row)
    {
        for (size_t j = 0; j < 3; ++j)
            EXPECT_NEAR(vertices[3 * row + j].u, expected[row], 1e-4f) << row;
    }
    EXPECT_FLOAT_EQ(object->KeepUOffSeam(2.01f), 2.02f);
    delete object;
}

// With LineDistance 50 (the eye at the origin) a trail 60 m away is a line of one vertex per
// point, one 40 m away a ribbon of three.
TEST_F(FXTrailTest, LineDistance)
{
    struct Case
    {
        float depth;
        int32_t vertices;
    };
    for (const Case c : {Case{40.0f, 6}, Case{60.0f, 2}})
    {
        FXTrailObj* object = Make(Type([](FXTrailType& t) { t.m_lineDistance = 50.0f; }));
        TwoPoints(*object, c.depth);
        m_renderer.BeginFrame();
        m_renderer.SetShader(Shader(*object));
        object->BuildRibbon(m_renderer);
        EXPECT_EQ(m_renderer.GetVertexCount(), c.vertices) << c.depth;
        m_renderer.Flush();
        delete object;
    }
}

// The line's view direction with the eye on the newest point stays a finite unit vector.
TEST_F(FXTrailTest, LineWithTheEyeOnTheNewestPoint)
{
    FXTrailObj* object = Make(Type([](FXTrailType& t) { t.m_lineDistance = 0.0f; }));
    TwoPoints(*object, 0.0f);
    m_renderer.BeginFrame();
    m_renderer.SetShader(Shader(*object));
    object->BuildLine(m_renderer);
    const int32_t count = m_renderer.GetVertexCount();
    m_renderer.Flush();
    ASSERT_EQ(count, 2);
    const auto* vertices =
        reinterpret_cast<const FXVertex*>(m_renderer.GetDrawVertexSet()->GetBytes().data());
    for (int32_t i = 0; i < count; ++i)
    {
        EXPECT_TRUE(std::isfinite(vertices[i].normal.z));
        EXPECT_NEAR(Math::Length(vertices[i].normal), 1.0f, 1e-5f);
    }
    delete object;
}

// Age equal to Duration is not yet finished; past it the trail finishes. A looping trail of
// duration 0 finishes at its next update instead of wrapping for ever; a looping trail of a
// positive duration wraps its age and its points' times together.
TEST_F(FXTrailTest, LifeAndLooping)
{
    FXTrailObj* once = Make(Type([](FXTrailType& t) { t.m_duration = 2.0f; }));
    once->Update(1.0f, false);
    once->Update(1.0f, false);
    EXPECT_FALSE(once->m_finished);
    once->Update(0.01f, false);
    EXPECT_TRUE(once->m_finished);
    delete once;

    FXTrailObj* empty = Make(Type(
        [](FXTrailType& t)
        {
            t.m_duration = 0.0f;
            t.m_loop = true;
        }));
    empty->Update(0.1f, false);
    EXPECT_TRUE(empty->m_finished);
    delete empty;

    FXTrailObj* looping = Make(Type(
        [](FXTrailType& t)
        {
            t.m_duration = 2.0f;
            t.m_lengthSeconds = 5.0f;
            t.m_loop = true;
        }));
    looping->Update(1.5f, false);
    TwoPoints(*looping, 10.0f);
    looping->Update(0.6f, false);
    EXPECT_FALSE(looping->m_finished);
    EXPECT_NEAR(looping->GetAge(), 0.1f, 1e-5f);
    EXPECT_LT(looping->GetSegments().back().time, 0.0f);
    delete looping;
}

// GetDuration adds the spawned type's; the binary form keeps the fields.
TEST_F(FXTrailTest, DurationAndBinaryForm)
{
    FXTrailType* spawned = Type([](FXTrailType& t) { t.m_duration = 2.0f; });
    FXTrailType* type = Type(
        [&](FXTrailType& t)
        {
            t.m_spawned = spawned;
            t.m_lineDistance = 50.0f;
            t.m_followTerrain = FXTrailType::kFollowLand;
            t.m_billboard = FXTrailType::kBestBillboard;
            t.m_fadeOutTime = 0.5f;
        });
    EXPECT_FLOAT_EQ(type->GetDuration(), 12.0f);
    type->m_spawned = nullptr;
    fs::RamStream out;
    ASSERT_TRUE(out.Open(1024));
    std::string error;
    ASSERT_TRUE(fx::WriteBinaryEffect(out, type, &error)) << error;
    fs::RamStream in;
    ASSERT_TRUE(in.Attach(out.GetBuffer(), out.GetBufferLength()));
    FXPtr<FXBase> read = fx::ReadBinaryEffect(in, "t");
    auto* copy = dynamic_cast<FXTrailType*>(read.Get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_lineDistance, 50.0f);
    EXPECT_EQ(copy->m_followTerrain, FXTrailType::kFollowLand);
    EXPECT_EQ(copy->m_billboard, FXTrailType::kBestBillboard);
    EXPECT_EQ(copy->m_fadeOutTime, 0.5f);
    EXPECT_EQ(copy->m_colour.GetCount(), 2u);
}
}  // namespace

namespace
{
// With the newest point's second axis along the view the side comes from the trail's own
// generator: a unit side across the view, and the effects' generator is not drawn from.
TEST_F(FXTrailTest, DegenerateSideLeavesTheEffectsGeneratorAlone)
{
    FXTrailObj* object =
        Make(Type([](FXTrailType& t) { t.m_billboard = FXTrailType::kBillboard; }));
    TwoPoints(*object, 10.0f);
    for (TrailSegment& segment : object->EditSegments()) segment.secondAxis = {0.0f, 0.0f, 1.0f};
    const uint32_t index = FXRandom().GetIndex();
    m_renderer.BeginFrame();
    m_renderer.SetShader(Shader(*object));
    object->BuildRibbon(m_renderer);
    const int32_t count = m_renderer.GetVertexCount();
    m_renderer.Flush();
    EXPECT_EQ(FXRandom().GetIndex(), index);
    ASSERT_EQ(count, 6);
    const auto* vertices =
        reinterpret_cast<const FXVertex*>(m_renderer.GetDrawVertexSet()->GetBytes().data());
    const Math::Vector3f side = vertices[0].normal;
    EXPECT_NEAR(Math::Length(side), 1.0f, 1e-3f);
    EXPECT_NEAR(side.z, 0.0f, 1e-3f);
    delete object;
}
}  // namespace

namespace
{
// The editor's list: one property per key in its order ("Texture" has none), rebuilt not
// doubled; an editing range does not limit a set value.
TEST_F(FXTrailTest, PropertiesInOrder)
{
    FXTrailType* type = Type();
    type->BuildProperties();
    type->BuildProperties();
    const char* names[] = {"Duration",      "Length",       "LengthEpsilon", "WidthEpsilon",
                           "Colour",        "MasterColour", "FadeOutTime",   "Billboard",
                           "Detail",        "MeterPerU",    "FrameWidth",    "UAddressMode",
                           "RandomTile",    "LineDistance", "Lighting",      "InheritScale",
                           "AnimationRate", "LOD",          "Loop",          "FollowTerrain",
                           "SpawnFx",       "Shader",       "Blending",      "Width"};
    ASSERT_EQ(type->GetPropertyCount(), std::size(names));
    for (size_t i = 0; i < std::size(names); ++i)
        EXPECT_STREQ(type->GetProperty(i)->GetMetaProperty()->GetName(), names[i]) << i;
    FXVarValue value;
    value.SetFloat(150.0f);
    ASSERT_TRUE(type->GetProperty(0)->SetValue(value));
    EXPECT_EQ(type->m_duration, 150.0f);
}
}  // namespace
