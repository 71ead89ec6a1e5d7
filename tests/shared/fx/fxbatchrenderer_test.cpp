// The batch renderer over no device: batches, vertices, triangles and the indices it copies
// into its draw sets are the same as over a device.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/prismel/indexbuffer.h"
#include "engine/prismel/vertexbuffer.h"
#include "shared/fx/fxbatchrenderer.h"
#include "shared/fx/fxmanager.h"
#include "shared/fx/fxshader.h"
#include "support/tracecapture.h"

namespace
{
Dictionary::Key Key(const char* name)
{
    return Dictionary::Instance().GetKey(name);
}

// A vertex tagged by its x.
FXVertex Tagged(float x)
{
    FXVertex vertex;
    vertex.position = {x, 0.0f, 0.0f};
    return vertex;
}

// Reads the draw set and not the batch being filled, so a flush must come first. The count may not
// exceed the indices in the set.
std::vector<uint16_t> DrawnIndices(const FXBatchRenderer& renderer, size_t count)
{
    const auto indices = renderer.GetDrawIndexSet()->GetIndices();
    return {indices.begin(), indices.begin() + static_cast<std::ptrdiff_t>(count)};
}

// Views the raw bytes as FXVertex, which holds as long as the buffer's vertex layout matches the
// struct. Tagged vertices make x tell which vertex landed in this place.
float DrawnX(const FXBatchRenderer& renderer, size_t vertex)
{
    const auto* vertices =
        reinterpret_cast<const FXVertex*>(renderer.GetDrawVertexSet()->GetBytes().data());
    return vertices[vertex].position.x;
}

// Two triangles over four vertices, 0 1 2 and 2 1 3, wound the same way. A failed ASSERT leaves
// just this helper, and the calling test goes on.
void AddQuad(FXBatchRenderer& renderer)
{
    const FXVertex quad[4] = {Tagged(0), Tagged(1), Tagged(2), Tagged(3)};
    static constexpr uint16_t kIndices[6] = {0, 1, 2, 2, 1, 3};
    ASSERT_TRUE(renderer.AddPrimitives(6, quad, 4, kIndices));
}

// Types disabled: no effect files are needed for the pack to be in use.
class FXBatchRendererTest : public ::testing::Test
{
protected:
    // Runs after each test, also where no manager was started, so that a pack in use does not
    // reach the next test.
    void TearDown() override { FXManager::Shutdown(); }
    static void StartManager()
    {
        ASSERT_TRUE(FXManager::Startup("fxrender:", true, false, nullptr));
    }
};

TEST_F(FXBatchRendererTest, PackedShadersShareABatchOnlyWithThePack)
{
    FXPtr<FXShader> alpha = new FXShader(Key("fxshader_alpha"));
    FXPtr<FXShader> additive = new FXShader(Key("fxshader_additive"));
    FXPtr<FXShader> multiply = new FXShader(Key("fxshader_multiply"));
    struct Case
    {
        bool pack;
        FXShader* second;
        int32_t batches;
    };
    // The pack joins alpha and additive into one batch but not alpha and multiply. Without it a
    // batch breaks at a change of shader, and setting the same shader again breaks nothing.
    const Case cases[] = {{true, additive.Get(), 1},
                          {false, additive.Get(), 2},
                          {true, multiply.Get(), 2},
                          {false, alpha.Get(), 1}};
    for (const Case& c : cases)
    {
        if (c.pack)
            StartManager();
        FXBatchRenderer renderer;
        renderer.SetShader(alpha.Get());
        AddQuad(renderer);
        renderer.SetShader(c.second);
        AddQuad(renderer);
        renderer.End();
        EXPECT_EQ(renderer.GetBatches(), c.batches) << c.pack << " " << c.second->GetName();
        // Two quads give 4 triangles and 8 vertices however they are split into batches.
        EXPECT_EQ(renderer.GetTriangles(), 4);
        EXPECT_EQ(renderer.GetVertices(), 8);
        EXPECT_EQ(renderer.GetShader(), nullptr);
        // The next case may need the pack to be absent, so the manager goes at the end of each
        // round.
        FXManager::Shutdown();
    }
}

TEST_F(FXBatchRendererTest, VariantBitsNameTheirTechniques)
{
    FXBatchRenderer renderer;
    struct Case
    {
        int32_t bits;
        const char* technique;
    };
    // Each bit adds one word, in rising order: 1 lit, 2 nodepth, 4 uwrap, 8 low, 16 med, 32 high,
    // 64 ultra. So 9 = 1 + 8 is lit and low, and 127 has all seven.
    const Case cases[] = {{0, "default"},
                          {9, "default_lit_low"},
                          {32, "default_high"},
                          {3, "default_lit_nodepth"},
                          {127, "default_lit_nodepth_uwrap_low_med_high_ultra"}};
    for (const Case& c : cases)
        EXPECT_EQ(renderer.GetVariantTechnique(c.bits), Key(c.technique)) << c.bits;

    // Without the pack the values are the bits; with it the fidelity chooses unless forced.
    const int32_t litLow[] = {0, 3};
    // The values are bit numbers, not masks: 0 and 3 give 1 + 8 = 9.
    renderer.SetVariant(litLow, 2, false);
    EXPECT_EQ(renderer.GetVariant(), 9);
    StartManager();
    // The renderer was made before the manager, yet follows it from the next call. Fidelity 2
    // picks the high bit, 32, and the listed values are ignored.
    FXManager::Instance()->SetFidelity(2);
    renderer.SetVariant(litLow, 2, false);
    EXPECT_EQ(renderer.GetVariant(), 32);
    // Forced, the list counts again. A count of 1 reads just the first value, bit 0, which gives
    // 1.
    renderer.SetVariant(litLow, 1, true);
    EXPECT_EQ(renderer.GetVariant(), 1);
    FXManager::Instance()->SetFidelity(7);
    // A null list is fine with a count of 0, and fidelity 7 gives the variant without depth.
    renderer.SetVariant(nullptr, 0, false);
    EXPECT_EQ(renderer.GetVariant(), FXBatchRenderer::kVariantNoDepth);
    renderer.End();
    EXPECT_EQ(renderer.GetVariant(), 0);
}

TEST_F(FXBatchRendererTest, PrimitivesAreRefusedWhenTheyCanNeverFit)
{
    FXBatchRenderer renderer;
    ASSERT_TRUE(renderer.IsEnabled());
    EXPECT_EQ(renderer.GetMaxVertices(), 2048);
    EXPECT_EQ(renderer.GetMaxIndices(), 8192);
    const std::vector<FXVertex> many(3000);
    const std::vector<uint16_t> indices(3, 0);
    // Unlocked (no shader), then too many vertices, then an index outside the block.
    EXPECT_FALSE(renderer.AddPrimitives(3, many.data(), 3, indices.data()));
    FXPtr<FXShader> shader = new FXShader(Key("fxshader_alpha"));
    renderer.SetShader(shader.Get());
    EXPECT_FALSE(renderer.AddPrimitives(3, many.data(), 3000, indices.data()));
    // A block of three vertices has indices 0 to 2, so 3 would reach into another block's
    // vertices.
    const uint16_t outside[3] = {0, 1, 3};
    EXPECT_FALSE(renderer.AddPrimitives(3, many.data(), 3, outside));
    // A refused block must leave nothing behind, or its indices would be drawn with the next one.
    EXPECT_EQ(renderer.GetIndexCount(), 0);
    // A fan: its centre and four corners.
    const FXVertex fan[5] = {Tagged(0), Tagged(1), Tagged(2), Tagged(3), Tagged(4)};
    ASSERT_TRUE(renderer.AddFan(fan));
    renderer.Flush();
    // Each triangle starts at the centre, 0. The corners come in strip order, so the rim runs 1,
    // 3, 4, 2 and back to 1, which keeps one winding for all four.
    EXPECT_EQ(DrawnIndices(renderer, 12),
              (std::vector<uint16_t>{0, 1, 3, 0, 2, 1, 0, 4, 2, 0, 3, 4}));

    // Blocks that overflow the batch flush it first.
    for (int i = 0; i < 600; ++i) AddQuad(renderer);
    renderer.End();
    // Vertices run out first: 2048 / 4 = 512 quads, which need just 3072 of the 8192 indices.
    EXPECT_EQ(renderer.GetBatches(), 3);  // the fan, 512 quads, 88 quads
    EXPECT_EQ(renderer.GetTriangles(), 4 + 1200);
}

TEST_F(FXBatchRendererTest, StripsJoinWithTheirWindingAndContinueOverFlushes)
{
    FXBatchRenderer renderer;
    FXPtr<FXShader> shader = new FXShader(Key("fxshader_alpha"));
    renderer.SetShader(shader.Get());
    ASSERT_TRUE(renderer.BeginStrip(FXBatchRenderer::kStripTriangles, 4, 6));
    for (int i = 0; i < 4; ++i) renderer.AddStripVertex(Tagged(static_cast<float>(i)));
    renderer.Flush();
    // The second triangle is 2 1 3 and not 1 2 3: every other triangle of a strip swaps two
    // vertices to keep the winding.
    EXPECT_EQ(DrawnIndices(renderer, 6), (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));

    // A strip longer than the batch: every triangle is drawn, in two batches.
    renderer.BeginFrame();
    // 3000 vertices make 2998 triangles, hence 8994 indices; both numbers are beyond one batch.
    renderer.BeginStrip(FXBatchRenderer::kStripTriangles, 3000, 8994);
    for (int i = 0; i < 3000; ++i) renderer.AddStripVertex(Tagged(static_cast<float>(i)));
    renderer.Flush();
    EXPECT_EQ(renderer.GetBatches(), 2);
    // The first batch holds 2048 vertices and 2046 triangles. The second repeats two vertices and
    // adds 952, for 952 triangles, so none is lost or drawn twice.
    EXPECT_EQ(renderer.GetTriangles(), 2998);
    // The second batch starts with the two vertices the first ended with.
    EXPECT_EQ(DrawnX(renderer, 0) + 1.0f, DrawnX(renderer, 1));
    EXPECT_EQ(DrawnX(renderer, 0), 2048.0f - 2.0f);

    // Lines join each vertex to the one before.
    renderer.BeginFrame();
    renderer.BeginStrip(FXBatchRenderer::kStripLines, 3, 4);
    for (int i = 0; i < 3; ++i) renderer.AddStripVertex(Tagged(static_cast<float>(i)));
    renderer.Flush();
    EXPECT_EQ(DrawnIndices(renderer, 4), (std::vector<uint16_t>{0, 1, 1, 2}));

    // An empty flush counts nothing.
    renderer.BeginFrame();
    renderer.Flush();
    renderer.End();
    EXPECT_EQ(renderer.GetBatches(), 0);
    EXPECT_EQ(renderer.GetTriangles(), 0);
}

TEST_F(FXBatchRendererTest, ARibbonContinuesOverFlushesWithoutAGap)
{
    FXBatchRenderer renderer;
    FXPtr<FXShader> shader = new FXShader(Key("fxshader_additive"));
    renderer.SetShader(shader.Get());
    // The announced 30 vertices and 120 indices are no limit: 3000 vertices follow, and the ribbon
    // has to carry on past them.
    renderer.BeginStrip(FXBatchRenderer::kStripTriangles, 30, 120);
    for (int i = 0; i < 1000; ++i)
    {
        const auto x = static_cast<float>(i);
        // The three vertices of a row share one x, so any of them tells which triple it belongs
        // to.
        const FXVertex triple[3] = {Tagged(x), Tagged(x), Tagged(x)};
        renderer.AddRibbonTriple(triple);
    }
    renderer.End();
    // 12 indices a joined pair of triples: 682 fit a batch of 8192.
    EXPECT_EQ(renderer.GetBatches(), 2);
    // Neighbouring triples are joined by 4 triangles, and 1000 triples have 999 joints. The joint
    // at the flush counts once.
    EXPECT_EQ(renderer.GetTriangles(), 4 * 999);
    // The last batch begins with the triple the first ended with, joined to the next.
    EXPECT_EQ(DrawnX(renderer, 0), 681.0f);
    EXPECT_EQ(DrawnX(renderer, 3), 682.0f);
    // Rows of three follow each other, so 0 and 1 belong to the first triple, 3 and 4 to the next.
    EXPECT_EQ(DrawnIndices(renderer, 6), (std::vector<uint16_t>{0, 1, 3, 3, 1, 4}));
}

TEST_F(FXBatchRendererTest, RefusedSetsHalveTheBufferOrLeaveTheRendererOff)
{
    // The device takes at most 600 vertices a set: the count halves to 512.
    FXBatchRenderer halved(
        [](const std::vector<pm::VertexElement>& elements, int32_t count, bool)
        { return count > 600 ? nullptr : pm::VertexBuffer::Create(elements, count); });
    EXPECT_TRUE(halved.IsEnabled());
    // Halving goes 2048, 1024, 512, and 512 is the first size under the limit of 600.
    EXPECT_EQ(halved.GetMaxVertices(), 512);

    // The capture must exist before the renderer, whose constructor writes the line.
    testsupport::TraceCapture trace("RENDERING -- ");
    FXBatchRenderer off(
        [](const std::vector<pm::VertexElement>& elements, int32_t count, bool staging)
        { return staging ? nullptr : pm::VertexBuffer::Create(elements, count); });
    // A refusal that does not depend on the size is not cured by halving, so the renderer stays
    // off, with one line traced.
    EXPECT_FALSE(off.IsEnabled());
    EXPECT_EQ(trace.Count(), 1u);
    FXPtr<FXShader> shader = new FXShader(Key("fxshader_alpha"));
    off.SetShader(shader.Get());
    const FXVertex fan[5] = {};
    // A renderer that is off still takes the whole sequence of calls. Adding answers false or does
    // nothing, and no batch is counted.
    EXPECT_FALSE(off.AddFan(fan));
    off.BeginStrip(FXBatchRenderer::kStripTriangles, 3, 3);
    for (int i = 0; i < 3; ++i) off.AddStripVertex(fan[0]);
    off.AddRibbonTriple(fan);
    off.End();
    EXPECT_EQ(off.GetBatches(), 0);
}

TEST_F(FXBatchRendererTest, TheCameraBasisFollowsTheViewWithoutADevice)
{
    FXBatchRenderer renderer;
    EXPECT_EQ(renderer.GetCameraRight().x, 1.0f);
    EXPECT_EQ(renderer.GetCameraUp().y, 1.0f);
    // The second basis vector is the negated forward, so -1 here means that the default view looks
    // along +z.
    EXPECT_EQ(renderer.GetCameraBasis()[1].z, -1.0f);  // minus forward
    renderer.SetSunDirection({0.0f, -2.0f, 0.0f});
    // The direction is stored with length 1, so -2 becomes -1.
    EXPECT_EQ(renderer.GetSunDirection().y, -1.0f);
    FXPtr<FXShader> none = new FXShader(Key("fxshader_none"));
    FXPtr<FXShader> debug = new FXShader(Key("fxshader_debug"));
    EXPECT_TRUE(FXBatchRenderer::IsPackedShader(none.Get()));
    EXPECT_FALSE(FXBatchRenderer::IsPackedShader(debug.Get()));
    // Null counts as a shader outside the pack, so callers may ask before one is set.
    EXPECT_FALSE(FXBatchRenderer::IsPackedShader(nullptr));
}
}  // namespace
