/*
 * Drives a streamer by hand and checks what it leaves behind. All but the binary round trip follow
 * one path: a type is configured and loaded, an object is created from it, its transform is moved
 * and Update is stepped with small fixed times. The recorded segments are then inspected directly,
 * as ribbon rows from BuildRibbon, or as counts in a batch renderer. In the step loops the move
 * comes before the Update that is to sample it. The fixture holds the published memory and the
 * types until teardown, while each test deletes the objects it makes.
 */
#include "shared/fx/fxstreamer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/filesystem/ramstream.h"
#include "fxtestobject.h"
#include "shared/fx/bytestream.h"
#include "shared/fx/fxbatchrenderer.h"
#include "shared/fx/fxregistration.h"
#include "shared/fx/fxrendercontext.h"

namespace
{
class FXStreamerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterFXClasses();
        FXTypeMemory::Publish(&m_types);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the held types are let go while their memory is still published
        // and the classes are still registered.
        m_held.clear();
        FXTypeMemory::Publish(nullptr);
        UnregisterFXClasses();
    }

    // A loaded streamer type (defaults after loading) with the given changes made first.
    template <class Change>
    FXStreamerType* Type(Change change)
    {
        auto* type = FXType::Create<FXStreamerType>(m_types, Dictionary::Instance().GetKey("s"));
        // This reference keeps the type alive until TearDown, so tests use the returned raw
        // pointer without owning it.
        m_held.emplace_back(type);
        change(*type);
        // Runs after the changes, so whatever it derives is based on the test's values.
        type->PostLoad();
        return type;
    }
    FXStreamerObj* Make(FXStreamerType* type)
    {
        auto* object = static_cast<FXStreamerObj*>(type->CreateObject(nullptr, kFXLodHigh));
        // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_NE(object, nullptr);
        return object;
    }
    static void MoveTo(FXObject& object, const Math::Vector3f& position)
    {
        Math::Matrix43f transform;
        transform.SetRow(3, position);
        object.SetTransform(transform);
    }

    // Published by its constructor and withdrawn by its destructor, so the pool is there before
    // SetUp runs and until after TearDown.
    FXPublishedPool m_objects{8};
    FXTypeMemory m_types;
    std::vector<FXPtr<FXType>> m_held;
};

// With Detail 0.1, Length 1 and scale 1 a segment is dropped only once the emitter lies more
// than sqrt(0.1) from the newest one.
TEST_F(FXStreamerTest, DropsASegmentPastTheDetailDistance)
{
    struct Case
    {
        float moved;
        size_t segments;
    };
    // The cases sit on either side of the limit: 0.31 squared is 0.0961, under 0.1, so no segment
    // is added, while 0.32 squared is 0.1024 and a second one appears.
    for (const Case c : {Case{0.31f, 1}, Case{0.32f, 2}})
    {
        FXStreamerType* type = Type([](FXStreamerType& t) { t.m_speed = 1.0f; });
        FXStreamerObj* object = Make(type);
        // Steps this short keep every age near zero, so distance alone decides. The single segment
        // present afterwards is the one the move is measured from.
        object->Update(0.0001f, false);
        ASSERT_EQ(object->GetSegments().size(), 1u);
        MoveTo(*object, {c.moved, 0.0f, 0.0f});
        object->Update(0.0001f, false);
        EXPECT_EQ(object->GetSegments().size(), c.segments) << c.moved;
        delete object;
    }
}

// Ten updates of 0.1 s use up the 1 s duration. That only stops the streamer: it is finished
// later, once its remaining segments have aged away.
TEST_F(FXStreamerTest, NonLoopingStreamerStopsThenFinishes)
{
    FXStreamerType* type = Type(
        [](FXStreamerType& t)
        {
            t.m_duration = 1.0f;
            t.m_lengthSeconds = 0.5f;
            t.m_speed = 1.0f;
        });
    FXStreamerObj* object = Make(type);
    int step = 0;
    for (; step < 10; ++step)
    {
        MoveTo(*object, {static_cast<float>(step), 0.0f, 0.0f});
        object->Update(0.1f, false);
    }
    EXPECT_TRUE(object->m_stopped);
    EXPECT_FALSE(object->m_finished);
    const size_t atStop = object->GetSegments().size();
    EXPECT_GT(atStop, 1u);
    // The step count carries on, so the emitter still moves 1 m per update, far enough to drop
    // segments if it were running; the count must not grow all the same. The bound of 40 gives it
    // 3 s to finish, so a streamer that never does fails the test instead of hanging it.
    for (; step < 40 && !object->m_finished; ++step)
    {
        MoveTo(*object, {static_cast<float>(step), 0.0f, 0.0f});
        object->Update(0.1f, false);
        EXPECT_LE(object->GetSegments().size(), atStop);
    }
    EXPECT_TRUE(object->m_finished);
    // Finishing does not need an empty list: one segment is left.
    EXPECT_EQ(object->GetSegments().size(), 1u);
    delete object;
}

// "Speed" 0 (a description without it) made segments immortal: it counts as 0.1, and a
// streamer never holds more than 256 segments.
TEST_F(FXStreamerTest, SpeedZeroStillExpiresAndSegmentsAreCapped)
{
    FXStreamerType* type = Type([](FXStreamerType& t) { t.m_loop = true; });
    // Loading leaves the stored speed at 0, so the substitute value shows only in the maximum age:
    // Length 1 over 0.1 gives 10 s.
    ASSERT_EQ(type->m_speed, 0.0f);
    FXStreamerObj* object = Make(type);
    EXPECT_FLOAT_EQ(object->GetMaxAge(), 10.0f);
    // 600 updates of 0.01 s last 6 s, less than the 10 s maximum age, so nothing expires and the
    // cap alone holds the count at 256.
    for (int step = 0; step < 600; ++step)
    {
        MoveTo(*object, {static_cast<float>(step), 0.0f, 0.0f});
        object->Update(0.01f, false);
        ASSERT_LE(object->GetSegments().size(), 256u);
    }
    EXPECT_EQ(object->GetSegments().size(), 256u);
    delete object;
}

// The first row's u is kept 0.02 off a whole number, moved the way u travels; uOffset moves
// by the same amount.
TEST_F(FXStreamerTest, FirstRowLeavesTheSeam)
{
    struct Case
    {
        float meterPerU;
        float travelled;
        float firstU;
        float offset;
    };
    // With MeterPerU 0 the distance plays no part: u starts at 0 and is pushed up to 0.02. With
    // MeterPerU 1 the 3 m travelled put it at -3, and it is pushed down to -3.02.
    for (const Case c : {Case{0.0f, 3.0f, 0.02f, 0.02f}, Case{1.0f, 3.0f, -3.02f, -0.02f}})
    {
        FXStreamerType* type = Type(
            [&](FXStreamerType& t)
            {
                t.m_meterPerU = c.meterPerU;
                t.m_speed = 1.0f;
                t.m_lengthSeconds = 10.0f;
            });
        FXStreamerObj* object = Make(type);
        object->Update(0.1f, false);
        for (int step = 1; step <= 3; ++step)
        {
            MoveTo(*object, {c.travelled * static_cast<float>(step) / 3.0f, 0.0f, 0.0f});
            object->Update(0.1f, false);
        }
        ASSERT_GE(object->GetSegments().size(), 3u);
        // The expected u follows from this distance, so a wrong distance is reported here first.
        ASSERT_FLOAT_EQ(object->GetDistanceTravelled(), c.travelled);
        std::vector<FXRibbonRow> rows;
        object->BuildRibbon({0.0f, 10.0f, 0.0f}, rows);
        ASSERT_FALSE(rows.empty());
        EXPECT_NEAR(rows[0].u, c.firstU, 1e-5f) << c.meterPerU;
        EXPECT_NEAR(object->GetUOffset(), c.offset, 1e-5f) << c.meterPerU;
        delete object;
    }
}

// Along a ribbon stretched over several texture lengths, u never crosses a whole number
// between two rows at different places; at a crossing two rows at one place carry k + 0.98
// and k + 1.02 (rising) or k + 0.02 and k - 0.02 (falling). With MeterPerU 0 the rows inside
// one cell step by their normalised ages.
TEST_F(FXStreamerTest, RibbonRowsJumpOnlyAtSeams)
{
    for (const float meterPerU : {0.0f, 0.7f})
    {
        FXStreamerType* type = Type(
            [&](FXStreamerType& t)
            {
                t.m_meterPerU = meterPerU;
                t.m_speed = 1.0f;
                t.m_lengthSeconds = 3.0f;
            });
        FXStreamerObj* object = Make(type);
        for (int step = 0; step < 12; ++step)
        {
            // The emitter covers 5.5 m in all, nearly eight texture lengths at 0.7 m each, so that
            // case has to cross seams.
            MoveTo(*object, {0.5f * static_cast<float>(step), 0.0f, 0.0f});
            object->Update(0.1f, false);
        }
        std::vector<FXRibbonRow> rows;
        object->BuildRibbon({0.0f, 10.0f, 0.0f}, rows);
        ASSERT_GT(rows.size(), 5u);
        int seams = 0;
        for (size_t i = 1; i < rows.size(); ++i)
        {
            const float a = rows[i - 1].u;
            const float b = rows[i].u;
            // The squared limit means closer than 0.00001 m, which marks the two rows of a seam.
            if (Math::LengthSq(rows[i].centre - rows[i - 1].centre) < 1e-10f)
            {
                ++seams;
                EXPECT_NEAR(std::fabs(b - a), 0.04f, 1e-4f);
                // Gap and mean are the same in both directions: 0.98 and 1.02, in either order,
                // are 0.04 apart around 1.
                const float k = std::round((a + b) / 2.0f);
                EXPECT_NEAR((a + b) / 2.0f, k, 1e-4f);
                // A seam pair straddles a whole number on purpose and would fail the check below.
                continue;
            }
            // Since u can be negative, floor is needed: truncation would put -0.02 and 0.02 in the
            // same cell.
            EXPECT_EQ(std::floor(a), std::floor(b)) << "rows " << i - 1 << ", " << i;
        }
        if (meterPerU > 0.0f)
        {
            EXPECT_GT(seams, 0);
        }
        delete object;
    }
}

// Without curves the ribbon is white, half as wide as the scale, fading to transparent.
TEST_F(FXStreamerTest, DefaultCurvesDrawAWhiteFadingRibbon)
{
    FXStreamerType* type = Type([](FXStreamerType& t) { t.m_speed = 1.0f; });
    FXStreamerObj* object = Make(type);
    object->SetScale(2.0f);
    for (int step = 0; step < 6; ++step)
    {
        MoveTo(*object, {static_cast<float>(step), 0.0f, 0.0f});
        object->Update(0.1f, false);
    }
    std::vector<FXRibbonRow> rows;
    object->BuildRibbon({0.0f, 10.0f, 0.0f}, rows);
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[0].colour, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(rows[0].halfWidth, 1.0f);
    // Alpha is the top byte. It falls towards the oldest row while the lower 24 bits stay white,
    // so the fade is in alpha alone.
    EXPECT_LT(rows.back().colour >> 24, rows[1].colour >> 24);
    EXPECT_EQ(rows.back().colour & 0xFFFFFFu, 0xFFFFFFu);
    delete object;
}

TEST_F(FXStreamerTest, BinaryFormKeepsTheFields)
{
    FXStreamerType* type = Type(
        [](FXStreamerType& t)
        {
            t.m_duration = 3.5f;
            t.m_speed = 4.0f;
            t.m_billboard = FXStreamerType::kHorizontal;
            t.m_uAddressMode = FXStreamerType::kWrap;
            t.m_loop = true;
            t.m_frameWidth.SetDefault(2.0f, 6.0f);
        });
    fs::RamStream out;
    ASSERT_TRUE(out.Open(1024));
    std::string error;
    ASSERT_TRUE(fx::WriteBinaryEffect(out, type, &error)) << error;
    fs::RamStream in;
    ASSERT_TRUE(in.Attach(out.GetBuffer(), out.GetBufferLength()));
    FXPtr<FXBase> read = fx::ReadBinaryEffect(in, "s");
    // The reader returns a base pointer; the cast is null unless the streamer class itself was
    // restored.
    auto* copy = dynamic_cast<FXStreamerType*>(read.Get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_duration, 3.5f);
    EXPECT_EQ(copy->m_speed, 4.0f);
    EXPECT_EQ(copy->m_billboard, FXStreamerType::kHorizontal);
    EXPECT_EQ(copy->m_uAddressMode, FXStreamerType::kWrap);
    EXPECT_TRUE(copy->m_loop);
    // SetDefault was given 2 and 6, and the larger is the maximum.
    EXPECT_EQ(copy->GetMaxFrameWidth(), 6.0f);
    EXPECT_EQ(copy->GetBlendVarsY(), type->GetBlendVarsY());
    // Not set above, so this checks that the default level of detail survives the round trip.
    EXPECT_EQ(copy->GetLod(), kFXLodAll);
}
}  // namespace

namespace
{
// Every row is three vertices joined to the row before by four triangles, in one batch.
TEST_F(FXStreamerTest, RendersItsRibbonIntoTheBatch)
{
    FXBatchRenderer renderer;
    ASSERT_TRUE(renderer.IsEnabled());
    // Render is handed no renderer, so this one has to be published before it is called.
    FXBatchRenderer::SetInstance(&renderer);
    FXStreamerType* type = Type([](FXStreamerType& t) { t.m_speed = 1.0f; });
    type->Prepare();
    FXStreamerObj* object = Make(type);
    for (int step = 0; step < 6; ++step)
    {
        MoveTo(*object, {static_cast<float>(step), 0.0f, 0.0f});
        object->Update(0.1f, false);
    }
    std::vector<FXRibbonRow> rows;
    // Uses the renderer's own camera, so the row count can be compared with what Render writes.
    object->BuildRibbon(renderer.GetCameraPosition(), rows);
    const int32_t count = static_cast<int32_t>(rows.size());
    ASSERT_GE(count, 3);
    renderer.BeginFrame();
    FXRenderContext context;
    object->Render(context);
    EXPECT_EQ(renderer.GetVertexCount(), 3 * count);
    // Four triangles take 12 indices per gap between rows: 3 rows would give 9 vertices and 24
    // indices.
    EXPECT_EQ(renderer.GetIndexCount(), 12 * (count - 1));
    renderer.End();
    EXPECT_EQ(renderer.GetBatches(), 1);
    EXPECT_EQ(renderer.GetTriangles(), 4 * (count - 1));
    EXPECT_EQ(renderer.GetDisplayed(), 1);
    delete object;
    // The renderer is local to this test, so the shared pointer to it is cleared before it goes
    // out of scope.
    FXBatchRenderer::SetInstance(nullptr);
}
}  // namespace

namespace
{
// Facing the camera with the camera straight along the emitter's up axis, the first row has no
// width.
TEST_F(FXStreamerTest, CameraAlongTheUpAxisGivesAFirstRowOfNoWidth)
{
    FXStreamerType* type = Type(
        [](FXStreamerType& t)
        {
            t.m_billboard = FXStreamerType::kBillboard;
            t.m_speed = 1.0f;
        });
    FXStreamerObj* object = Make(type);
    for (int step = 0; step < 4; ++step)
    {
        MoveTo(*object, {static_cast<float>(step), 0.0f, 0.0f});
        object->Update(0.1f, false);
    }
    std::vector<FXRibbonRow> rows;
    // Placing the camera from the newest segment puts it exactly overhead, with the view of the
    // first row parallel to the up axis.
    const Math::Vector3f newest = object->GetSegments().back().position;
    object->BuildRibbon(newest + Math::Vector3f{0.0f, 20.0f, 0.0f}, rows);
    ASSERT_GE(rows.size(), 3u);
    EXPECT_NEAR(Math::Length(rows[0].side), 0.0f, 1e-5f);
    // Only the first row collapses; the next one has a side of usable length again.
    EXPECT_GT(Math::Length(rows[1].side), 0.5f);
    delete object;
}
}  // namespace
