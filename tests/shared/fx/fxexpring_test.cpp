#include "shared/fx/fxexpring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "fxtestobject.h"
#include "shared/fx/fxbatchrenderer.h"
#include "shared/fx/fxregistration.h"
#include "shared/fx/fxrendercontext.h"

namespace
{
constexpr float kQuarterTurn = 1.5707964f;

class FXExperimentalRingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterFXClasses();
        FXTypeMemory::Publish(&m_types);
    }
    void TearDown() override
    {
        m_held.clear();
        FXTypeMemory::Publish(nullptr);
        UnregisterFXClasses();
    }

    template <class Change>
    FXExperimentalRingType* Type(Change change)
    {
        auto* type =
            FXType::Create<FXExperimentalRingType>(m_types, Dictionary::Instance().GetKey("x"));
        m_held.emplace_back(type);
        change(*type);
        type->PostLoad();
        type->Prepare();
        return type;
    }
    FXExperimentalRingObj* Make(FXExperimentalRingType* type)
    {
        auto* object = static_cast<FXExperimentalRingObj*>(type->CreateObject(nullptr, 4));
        EXPECT_NE(object, nullptr);
        object->Reset();
        return object;
    }

    FXPublishedPool m_objects{8};
    FXTypeMemory m_types;
    std::vector<FXPtr<FXType>> m_held;
};

// DurationEpsilon 0.5 of Duration 4 gives lives of 2 to 6 s; RadiusEpsilon 0.25 only enlarges,
// up to 1.25.
TEST_F(FXExperimentalRingTest, RandomLifeAndRadius)
{
    FXExperimentalRingType* type = Type(
        [](FXExperimentalRingType& t)
        {
            t.m_duration = 4.0f;
            t.m_durationEpsilon = 0.5f;
            t.m_radiusEpsilon = 0.25f;
        });
    EXPECT_FLOAT_EQ(type->GetDuration(), 6.0f);
    float shortest = 100.0f;
    float longest = 0.0f;
    for (int i = 0; i < 200; ++i)
    {
        FXExperimentalRingObj* object = Make(type);
        shortest = std::min(shortest, object->GetLife());
        longest = std::max(longest, object->GetLife());
        EXPECT_GE(object->GetRadiusFactor(), 1.0f);
        EXPECT_LE(object->GetRadiusFactor(), 1.25f);
        delete object;
    }
    EXPECT_GE(shortest, 2.0f);
    EXPECT_LE(longest, 6.0f);
    EXPECT_LT(shortest, 2.5f);
    EXPECT_GT(longest, 5.5f);
}

// Rotation (0, 0, pi/2) turns a square in the effect's frame a quarter turn about Z; a
// billboard square turns in the screen by rotation.z only; DepthOffset moves only billboards.
TEST_F(FXExperimentalRingTest, RotationAndBillboard)
{
    struct Case
    {
        bool billboard;
        Math::Vector3f rotation;
        float depthOffset;
        Math::Vector3f firstCorner;
    };
    // Over no device the camera sits at the origin with the identity view: right (1, 0, 0),
    // up (0, 1, 0), the square's second row along -forward.
    const Case cases[] = {
        {false, {0.0f, 0.0f, 0.0f}, 0.0f, {-1.0f, 0.0f, -1.0f}},
        {false, {0.0f, 0.0f, kQuarterTurn}, 0.0f, {0.0f, -1.0f, -1.0f}},
        {false, {0.0f, 0.0f, 0.0f}, 3.0f, {-1.0f, 0.0f, -1.0f}},
        {true, {0.0f, 0.0f, 0.0f}, 0.0f, {-1.0f, -1.0f, 0.0f}},
        {true, {kQuarterTurn, kQuarterTurn, 0.0f}, 0.0f, {-1.0f, -1.0f, 0.0f}},
    };
    FXBatchRenderer renderer;
    for (const Case& c : cases)
    {
        FXExperimentalRingType* type = Type(
            [&](FXExperimentalRingType& t)
            {
                t.m_billboard = c.billboard;
                t.m_depthOffset = c.depthOffset;
                t.m_rotation.SetDefault(c.rotation, c.rotation);
            });
        FXExperimentalRingObj* object = Make(type);
        object->Update(0.1f, false);
        Math::Vector3f corners[4];
        object->BuildSquare(renderer, corners);
        for (int axis = 0; axis < 3; ++axis)
        {
            const float want = axis == 0   ? c.firstCorner.x
                               : axis == 1 ? c.firstCorner.y
                                           : c.firstCorner.z;
            const float got = axis == 0 ? corners[0].x : axis == 1 ? corners[0].y : corners[0].z;
            EXPECT_NEAR(got, want, 1e-5f) << c.billboard << " axis " << axis;
        }
        delete object;
    }
}

// A looping ring with its stopping flag set finishes at the next evaluated update; a
// non-looping one when its age reaches its life; a skipped update only ages.
TEST_F(FXExperimentalRingTest, Life)
{
    FXExperimentalRingObj* looping = Make(Type(
        [](FXExperimentalRingType& t)
        {
            t.m_duration = 1.0f;
            t.m_loop = true;
        }));
    looping->Update(2.5f, false);
    EXPECT_FALSE(looping->m_finished);
    EXPECT_NEAR(looping->GetAge(), 0.5f, 1e-5f);
    looping->MarkStopped();
    looping->Update(0.1f, true);
    EXPECT_FALSE(looping->m_finished);
    looping->Update(0.1f, false);
    EXPECT_TRUE(looping->m_finished);
    delete looping;

    FXExperimentalRingObj* once =
        Make(Type([](FXExperimentalRingType& t) { t.m_duration = 1.0f; }));
    once->Update(1.0f, false);
    EXPECT_FALSE(once->m_finished);
    once->Update(0.1f, false);
    EXPECT_TRUE(once->m_finished);
    delete once;
}

// One square: four vertices, two triangles, the life fraction as the tile value.
TEST_F(FXExperimentalRingTest, RendersOneSquare)
{
    FXBatchRenderer renderer;
    FXBatchRenderer::SetInstance(&renderer);
    FXExperimentalRingObj* object =
        Make(Type([](FXExperimentalRingType& t) { t.m_duration = 2.0f; }));
    object->Update(0.1f, false);
    object->Update(0.9f, false);
    renderer.BeginFrame();
    FXRenderContext context;
    object->Render(context);
    EXPECT_EQ(renderer.GetVertexCount(), 4);
    EXPECT_EQ(renderer.GetIndexCount(), 6);
    EXPECT_EQ(renderer.GetDisplayed(), 1);
    renderer.End();
    delete object;
    FXBatchRenderer::SetInstance(nullptr);
}
}  // namespace

namespace
{
// The editor's list: one property per key in its order ("SpinRandom" has none).
TEST_F(FXExperimentalRingTest, PropertiesInOrder)
{
    FXExperimentalRingType* type = Type([](FXExperimentalRingType&) {});
    type->BuildProperties();
    const char* names[] = {
        "Duration",      "Loop",      "Radius",      "Offset",          "Rotation", "Colour",
        "RadiusEpsilon", "Billboard", "DepthOffset", "DurationEpsilon", "LOD",      "Shader"};
    ASSERT_EQ(type->GetPropertyCount(), std::size(names));
    for (size_t i = 0; i < std::size(names); ++i)
        EXPECT_STREQ(type->GetProperty(i)->GetMetaProperty()->GetName(), names[i]) << i;
}
}  // namespace
