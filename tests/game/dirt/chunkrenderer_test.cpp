// The chunk renderer: the quality of a pass, the draws of each pass on the null device and the
// chunks' lighting states kept while their meshes stay.
#include "game/dirt/chunkrenderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "drawfixtures.h"
#include "engine/debug/tracehandlers.h"
#include "engine/math/camera.h"
#include "engine/util/debugrender.h"
#include "engine/util/dictionary.h"
#include "engine/util/runtimestruct.h"
#include "game/dirt/chunkmanager.h"
#include "game/dirt/chunkmesh.h"
#include "game/dirt/heightmirror.h"
#include "game/dirt/overlaytexture.h"
#include "game/dirt/rendercomposite.h"
#include "game/dirt/terraindebug.h"
#include "game/dirt/terrainrenderstate.h"
#include "game/dirt/terrainstats.h"
#include "game/dirt/terrainviewtypes.h"
#include "terrainshot/groundscene.h"

namespace
{
TEST(ChunkRendererQuality, FromTheDetailSettingAndTheDevice)
{
    struct Case
    {
        int32_t detail;
        int32_t capability;
        int32_t pass;
        int32_t quality;
    };
    const Case cases[] = {
        {0, 1, 0, 0},  {1, 1, 0, 0}, {2, 1, 0, 1},
        {3, 1, 0, 1},  {3, 0, 0, 0}, {3, 1, 1, 0},  // the water view draws the plain ground
        {-4, 1, 0, 0}, {9, 5, 0, 1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Dirt::TerrainChunkRenderer::ComputeQuality(c.detail, c.capability, c.pass),
                  c.quality)
            << "detail " << c.detail << ", capability " << c.capability << ", pass " << c.pass;
    }
}

// A drawing of the small terrain on the null device, the camera above it seeing every chunk.
class ChunkRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_device.Started()) << m_device.Reason();
        ASSERT_NE(m_terrain, nullptr);
        m_mirror = std::make_unique<Dirt::HeightMirror>(*m_terrain);
        auto state =
            std::make_unique<Dirt::TerrainRenderState>(*m_terrain, *m_mirror, m_device.Device());
        m_state = state.get();
        m_terrain->AttachRenderState(std::move(state));
    }
    void TearDown() override
    {
        if (m_terrain != nullptr)
        {
            m_terrain->AttachRenderState(nullptr);
        }
    }

    int32_t DrawItems() const { return m_device.Device().GetCallCounts().drawItems; }
    Dirt::TChunk* Chunk(int32_t column, int32_t row)
    {
        return m_state->GetChunks().GetChunks().Get(column, row);
    }

    drawtest::DeviceScope m_device;
    drawtest::LightingScope m_lighting;
    std::unique_ptr<Dirt::Terrain> m_terrain = drawtest::MakeDrawTerrain(1, 1);
    std::unique_ptr<Dirt::HeightMirror> m_mirror;
    Dirt::TerrainRenderState* m_state = nullptr;
    const Math::Camera m_camera =
        terrainshot::MakeCamera({0.0f, 120.0f, -40.0f}, {0.0f, 0.0f, 0.0f});
};

// Passes 2 and 3 draw the ground depth-only: one draw a chunk, never the overlay; pass 0 draws
// the overlay over every chunk when it is on.
TEST_F(ChunkRendererTest, DepthPassesDrawNoOverlay)
{
    m_state->SetOverlayEnabled(true);
    ASSERT_TRUE(m_state->GetOverlayTexture().IsAvailable());
    const TerrainViewport viewport;
    const TerrainLightList lights{&m_lighting.Get()};
    m_terrain->Update();
    ASSERT_TRUE(m_device.Device().BeginScene());

    int32_t before = DrawItems();
    m_terrain->Render(m_camera, viewport, lights, 0, true);
    const int32_t withOverlay = DrawItems() - before;
    const int32_t chunks = m_state->GetChunksDrawn();
    EXPECT_EQ(chunks, 3);  // chunk (1, 1) has no record
    m_state->SetOverlayEnabled(false);
    before = DrawItems();
    m_terrain->Render(m_camera, viewport, lights, 0, true);
    EXPECT_EQ(withOverlay - (DrawItems() - before), chunks);

    m_state->SetOverlayEnabled(true);
    for (const int32_t pass : {2, 3})
    {
        SCOPED_TRACE(pass);
        before = DrawItems();
        m_terrain->Render(m_camera, viewport, lights, pass, pass != 3);
        EXPECT_EQ(DrawItems() - before, chunks);
    }
    m_device.Device().EndScene();
    EXPECT_EQ(m_device.Device().GetCallCounts().refusedDraws, 0);
}

// A chunk keeps its lighting state while its mesh's sphere stays; a changed mesh gets a new
// one (the old given back); a chunk without a record or a mesh is traced once, not each frame.
TEST_F(ChunkRendererTest, LightingStatesLastWhileTheMeshStays)
{
    std::vector<std::string> traced;
    const int handler = dbTrace::AddHandler(
        [&traced](const char* line)
        {
            if (std::strstr(line, "to build light context") != nullptr)
            {
                traced.emplace_back(line);
            }
        });
    LightManager& lighting = m_lighting.Get();
    Chunk(1, 0)->mesh.reset();  // a record without a mesh

    m_terrain->Update();
    const LitObject* kept = Chunk(0, 1)->lightContext;
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(lighting.GetLitObjectCount(), 2u);
    m_terrain->Update();
    m_terrain->Update();
    EXPECT_EQ(lighting.GetLitObjectCount(), 2u);
    EXPECT_EQ(Chunk(0, 1)->lightContext, kept);
    EXPECT_EQ(Chunk(1, 0)->lightContext, nullptr);

    Chunk(0, 1)->mesh->bounds.maximum.y += 5.0f;  // as a rebuilt mesh would have
    m_terrain->Update();
    EXPECT_EQ(lighting.GetLitObjectCount(), 2u);
    EXPECT_NE(Chunk(0, 1)->lightContext, kept);
    EXPECT_EQ(Chunk(0, 1)->lightSphere.centre.y,
              (Chunk(0, 1)->mesh->bounds.minimum.y + Chunk(0, 1)->mesh->bounds.maximum.y) * 0.5f);
    dbTrace::RemoveHandler(handler);

    ASSERT_EQ(traced.size(), 2u);
    EXPECT_NE(traced[0].find("No mesh to build light context for chunk[0/2][1/2]"),
              std::string::npos)
        << traced[0];
    EXPECT_NE(traced[1].find("No chunk to build light context for chunk[1/2][1/2]"),
              std::string::npos)
        << traced[1];

    // The states go back to the lighting with the drawing.
    m_terrain->AttachRenderState(nullptr);
    EXPECT_EQ(lighting.GetLitObjectCount(), 0u);
}
// The ground shader reads the pass's quality from each drawn mesh's variables (the manifest's
// default is 2): the null device is not capable, so its world view draws at quality 0.
TEST_F(ChunkRendererTest, ThePassWritesItsQualityIntoTheMeshes)
{
    m_terrain->Update();
    RunTimeStruct::Buffer& variables = *Chunk(0, 0)->mesh->variableBuffers[0];
    const RunTimeStruct::Ref quality(Dictionary::Instance().GetKey("terrainQuality"), 1,
                                     RunTimeStruct::GetTypeInfo_int());
    const auto* stored = static_cast<const int32_t*>(variables.GetVoidPtr(quality));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(*stored, 2);
    ASSERT_TRUE(m_device.Device().BeginScene());
    m_terrain->Render(m_camera, TerrainViewport{}, TerrainLightList{}, 0, false);
    m_device.Device().EndScene();
    EXPECT_EQ(*stored, 0);
}

// Only visible entries of one chunk whose record has a mesh become draw items, each counted
// as a visible chunk; merged nodes, hidden entries and chunks without a record or a mesh do not.
TEST_F(ChunkRendererTest, DrawItemsAreTheVisibleSingleChunksWithAMesh)
{
    Dirt::ChunkQuadTree& tree = m_state->GetChunks().GetTree();
    Chunk(1, 0)->mesh.reset();
    Dirt::TerrainPassView view;
    view.entries = {{tree.GetRoot()},     {nullptr},
                    {tree.GetLeaf(0, 0)}, {tree.GetLeaf(0, 1), 0, 0.0f, false},
                    {tree.GetLeaf(1, 0)}, {tree.GetLeaf(1, 1)}};
    ASSERT_FALSE(tree.GetRoot()->IsSingleChunk());
    Dirt::ResetTerrainStats();
    std::vector<Dirt::TT::VisibleChunk> items(1);  // appended to
    m_state->GetRenderer().CollectDrawItems(view, nullptr, items);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].column, 0);
    EXPECT_EQ(items[1].row, 0);
    EXPECT_EQ(items[1].chunk, Chunk(0, 0));
    EXPECT_EQ(items[1].mesh, Chunk(0, 0)->mesh.get());
    EXPECT_EQ(Dirt::GetTerrainStat(Dirt::TerrainStat::kChunksVisible), 1.0f);
}

// The debug switches steer the main pass: "norender" draws nothing, the overlay switch of
// "dirt_showoverlay" adds the overlay, "texture" draws the compositor's textures in a row,
// "perfinfo" writes the material statistics, and a dump request is acknowledged by pass 0 but
// not by a depth pass.
TEST_F(ChunkRendererTest, DebugSwitchesSteerThePass)
{
    Dirt::ResetTerrainDebug();
    const TerrainViewport viewport;
    const TerrainLightList lights{&m_lighting.Get()};
    m_terrain->Update();
    ASSERT_TRUE(m_device.Device().BeginScene());
    int32_t before = DrawItems();
    m_terrain->Render(m_camera, viewport, lights, 0, true);
    const int32_t plain = DrawItems() - before;
    const int32_t chunks = m_state->GetChunksDrawn();
    ASSERT_GT(chunks, 0);

    Dirt::SetDebugState(Dictionary::Instance().GetKey("norender"), true);
    before = DrawItems();
    m_terrain->Render(m_camera, viewport, lights, 0, true);
    EXPECT_EQ(DrawItems() - before, 0);
    EXPECT_EQ(m_state->GetChunksDrawn(), 0);
    Dirt::SetDebugState(Dictionary::Instance().GetKey("norender"), false);

    Dirt::GetTerrainDebugSwitches().showOverlay = true;
    ASSERT_FALSE(m_state->GetRenderer().IsOverlayEnabled());
    before = DrawItems();
    m_terrain->Render(m_camera, viewport, lights, 0, true);
    EXPECT_EQ(DrawItems() - before, plain + chunks);
    Dirt::GetTerrainDebugSwitches().showOverlay = false;

    std::vector<const pm::Texture*> listed;
    std::vector<const pm::Texture*> layers;
    m_state->GetComposite().GetMaskTextures(listed);
    m_state->GetComposite().GetLayerTextures(layers);
    size_t present = 0;
    for (const auto* texture : listed)
    {
        present += texture != nullptr ? 1 : 0;
    }
    for (const auto* texture : layers)
    {
        present += texture != nullptr ? 1 : 0;
    }
    ASSERT_GT(present, 0u);
    EXPECT_EQ(m_state->GetRenderer().RunTextureDebugViews(), 0) << "off: nothing";
    Dirt::SetDebugState(Dictionary::Instance().GetKey("texture"), true);
    EXPECT_EQ(m_state->GetRenderer().RunTextureDebugViews(), static_cast<int32_t>(present));
    Dirt::SetDebugState(Dictionary::Instance().GetKey("texture"), false);

    DebugRender::Clear(DebugRender::GlobalFrame);
    Dirt::SetDebugState(Dictionary::Instance().GetKey("perfinfo"), true);
    Dirt::GetTerrainDebugSwitches().dumpRequest = true;
    m_terrain->Render(m_camera, viewport, lights, 2, true);
    EXPECT_TRUE(Dirt::GetTerrainDebugSwitches().dumpRequest) << "depth passes run no views";
    EXPECT_TRUE(DebugRender::GetTexts(DebugRender::GlobalFrame).empty());
    m_terrain->Render(m_camera, viewport, lights, 0, false);
    EXPECT_FALSE(Dirt::GetTerrainDebugSwitches().dumpRequest);
    const auto texts = DebugRender::GetTexts(DebugRender::GlobalFrame);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text.rfind("Splat Material:\n", 0), 0u) << texts[0].text;
    EXPECT_NE(texts[0].text.find("Strip Material:\n"), std::string::npos);
    m_device.Device().EndScene();
    EXPECT_EQ(m_device.Device().GetCallCounts().refusedDraws, 0);
    DebugRender::Clear(DebugRender::GlobalFrame);
    Dirt::ResetTerrainDebug();
}
}  // namespace
