/*
 * Exercises displacement objects from creation to drawing, and then the lens flare queue. Type
 * prepares a type and Make places an object of it; Update ages the object and evaluates its
 * curves, Render queues it with the manager, and Display empties that queue and draws through the
 * batch renderer. The flare tests feed BuildFlare from small sources that are asked for one slot
 * after another until they return false. Managers and renderers are locals installed through a
 * static SetInstance, so each test takes them out again before they are destroyed.
 */
#include "shared/fx/fxdisplacement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "engine/filesystem/ramstream.h"
#include "engine/math/camera.h"
#include "fxtestobject.h"
#include "shared/fx/bytestream.h"
#include "shared/fx/fxbatchrenderer.h"
#include "shared/fx/fxregistration.h"
#include "shared/fx/fxrendercontext.h"

namespace
{
class FXDisplacementTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterFXClasses();
        FXTypeMemory::Publish(&m_types);
    }
    void TearDown() override
    {
        // Types are released while their memory is still published. Objects are not held here, so
        // each test has deleted its own by now.
        m_held.clear();
        FXTypeMemory::Publish(nullptr);
        UnregisterFXClasses();
    }

    template <class Change>
    FXDisplacementType* Type(Change change)
    {
        // The change runs between creation and PostLoad, so a test sets fields at the point where
        // a loader would, and PostLoad sees them. The returned pointer is borrowed from m_held.
        auto* type =
            FXType::Create<FXDisplacementType>(m_types, Dictionary::Instance().GetKey("haze"));
        m_held.emplace_back(type);
        change(*type);
        type->PostLoad();
        return type;
    }
    // The caller owns the object and must delete it before the test ends. Row 3 of the matrix is
    // the translation, and Reset comes last so that it starts an object that is already placed.
    FXDisplacementObj* Make(FXDisplacementType* type, const Math::Vector3f& at = {0, 0, 0})
    {
        auto* object = static_cast<FXDisplacementObj*>(type->CreateObject(nullptr, kFXLodHigh));
        EXPECT_NE(object, nullptr);
        Math::Matrix43f transform;
        transform.SetRow(3, at);
        object->SetTransform(transform);
        object->Reset();
        return object;
    }

    // Declared first and so destroyed last, after the type memory and the held types.
    FXPublishedPool m_objects{300};
    FXTypeMemory m_types;
    std::vector<FXPtr<FXType>> m_held;
};

// With no epsilon every object lives exactly Duration and keeps size factor 1; the default
// curves grow the radius from 0 to 5 and fade the alpha byte only.
TEST_F(FXDisplacementTest, ExactLifetimesAndDefaultCurves)
{
    FXDisplacementType* type = Type([](FXDisplacementType& t) { t.m_duration = 2.0f; });
    ASSERT_NE(type->GetShader(), nullptr);
    EXPECT_EQ(type->GetLod(), kFXLodAll);
    // Several objects of one type must agree exactly; a random spread would show as a difference
    // between them.
    for (int i = 0; i < 3; ++i)
    {
        FXDisplacementObj* object = Make(type);
        EXPECT_EQ(object->GetLifetime(), 2.0f);
        EXPECT_EQ(object->GetSizeFactor(), 1.0f);
        EXPECT_EQ(object->GetRadius(), 0.0f);
        EXPECT_EQ(object->GetColour(), 0xFFFFFFFFu);
        // Age 1 of 2 is halfway: the radius is 5 * 0.5 = 2.5 and the alpha 255 * 0.5 = 127.5. The
        // tolerance of 1 lets the byte round either way.
        object->Update(1.0f, false);
        EXPECT_NEAR(object->GetRadius(), 2.5f, 1e-4f);
        EXPECT_NEAR(static_cast<double>(object->GetColour() >> 24), 127.5, 1.0);
        EXPECT_EQ(object->GetColour() & 0xFFFFFFu, 0xFFFFFFu);
        delete object;
    }
}

// An update reaching the lifetime exactly finishes the object without evaluating; the skip
// flag ages (and wraps) but neither evaluates nor ends; a stopped looping object ends.
TEST_F(FXDisplacementTest, AgingEndingAndTheSkipFlag)
{
    struct Case
    {
        bool loop;
        bool stop;
        bool skip;
        float dt;
        float age;
        bool finished;
        float radius;  // after the update (0 at creation)
    };
    // A radius of 0 after the update means that the curves were not evaluated. Where they were, it
    // is 5 * age / 2: a looping object given 2.5 wraps to age 0.5 and gets 1.25, and age 0.1 gives
    // 0.25. The last row shows that stopping an object that does not loop does not end it.
    for (const Case c : {
             Case{false, false, false, 2.0f, 2.0f, true, 0.0f},
             Case{false, false, true, 3.0f, 3.0f, false, 0.0f},
             Case{true, false, true, 2.5f, 0.5f, false, 0.0f},
             Case{true, false, false, 2.5f, 0.5f, false, 1.25f},
             Case{true, true, false, 0.1f, 0.1f, true, 0.0f},
             Case{false, true, false, 0.1f, 0.1f, false, 0.25f},
         })
    {
        FXDisplacementType* type = Type(
            [&](FXDisplacementType& t)
            {
                t.m_duration = 2.0f;
                t.m_loop = c.loop;
            });
        FXDisplacementObj* object = Make(type);
        if (c.stop)
            object->MarkStopped();
        object->Update(c.dt, c.skip);
        EXPECT_NEAR(object->GetAge(), c.age, 1e-5f) << c.loop << c.stop << c.skip;
        EXPECT_EQ(object->m_finished, c.finished) << c.loop << c.stop << c.skip;
        EXPECT_NEAR(object->GetRadius(), c.radius, 1e-4f) << c.loop << c.stop << c.skip;
        delete object;
    }
}

// A damaged file's duration of 0 never divides by zero: a looping object ends at its first
// update with finite values, and a skipped update leaves its age a number.
TEST_F(FXDisplacementTest, ZeroDurationEndsAtOnce)
{
    FXDisplacementType* type = Type(
        [](FXDisplacementType& t)
        {
            t.m_duration = 0.0f;
            t.m_loop = true;
        });
    FXDisplacementObj* object = Make(type);
    // Creation already evaluates the curves, where a position of 0 / 0 would be NaN.
    EXPECT_TRUE(std::isfinite(object->GetRadius()));
    // Wrapping an age by a duration of 0 would give NaN as well, so the age has to stay the plain
    // sum, 0.5.
    object->Update(0.5f, true);
    EXPECT_EQ(object->GetAge(), 0.5f);
    EXPECT_FALSE(object->m_finished);
    // Ends although the type loops and nobody stopped it, since a loop of no length could never
    // advance.
    object->Update(0.5f, false);
    EXPECT_TRUE(object->m_finished);
    delete object;
}

// A constant rate of 1 runs the animation once over the life; RandomTile keeps its start.
TEST_F(FXDisplacementTest, AnimationPosition)
{
    FXDisplacementType* plain = Type([](FXDisplacementType& t) { t.m_duration = 4.0f; });
    FXDisplacementObj* object = Make(plain);
    EXPECT_EQ(object->GetAnimationPosition(), 0.0f);
    object->Update(1.0f, false);
    EXPECT_NEAR(object->GetAnimationPosition(), 0.25f, 1e-4f);
    // Updates add up: the age is now 1 + 2 = 3 of 4, hence 0.75.
    object->Update(2.0f, false);
    EXPECT_NEAR(object->GetAnimationPosition(), 0.75f, 1e-4f);
    delete object;

    FXDisplacementType* random = Type([](FXDisplacementType& t) { t.m_randomTile = true; });
    FXDisplacementObj* tiled = Make(random);
    // The start value may differ from run to run, so it is compared with itself and not with a
    // fixed number.
    const float start = tiled->GetAnimationPosition();
    tiled->Update(1.0f, false);
    tiled->Update(1.0f, false);
    EXPECT_EQ(tiled->GetAnimationPosition(), start);
    delete tiled;
}

// The square: centred on the transformed offset, corner 0 with texture (0, 1), the vertex
// values in their places; a depth offset pushes it away from the camera, 0 leaves it.
TEST_F(FXDisplacementTest, SquareGeometry)
{
    Math::Camera camera;
    camera.SetNearDistance(0.1f);
    const Math::Vector3f right{1.0f, 0.0f, 0.0f};
    const Math::Vector3f up{0.0f, 1.0f, 0.0f};
    struct Case
    {
        float depthOffset;
        Math::Vector3f cameraAt;
        Math::Vector3f centre;
    };
    // The offset (0, 1, 0) moves an object at (0, 0, 10) to (0, 1, 10). Seen from (0, 1, 0) the
    // way to it runs along z, so a depth offset of 2 gives z = 12 and -2 gives z = 8. The second
    // row puts the camera on the centre itself, where there is no direction to push along.
    for (const Case c : {Case{0.0f, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 10.0f}},
                         Case{0.0f, {0.0f, 1.0f, 10.0f}, {0.0f, 1.0f, 10.0f}},
                         Case{2.0f, {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 12.0f}},
                         Case{-2.0f, {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 8.0f}}})
    {
        FXDisplacementType* type = Type(
            [&](FXDisplacementType& t)
            {
                t.m_depthOffset = c.depthOffset;
                // Start and end are equal, so the radius is 1 at age 0 and the square has a size
                // without any Update. The offset below is constant for the same reason.
                t.m_radius.SetDefault(1.0f, 1.0f);
                t.m_offset.SetDefault({0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
            });
        SCOPED_TRACE(c.depthOffset);
        SCOPED_TRACE(c.cameraAt.y);
        FXDisplacementObj* object = Make(type, {0.0f, 0.0f, 10.0f});
        // This test installs no manager, so Render has to cope without a queue to put the object
        // in.
        FXRenderContext context;
        object->Render(context);  // takes the depth offset
        std::array<FXVertex, 4> square;
        ASSERT_TRUE(object->BuildSquare(-1, camera, c.cameraAt, right, up, square));
        float s = 0.0f;
        // The radius reaches from the centre to each side, so corner 0 lies one radius left and
        // one down. ProjectToClip also fills s, the factor that takes the clip coordinates to the
        // stored position.
        const Math::Vector4f clip = camera.ProjectToClip(c.centre - right - up, s);
        EXPECT_NEAR(square[0].position.x, clip.x * s, 1e-5f);
        EXPECT_NEAR(square[0].position.y, clip.y * s, 1e-5f);
        EXPECT_EQ(square[0].u, 0.0f);
        EXPECT_EQ(square[0].v, 1.0f);
        // Corner 3 is diagonally opposite corner 0, with both texture coordinates swapped to (1,
        // 0).
        EXPECT_EQ(square[3].u, 1.0f);
        EXPECT_EQ(square[3].v, 0.0f);
        EXPECT_EQ(square[1].normal.y, 1.0f);
        EXPECT_EQ(square[2].tile[0], 1.0f);
        EXPECT_EQ(square[2].rect[2], 1.0f);
        EXPECT_EQ(square[2].params[0], 1.0f);
        EXPECT_EQ(square[2].flags[2], 1.0f);
        delete object;
    }
    FXDisplacementType* flat = Type([](FXDisplacementType&) {});
    FXDisplacementObj* none = Make(flat);  // radius 0 at age 0
    std::array<FXVertex, 4> square;
    // False tells the caller that there is nothing to draw; a radius of 0 would give a square
    // without area.
    EXPECT_FALSE(none->BuildSquare(-1, camera, {0, 0, 0}, right, up, square));
    delete none;
}

TEST_F(FXDisplacementTest, BinaryFormKeepsTheFields)
{
    FXDisplacementType* type = Type(
        [](FXDisplacementType& t)
        {
            t.m_duration = 3.0f;
            t.m_loop = true;
            t.m_depthOffset = -1.5f;
            t.m_radius.SetDefault(1.0f, 4.0f);
        });
    fs::RamStream out;
    ASSERT_TRUE(out.Open(1024));
    std::string error;
    ASSERT_TRUE(fx::WriteBinaryEffect(out, type, &error)) << error;
    fs::RamStream in;
    ASSERT_TRUE(in.Attach(out.GetBuffer(), out.GetBufferLength()));
    FXPtr<FXBase> read = fx::ReadBinaryEffect(in, "haze");
    auto* copy = dynamic_cast<FXDisplacementType*>(read.Get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_duration, 3.0f);
    EXPECT_TRUE(copy->m_loop);
    EXPECT_EQ(copy->m_depthOffset, -1.5f);
    // The end of the curve: 4 differs from the start value 1 and from the default end 5, so
    // neither can pass for the stored value.
    EXPECT_EQ(copy->m_radius.Evaluate(1.0f), 4.0f);
    copy->PostLoad();
    EXPECT_NE(copy->GetShader(), nullptr);
}

// Rendering queues the object; the pass empties the queue in every case, and draws and counts
// frames only without the option.
TEST_F(FXDisplacementTest, PassDrawsOrEmptiesTheQueue)
{
    FXBatchRenderer renderer;
    ASSERT_TRUE(renderer.IsEnabled());
    FXBatchRenderer::SetInstance(&renderer);
    Math::Camera camera;
    // The case with the option comes first and must leave the frame number at 0 and the renderer
    // without triangles.
    for (const bool option : {true, false})
    {
        FXDisplacementManager manager;
        FXDisplacementManager::SetInstance(&manager);
        manager.SetNoDisplacement(option);
        // The frame number is static and outlives each manager, so it is set back before every
        // case.
        FXDisplacementManager::SetFrameNumber(0);
        FXDisplacementType* type = Type([](FXDisplacementType& t) { t.m_duration = 2.0f; });
        FXDisplacementObj* object = Make(type, {0.0f, 0.0f, 10.0f});
        // At age 0 the default radius is 0 and BuildSquare would refuse; at age 1 there is a
        // square to draw.
        object->Update(1.0f, false);
        FXRenderContext context;
        object->Render(context);
        // Queuing the same object again adds a second entry. Two squares of two triangles make the
        // 4 counted below.
        object->Render(context);
        EXPECT_EQ(manager.GetQueue().size(), 2u);
        renderer.BeginFrame();
        manager.Display(camera);
        EXPECT_TRUE(manager.GetQueue().empty());
        EXPECT_EQ(FXDisplacementManager::GetFrameNumber(), option ? 0 : 1);
        EXPECT_EQ(renderer.GetTriangles(), option ? 0 : 4);
        // Deleted only after Display has emptied the queue that named it.
        delete object;
        FXDisplacementManager::SetInstance(nullptr);
    }
    FXBatchRenderer::SetInstance(nullptr);
}

// The pass's own noise: the same texels on every call, both channels spread over the range.
TEST(FXDisplacementNoise, IsFixedAndSpread)
{
    const std::vector<uint32_t> noise = FXDisplacementManager::MakeNoiseTexels();
    ASSERT_EQ(noise.size(), 64u * 64u);
    EXPECT_EQ(noise, FXDisplacementManager::MakeNoiseTexels());
    // These shifts pick the second and third highest bytes of the texel, the two channels that
    // carry the noise.
    for (const int shift : {16, 8})
    {
        // Both start at the opposite end of the range, so the first texel replaces them. The
        // bounds below ask for at least one value in the lowest quarter and one above 192 in each
        // channel.
        uint32_t lo = 255;
        uint32_t hi = 0;
        for (const uint32_t texel : noise)
        {
            lo = std::min(lo, (texel >> shift) & 0xFF);
            hi = std::max(hi, (texel >> shift) & 0xFF);
        }
        EXPECT_LT(lo, 64u) << shift;
        EXPECT_GT(hi, 192u) << shift;
    }
    EXPECT_EQ(noise[0] >> 24, 0xFFu);
}

TEST_F(FXDisplacementTest, FrameNumberWrapsAfter301)
{
    FXBatchRenderer renderer;
    FXBatchRenderer::SetInstance(&renderer);
    FXDisplacementManager manager;
    FXDisplacementManager::SetInstance(&manager);
    manager.SetNoDisplacement(false);
    Math::Camera camera;
    FXDisplacementType* type = Type([](FXDisplacementType&) {});
    FXDisplacementObj* object = Make(type);
    FXDisplacementManager::SetFrameNumber(0);
    std::vector<int32_t> seen;
    // Pass i leaves the number i + 1, so seen[300] is 301 and the next pass starts again at 1, not
    // 0. Running 303 passes shows two steps beyond the wrap.
    for (int i = 0; i < 303; ++i)
    {
        // Display empties the queue, so the object goes in again for each pass. It is never
        // updated and keeps radius 0, and the frame counts all the same.
        manager.Queue(object);
        manager.Display(camera);
        seen.push_back(FXDisplacementManager::GetFrameNumber());
    }
    EXPECT_EQ(seen.front(), 1);
    EXPECT_EQ(seen[299], 300);
    EXPECT_EQ(seen[300], 301);
    EXPECT_EQ(seen[301], 1);
    EXPECT_EQ(seen[302], 2);
    delete object;
    FXDisplacementManager::SetInstance(nullptr);
    FXBatchRenderer::SetInstance(nullptr);
}

// A flare of components at positions -1, 0 and 1 (the last disabled or without a shader).
class ThreeSpots : public FXFlareSource
{
public:
    explicit ThreeSpots(FXShader* shader) : m_shader(shader) {}
    // Slots 0 to 2 are the real components. Slot 3 exists but has no shader, so the reader must
    // skip it without taking it for the end; from slot 4 on, false ends the flare.
    bool GetFlareComponent(int32_t slot, FXFlareComponentView& out) const override
    {
        if (slot > 3)
            return false;
        // Clears whatever an earlier slot left in the view, so fields not set here have their
        // defaults.
        out = FXFlareComponentView{};
        out.shader = slot == 3 ? nullptr : m_shader;
        out.position = slot == 3 ? 0.5f : static_cast<float>(slot) - 1.0f;
        out.size = 2.0f;
        out.blend[0] = 0.25f;
        out.enabled = slot != 2 || m_thirdEnabled;
        return true;
    }
    bool m_thirdEnabled = true;

private:
    // Not owned: the test's FXPtr has to outlive the source.
    FXShader* m_shader;
};

TEST_F(FXDisplacementTest, FlareComponentsAlongTheLine)
{
    FXPtr<FXShader> shader(FXShader::CreateDefault(kFXBlendAdditive, 0));
    ThreeSpots spots(shader.Get());
    Math::Camera camera;
    ASSERT_GT(camera.GetProjectionWindow().x1 - camera.GetProjectionWindow().x0, 0.0f);
    struct Case
    {
        float x;
        float y;
    };
    // A component stands at its position times the flare's point. For (0.4, 0.2) the three land on
    // (-0.4, -0.2), (0, 0) and (0.4, 0.2); a flare at the origin puts them all in the middle.
    for (const Case c : {Case{0.0f, 0.0f}, Case{0.4f, 0.2f}})
    {
        FXLensFlareQueue::Flare flare;
        flare.source = &spots;
        flare.x = c.x;
        flare.y = c.y;
        flare.intensityNear = 0.5f;
        flare.intensityFar = 1.0f;
        flare.colour = 0xFFFF0000u;
        std::vector<FXVertex> vertices;
        std::vector<FXShader*> shaders;
        FXLensFlareQueue::BuildFlare(flare, camera, vertices, shaders);
        // Three drawn components with four corners each, and one shader per component. Slot 3 adds
        // to neither list.
        ASSERT_EQ(vertices.size(), 12u);
        ASSERT_EQ(shaders.size(), 3u);
        // The intensity runs from near at position -1 to far at position 1: 0.5, then 0.5 + 0.5 *
        // 0.5 = 0.75, then 1. It scales the red byte here and leaves alpha at 0xFF.
        const float expectedRed[3] = {0.5f, 0.75f, 1.0f};
        for (int spot = 0; spot < 3; ++spot)
        {
            const float position = static_cast<float>(spot) - 1.0f;
            const FXVertex* q = &vertices[static_cast<size_t>(spot) * 4];
            // The midpoint of two opposite corners is the centre, whatever the size of the square
            // or the shape of the window.
            const float cx = (q[0].position.x + q[3].position.x) / 2.0f;
            const float cy = (q[0].position.y + q[3].position.y) / 2.0f;
            EXPECT_NEAR(cx, position * c.x, 1e-5f);
            EXPECT_NEAR(cy, position * c.y, 1e-5f);
            EXPECT_NEAR(static_cast<float>((q[0].colour >> 16) & 0xFF), expectedRed[spot] * 255,
                        1.0f);
            EXPECT_EQ(q[0].colour >> 24, 0xFFu);
            EXPECT_EQ(q[0].blend[0], 0.25f);
            EXPECT_EQ(q[1].u, 0.0f);
            EXPECT_EQ(q[1].v, 0.0f);
        }
    }
    // Now slot 2 is refused as disabled and slot 3 for its missing shader, which leaves two.
    spots.m_thirdEnabled = false;
    FXLensFlareQueue::Flare flare;
    flare.source = &spots;
    std::vector<FXVertex> vertices;
    std::vector<FXShader*> shaders;
    FXLensFlareQueue::BuildFlare(flare, camera, vertices, shaders);
    EXPECT_EQ(shaders.size(), 2u);
}

// A component's intensity fades an adding component by its colour and one blended by alpha by
// its alpha; at no intensity nothing is drawn.
TEST_F(FXDisplacementTest, FlareComponentsFadeByTheirBlend)
{
    // One alpha shader serves all cases, so what fades must follow from the component's blend
    // values and not from the shader's own mode.
    FXPtr<FXShader> shader(FXShader::CreateDefault(kFXBlendAlpha, 0));
    struct Spot : FXFlareSource
    {
        FXShader* shader = nullptr;
        float blend[2] = {0.0f, 0.0f};
        bool GetFlareComponent(int32_t slot, FXFlareComponentView& out) const override
        {
            if (slot != 0)
                return false;
            out = FXFlareComponentView{};
            out.shader = shader;
            out.blend[0] = blend[0];
            out.blend[1] = blend[1];
            return true;
        }
    };
    struct Case
    {
        float blend[2];
        float intensity;
        size_t quads;
        uint32_t red;
        uint32_t alpha;
    };
    // The flare colour has alpha 0xC8 = 200 and red 255. At intensity 0.5 an adding component gets
    // red 127.5, about 0x80, and a blended one gets alpha 100 = 0x64.
    const Case cases[] = {
        {{0.0f, 1.0f}, 0.5f, 1, 0x80, 0xC8},   // adds: half the colour, the alpha kept
        {{1.0f, -1.0f}, 0.5f, 1, 0xFF, 0x64},  // blends: the colour kept, half the alpha
        {{1.0f, -1.0f}, 1.0f, 1, 0xFF, 0xC8},
        {{0.0f, 1.0f}, 0.0f, 0, 0, 0},  // a hidden flare draws nothing
        {{1.0f, -1.0f}, 0.0f, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        Spot spot;
        spot.shader = shader.Get();
        spot.blend[0] = c.blend[0];
        spot.blend[1] = c.blend[1];
        FXLensFlareQueue::Flare flare;
        flare.source = &spot;
        flare.x = 0.3f;
        // Near and far are equal, so the component's place on the line has no influence on the
        // result.
        flare.intensityNear = c.intensity;
        flare.intensityFar = c.intensity;
        flare.colour = 0xC8FF0000u;
        std::vector<FXVertex> vertices;
        std::vector<FXShader*> shaders;
        FXLensFlareQueue::BuildFlare(flare, Math::Camera(), vertices, shaders);
        ASSERT_EQ(shaders.size(), c.quads) << c.blend[1] << " at " << c.intensity;
        // With nothing drawn there is no first vertex to look at.
        if (c.quads == 0)
            continue;
        EXPECT_NEAR(static_cast<float>((vertices[0].colour >> 16) & 0xFF),
                    static_cast<float>(c.red), 1.0f)
            << c.blend[1] << " at " << c.intensity;
        EXPECT_NEAR(static_cast<float>(vertices[0].colour >> 24), static_cast<float>(c.alpha), 1.0f)
            << c.blend[1] << " at " << c.intensity;
    }
}

TEST_F(FXDisplacementTest, FlarePassDrawsAndClears)
{
    FXBatchRenderer renderer;
    FXBatchRenderer::SetInstance(&renderer);
    FXPtr<FXShader> shader(FXShader::CreateDefault(kFXBlendAdditive, 0));
    ThreeSpots spots(shader.Get());
    FXLensFlareQueue queue;
    queue.QueueFlare({0.2f, 0.1f}, 1.0f, &spots, 1.0f, 1.0f, 0xFFFFFFFFu);
    // A flare without a source is accepted into the queue, draws nothing and is cleared with the
    // rest. The 6 triangles are the three components of the first flare, two each.
    queue.QueueFlare({0.2f, 0.1f}, 1.0f, nullptr, 1.0f, 1.0f, 0xFFFFFFFFu);
    renderer.BeginFrame();
    queue.Render(Math::Camera());
    EXPECT_TRUE(queue.GetFlares().empty());
    EXPECT_EQ(renderer.GetTriangles(), 6);
    FXBatchRenderer::SetInstance(nullptr);
}

TEST_F(FXDisplacementTest, OcclusionMeshIsAClosedUnitSphere)
{
    FXLensFlareQueue queue;
    const auto& mesh = queue.GetOcclusionMesh();
    // Stops the test on a wrong count, which keeps the indices used below in range.
    ASSERT_EQ(mesh.size(), 144u);
    for (const auto& vertex : mesh)
    {
        EXPECT_NEAR(Math::Length(vertex.position), 1.0f, 1e-5f);
        EXPECT_EQ(vertex.colour, 0xFFFFFFFFu);
    }
    // Fixes the vertex order as well as the shape: the mesh starts at the top pole, and vertex 15
    // is the bottom one.
    EXPECT_EQ(mesh[0].position.y, 1.0f);
    EXPECT_EQ(mesh[15].position.y, -1.0f);
}

// Objects handed over on other threads are deleted only when the pass drains the list.
TEST_F(FXDisplacementTest, DeletionsWaitForThePass)
{
    // Counts its own destruction, which makes the moment of deletion visible from outside.
    struct Counted
    {
        explicit Counted(std::atomic<int>& count) : deleted(count) {}
        ~Counted() { ++deleted; }
        std::atomic<int>& deleted;
    };
    // Declared outside the block so that it outlives the queue, whose destructor still deletes a
    // Counted.
    std::atomic<int> deleted{0};
    {
        FXLensFlareQueue queue;
        std::vector<std::thread> threads;
        // Four threads add 25 objects each with no lock around the calls, so QueueDeletion has to
        // cope with concurrent callers. A lost entry would show in the count of 100.
        for (int t = 0; t < 4; ++t)
            threads.emplace_back(
                [&]
                {
                    for (int i = 0; i < 25; ++i)
                        queue.QueueDeletion(std::make_unique<Counted>(deleted));
                });
        // All threads must be finished before the count is read, or it could still be growing.
        for (std::thread& thread : threads) thread.join();
        // An empty pointer is not counted: the number pending stays at 100.
        queue.QueueDeletion(std::unique_ptr<Counted>());
        EXPECT_EQ(queue.GetPendingDeletions(), 100);
        EXPECT_EQ(deleted.load(), 0);
        // No flare is queued and this test installs no renderer, yet the pass still drains the
        // list.
        queue.Render(Math::Camera());
        EXPECT_EQ(queue.GetPendingDeletions(), 0);
        EXPECT_EQ(deleted.load(), 100);
        // Left pending on purpose for the end of the block, where it becomes deletion 101.
        queue.QueueDeletion(std::make_unique<Counted>(deleted));
    }
    EXPECT_EQ(deleted.load(), 101);  // the destructor drains the rest
}
}  // namespace
