// The terrain's presentation slots with and without an attached drawing, and the statistics
// counters handed to their channels.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "drawfixtures.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/math/camera.h"
#include "engine/util/statgraph.h"
#include "game/dirt/chunkmanager.h"
#include "game/dirt/chunkmesh.h"
#include "game/dirt/deformation.h"
#include "game/dirt/heightfield.h"
#include "game/dirt/heightmirror.h"
#include "game/dirt/overlaytexture.h"
#include "game/dirt/rendercomposite.h"
#include "game/dirt/splatchunkmesh.h"
#include "game/dirt/stripcurve.h"
#include "game/dirt/terrain.h"
#include "game/dirt/terraindata.h"
#include "game/dirt/terrainrenderstate.h"
#include "game/dirt/terrainsavechunk.h"
#include "game/dirt/terrainstats.h"
#include "game/dirt/terraintextureload.h"
#include "game/dirt/terrainviewtypes.h"
#include "game/dirt/tiles.h"
#include "terrainshot/groundscene.h"

namespace
{
constexpr float kFloatMax = 3.4028235e38f;

std::unique_ptr<Dirt::Terrain> MakeTerrain()
{
    return Dirt::BuildTerrain(*Dirt::TerrainData::MakeFlat(65, 65, 60.0f, 50.0f));
}

// A drawing that records what reaches it and answers with pointers of its own.
class RecordingState final : public Dirt::TerrainRenderStateInterface
{
public:
    explicit RecordingState(int* destroyed) : m_destroyed(destroyed) {}
    ~RecordingState() override { ++*m_destroyed; }

    void Update() override { calls.push_back("Update"); }
    TerrainOverlayInterface* GetOverlay() const override
    {
        return Fake<TerrainOverlayInterface>(1);
    }
    Dirt::TileCompositorInterface* GetTiles() const override
    {
        return Fake<Dirt::TileCompositorInterface>(2);
    }
    SplatCompositorInterface* GetSplats() const override
    {
        return Fake<SplatCompositorInterface>(3);
    }
    StripCompositorInterface* GetStrips() const override
    {
        return Fake<StripCompositorInterface>(4);
    }
    void UpdatePassVisibility(const Math::Camera&, int32_t parameter, int32_t pass) override
    {
        calls.push_back("UpdatePassVisibility " + std::to_string(parameter) + " " +
                        std::to_string(pass));
    }
    float GetLowestVisibleHeight(const Math::Frustum&,
                                 const TerrainFogReference* const*) const override
    {
        return 7.5f;
    }
    float GatherVisibleWater(const Math::Camera&, int32_t, int32_t pass,
                             std::vector<Math::Spheref>& spheres, Math::AABBf&) override
    {
        spheres.assign(2, Math::Spheref{});
        calls.push_back("GatherVisibleWater " + std::to_string(pass));
        return -2.0f;
    }
    void CollectTextureUse(std::vector<uint32_t>& ids) const override
    {
        ids.insert(ids.end(), {9, 3, 9, 1});
    }
    void Render(const Math::Camera&, const TerrainViewport& viewport, const TerrainLightList&,
                int32_t pass, bool morePasses) override
    {
        calls.push_back("Render " + std::to_string(pass) + " " + std::to_string(morePasses) + " " +
                        std::to_string(viewport.width));
    }
    void RenderWater(const Math::Camera&, int32_t, int32_t pass) override
    {
        calls.push_back("RenderWater " + std::to_string(pass));
    }

    std::vector<std::string> calls;

private:
    // Distinct pointers that are never followed.
    template <typename T>
    T* Fake(uintptr_t n) const
    {
        return reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(&m_slots[n]));
    }

    int* m_destroyed;
    alignas(16) char m_slots[8][16] = {};
};

TEST(TerrainPresentation, WithoutADrawingEverySlotAnswersNothing)
{
    const std::unique_ptr<Dirt::Terrain> terrain = MakeTerrain();
    ASSERT_NE(terrain, nullptr);
    Dirt::Terrain& t = *terrain;
    const Dirt::Terrain& view = t;
    EXPECT_EQ(t.GetRenderState(), nullptr);
    EXPECT_EQ(t.GetOverlay(), nullptr);
    EXPECT_EQ(view.GetOverlay(), nullptr);
    EXPECT_EQ(t.GetSplats(), nullptr);
    EXPECT_EQ(view.GetSplats(), nullptr);
    EXPECT_EQ(t.GetStrips(), nullptr);
    EXPECT_EQ(view.GetStrips(), nullptr);
    EXPECT_EQ(t.GetTiles(), nullptr);
    EXPECT_EQ(view.GetTiles(), nullptr);
    EXPECT_EQ(view.GetWaterReflection(), t.GetWaterReflection());

    const Math::Camera camera;
    t.Update();
    t.UpdatePassVisibility(camera, 0, 0);
    t.Render(camera, TerrainViewport{}, TerrainLightList{}, 0, false);
    t.RenderWater(camera, 0, 1);

    std::vector<Math::Spheref> spheres(3);
    Math::AABBf box;
    EXPECT_EQ(t.GatherVisibleWater(camera, 0, 1, spheres, box), kFloatMax);
    EXPECT_TRUE(spheres.empty());
    EXPECT_EQ(box.minimum.x, kFloatMax);
    EXPECT_EQ(box.maximum.y, -kFloatMax);

    // The lowest visible height is the fog's reference height, or 0 without one.
    const TerrainFogReference fog{12.5f};
    const TerrainFogReference* fogPointer = &fog;
    const TerrainFogReference* noFog = nullptr;
    EXPECT_EQ(t.GetLowestVisibleHeight(camera.GetFrustum(), &fogPointer), 12.5f);
    EXPECT_EQ(t.GetLowestVisibleHeight(camera.GetFrustum(), &noFog), 0.0f);
    EXPECT_EQ(t.GetLowestVisibleHeight(camera.GetFrustum(), nullptr), 0.0f);

    std::vector<uint32_t> ids = {5, 2, 5};
    t.CollectTextureUse(ids);
    EXPECT_EQ(ids, (std::vector<uint32_t>{2, 5}));
}

TEST(TerrainPresentation, AnAttachedDrawingAnswersEverySlot)
{
    const std::unique_ptr<Dirt::Terrain> terrain = MakeTerrain();
    ASSERT_NE(terrain, nullptr);
    Dirt::Terrain& t = *terrain;
    const Dirt::Terrain& view = t;
    int destroyed = 0;
    auto owned = std::make_unique<RecordingState>(&destroyed);
    RecordingState& state = *owned;
    t.AttachRenderState(std::move(owned));
    ASSERT_EQ(t.GetRenderState(), &state);

    EXPECT_EQ(t.GetOverlay(), state.GetOverlay());
    EXPECT_EQ(view.GetOverlay(), state.GetOverlay());
    EXPECT_EQ(t.GetTiles(), state.GetTiles());
    EXPECT_EQ(view.GetTiles(), state.GetTiles());
    EXPECT_EQ(t.GetSplats(), state.GetSplats());
    EXPECT_EQ(view.GetSplats(), state.GetSplats());
    EXPECT_EQ(t.GetStrips(), state.GetStrips());
    EXPECT_EQ(view.GetStrips(), state.GetStrips());
    EXPECT_NE(t.GetWaterReflection(), nullptr);
    EXPECT_EQ(view.GetWaterReflection(), t.GetWaterReflection());
    EXPECT_EQ(t.GetMaterial(), view.GetMaterial());

    const Math::Camera camera;
    TerrainViewport viewport;
    viewport.width = 640;
    t.Update();
    t.UpdatePassVisibility(camera, 4, 2);
    t.Render(camera, viewport, TerrainLightList{}, 3, true);
    t.RenderWater(camera, 0, 1);
    t.GetSimState().waterPassEnabled = false;  // the water drawing is switched off
    t.RenderWater(camera, 0, 1);
    std::vector<Math::Spheref> spheres;
    Math::AABBf box;
    EXPECT_EQ(t.GatherVisibleWater(camera, 0, 1, spheres, box), -2.0f);
    EXPECT_EQ(spheres.size(), 2u);
    EXPECT_EQ(t.GetLowestVisibleHeight(camera.GetFrustum(), nullptr), 7.5f);
    EXPECT_EQ(state.calls,
              (std::vector<std::string>{"Update", "UpdatePassVisibility 4 2", "Render 3 1 640",
                                        "RenderWater 1", "GatherVisibleWater 1"}));

    // The ids of the drawing, sorted, each once.
    std::vector<uint32_t> ids = {3};
    t.CollectTextureUse(ids);
    EXPECT_EQ(ids, (std::vector<uint32_t>{1, 3, 9}));

    // Detached: gone, and the slots answer nothing again.
    t.AttachRenderState(nullptr);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(t.GetOverlay(), nullptr);
    EXPECT_EQ(t.GetTiles(), nullptr);
}

// The channels of the 27 counters by name; -1 when the channel is missing.
float NewestSample(const char* name)
{
    for (int32_t id = 1; id <= static_cast<int32_t>(StatGraph::GetChannelCount()) + 64; ++id)
    {
        StatGraph::Channel channel;
        if (StatGraph::GetChannel(StatGraph::Handle(id), channel) && channel.name == name)
        {
            const size_t newest =
                (channel.writeIndex + channel.samples.size() - 1) % channel.samples.size();
            return channel.samples[newest];
        }
    }
    return -1.0f;
}

TEST(TerrainStats, SubmittingHandsEveryCounterToItsChannelAndResets)
{
    Dirt::CreateTerrainStatChannels();
    Dirt::CreateTerrainStatChannels();  // once a process
    for (int32_t i = 0; i < Dirt::kTerrainStatCount; ++i)
    {
        const auto stat = static_cast<Dirt::TerrainStat>(i);
        Dirt::AddTerrainStat(stat, static_cast<float>(i + 1));
        Dirt::AddTerrainStat(stat, 0.5f);
    }
    EXPECT_EQ(Dirt::GetTerrainStat(Dirt::TerrainStat::kWaterOcclusionCulled), 27.5f);
    Dirt::SubmitTerrainStats();
    for (int32_t i = 0; i < Dirt::kTerrainStatCount; ++i)
    {
        const auto stat = static_cast<Dirt::TerrainStat>(i);
        SCOPED_TRACE(Dirt::TerrainStatName(stat));
        EXPECT_EQ(NewestSample(Dirt::TerrainStatName(stat)), static_cast<float>(i + 1) + 0.5f);
        EXPECT_EQ(Dirt::GetTerrainStat(stat), 0.0f);
    }
    EXPECT_STREQ(Dirt::TerrainStatName(Dirt::TerrainStat::kChunksVisible), "TerrainChunksVisible");
}
// The drawing of the small terrain on the null device.
class RenderStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_device.Started()) << m_device.Reason();
        ASSERT_NE(m_terrain, nullptr);
        m_mirror = std::make_unique<Dirt::HeightMirror>(*m_terrain);
        const int32_t buffersBefore = m_device.Device().GetCallCounts().vertexBuffersCreated;
        auto state =
            std::make_unique<Dirt::TerrainRenderState>(*m_terrain, *m_mirror, m_device.Device());
        m_made = m_device.Device().GetCallCounts().vertexBuffersCreated - buffersBefore;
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

    drawtest::DeviceScope m_device;
    drawtest::LightingScope m_lighting;
    std::unique_ptr<Dirt::Terrain> m_terrain = drawtest::MakeDrawTerrain();
    std::unique_ptr<Dirt::HeightMirror> m_mirror;
    Dirt::TerrainRenderState* m_state = nullptr;
    int32_t m_made = 0;  // vertex sets the drawing made
    const Math::Camera m_camera =
        terrainshot::MakeCamera({0.0f, 120.0f, -40.0f}, {0.0f, 0.0f, 0.0f});
};

// The levels and the meshes are made once, with the drawing; later updates make none again.
// The save's level bytes come from the mirror while the drawing is attached.
TEST_F(RenderStateTest, LevelsAndMeshesAreMadeOnce)
{
    EXPECT_EQ(m_state->GetChunkCount(), 4u);
    EXPECT_EQ(m_made, 5);  // four ground meshes, the water of chunk (0, 0)
    for (int32_t i = 0; i < 4; ++i)
    {
        EXPECT_NE(m_state->GetChunks().GetChunks().Get(i % 2, i / 2)->mesh, nullptr) << i;
    }
    EXPECT_NE(m_state->GetChunks().GetChunks().Get(0, 0)->waterMesh, nullptr);
    EXPECT_EQ(m_state->GetChunks().GetChunks().Get(1, 1)->waterMesh, nullptr);
    EXPECT_EQ(m_terrain->GetCore().levelSource, m_mirror->GetHeightField());

    const int32_t buffers = m_device.Device().GetCallCounts().vertexBuffersCreated;
    m_terrain->Update();
    m_terrain->Update();
    EXPECT_EQ(m_device.Device().GetCallCounts().vertexBuffersCreated, buffers);
    // The mesh bounds span the ground: rows 0 to 64 rise from 0 to 16.
    EXPECT_EQ(m_state->GetMeshBounds().minimum.y, 0.0f);
    EXPECT_EQ(m_state->GetMeshBounds().maximum.y, 16.0f);

    m_terrain->AttachRenderState(nullptr);
    EXPECT_EQ(m_terrain->GetCore().levelSource, nullptr);
}

// A crater patched into the mirror reaches the mesh of its chunk at the next update; the other
// chunks keep theirs.
TEST_F(RenderStateTest, APatchRebuildsTheChunksItTouches)
{
    m_terrain->UpdatePassVisibility(m_camera, 0, 0);
    m_terrain->Update();
    const Dirt::TChunkGrid& chunks = m_state->GetChunks().GetChunks();
    const Math::AABBf far = chunks.Get(1, 1)->mesh->bounds;
    Dirt::TerrainHeightPatch crater;
    crater.x0 = 8;
    crater.z0 = 8;
    crater.width = 5;
    crater.height = 5;
    crater.heights.assign(25, -6.0f);
    ASSERT_TRUE(m_mirror->Apply(crater));
    EXPECT_EQ(chunks.Get(0, 0)->mesh->bounds.minimum.y, 0.0f) << "not before the update";
    m_terrain->Update();
    EXPECT_EQ(chunks.Get(0, 0)->mesh->bounds.minimum.y, -6.0f);
    EXPECT_EQ(m_state->GetMeshBounds().minimum.y, -6.0f);
    EXPECT_EQ(chunks.Get(1, 1)->mesh->bounds.minimum.y, far.minimum.y);
    EXPECT_EQ(chunks.Get(1, 1)->mesh->bounds.maximum.y, far.maximum.y);
    EXPECT_EQ(m_state->GetChunks().GetTree().GetLeaf(0, 0)->groundBox.minimum.y, -6.0f);
}

// The splat meshes of the chunks a patch touches are made again from the new heights.
TEST_F(RenderStateTest, APatchMovesTheSplatsOnIt)
{
    SplatCompositorInterface& splats = *m_terrain->GetSplats();
    SplatCompositorInterface::Handle made;
    splats.AddSplatAt(made, "scorch", {-21.0f, -21.0f}, {2.0f, 2.0f}, 0.0f,
                      SplatCompositorInterface::kWhite, false, false, false);
    ASSERT_FALSE(made.IsNull());
    Dirt::TT::RenderComposite& composite = m_state->GetComposite();
    Dirt::SplatChunkMesh& mesh =
        const_cast<Dirt::SplatChunkMesh&>(*composite.GetSplatMeshes().GetChunkMesh(0, 0));
    ASSERT_EQ(mesh.entries.size(), 1u);
    EXPECT_TRUE(mesh.outOfDate);
    const_cast<Dirt::SplatChunkMeshGrid&>(composite.GetSplatMeshes()).RebuildOutOfDate();
    ASSERT_FALSE(mesh.outOfDate);
    Dirt::TerrainHeightPatch crater;
    crater.x0 = 8;
    crater.z0 = 8;
    crater.width = 5;
    crater.height = 5;
    crater.heights.assign(25, -6.0f);
    ASSERT_TRUE(m_mirror->Apply(crater));
    m_terrain->Update();
    EXPECT_TRUE(mesh.outOfDate);
    EXPECT_FALSE(composite.GetSplatMeshes().GetChunkMesh(1, 1)->outOfDate);
}

// Only the last pass of a frame hands the counters to their channels and resets them.
TEST_F(RenderStateTest, TheLastPassOfAFrameSubmitsTheStatistics)
{
    const TerrainViewport viewport;
    const TerrainLightList lights{&m_lighting.Get()};
    m_terrain->Update();
    Dirt::ResetTerrainStats();
    Dirt::AddTerrainStat(Dirt::TerrainStat::kDecalRenderCalls, 5.0f);
    m_terrain->Render(m_camera, viewport, lights, 0, true);
    EXPECT_EQ(Dirt::GetTerrainStat(Dirt::TerrainStat::kDecalRenderCalls), 5.0f);
    EXPECT_EQ(Dirt::GetTerrainStat(Dirt::TerrainStat::kChunksVisible), 4.0f);
    m_terrain->Render(m_camera, viewport, lights, 2, false);
    EXPECT_EQ(Dirt::GetTerrainStat(Dirt::TerrainStat::kDecalRenderCalls), 0.0f);
    EXPECT_EQ(Dirt::GetTerrainStat(Dirt::TerrainStat::kChunksVisible), 0.0f);
    EXPECT_EQ(NewestSample("TerrainDecalRenderCalls"), 5.0f);
    EXPECT_EQ(NewestSample("TerrainChunksVisible"), 4.0f);
}
// The overlay covers the world, one tile a chunk; the play area takes the palette's colours,
// the rim around it keeps 0x10000000.
TEST_F(RenderStateTest, TheOverlayPaintsThePlayAreaAndKeepsTheRim)
{
    Dirt::OverlayTexture& overlay = m_state->GetOverlayTexture();
    ASSERT_TRUE(overlay.IsAvailable());
    EXPECT_EQ(m_terrain->GetOverlay(), &overlay);
    EXPECT_EQ(overlay.GetRegion(), (Dirt::SampleRect{2, 61, 2, 61}));  // 60 of 64 texels
    EXPECT_EQ(m_terrain->GetSimState().overlayTexelRect, overlay.GetRegion());
    const std::vector<uint8_t> map(60 * 60, 1);
    const uint32_t palette[2] = {0x00000000u, 0xC0FF2020u};
    ASSERT_TRUE(m_terrain->GetOverlay()->Update(map.data(), 60, 60, palette, 2));
    const std::vector<uint32_t>& corner = overlay.GetTileTexels(0, 0);
    ASSERT_EQ(corner.size(), size_t{overlay.GetTileWidth()} * overlay.GetTileHeight());
    const size_t side = overlay.GetTileWidth();
    EXPECT_EQ(corner[0], Dirt::OverlayTexture::kOutsideColour);
    EXPECT_EQ(corner[1 * side + 1], Dirt::OverlayTexture::kOutsideColour);
    EXPECT_EQ(corner[2 * side + 2], palette[1]);
    EXPECT_EQ(overlay.GetTileTexels(1, 1).back(), Dirt::OverlayTexture::kOutsideColour);
}
// The water pass draws the water mesh of the one wet chunk, through its occlusion query (the
// null device's answers are in at once).
TEST_F(RenderStateTest, TheWaterPassDrawsTheWetChunk)
{
    m_terrain->Update();
    ASSERT_TRUE(m_device.Device().BeginScene());
    Dirt::ResetTerrainStats();
    const int32_t before = m_device.Device().GetCallCounts().drawItems;
    m_terrain->RenderWater(m_camera, 0, 1);
    EXPECT_EQ(m_state->GetWaterChunksDrawn(), 1);
    EXPECT_EQ(m_device.Device().GetCallCounts().drawItems - before, 1);
    EXPECT_EQ(Dirt::GetTerrainStat(Dirt::TerrainStat::kWaterVisible), 1.0f);
    m_terrain->RenderWater(m_camera, 0, 1);  // the same camera: the query's answer is used
    EXPECT_EQ(m_state->GetWaterChunksDrawn(), 1);
    m_device.Device().EndScene();
    EXPECT_EQ(m_device.Device().GetCallCounts().refusedDraws, 0);

    std::vector<Math::Spheref> spheres;
    Math::AABBf box;
    EXPECT_EQ(m_terrain->GatherVisibleWater(m_camera, 0, 1, spheres, box), 4.0f);
    EXPECT_EQ(spheres.size(), 1u);
    EXPECT_EQ(box.maximum.y, 4.0f);
}
// The lowest visible height is the lowest ground box of the world view's visible chunks, at
// least the fog's reference height; without a visible chunk the reference height.
TEST_F(RenderStateTest, TheLowestVisibleHeightComesFromTheWorldView)
{
    const TerrainFogReference* none = nullptr;
    EXPECT_EQ(m_terrain->GetLowestVisibleHeight(m_camera.GetFrustum(), &none), 0.0f)
        << "no view yet";
    m_terrain->UpdatePassVisibility(m_camera, 0, 0);
    struct Case
    {
        float reference;
        float lowest;
    };
    for (const Case c : {Case{-5.0f, 0.0f}, Case{3.0f, 3.0f}})
    {
        const TerrainFogReference fog{c.reference};
        const TerrainFogReference* pointer = &fog;
        EXPECT_EQ(m_terrain->GetLowestVisibleHeight(m_camera.GetFrustum(), &pointer), c.lowest)
            << c.reference;
    }
    // A frustum that sees none of the ground: the camera looking up.
    const Math::Camera up = terrainshot::MakeCamera({0.0f, 500.0f, 0.0f}, {0.0f, 900.0f, 10.0f});
    const TerrainFogReference fog{-5.0f};
    const TerrainFogReference* pointer = &fog;
    EXPECT_EQ(m_terrain->GetLowestVisibleHeight(up.GetFrustum(), &pointer), -5.0f);
}
// A change made through the terrain's tile compositor reaches the terrain texture object's
// chunks, which the save writes: read back into a compositor, the chunk's usage is the new one.
TEST_F(RenderStateTest, TileChangesReachTheSavedChunks)
{
    Dirt::TileCompositorInterface& tiles = *m_terrain->GetTiles();
    EXPECT_EQ(tiles.GetChunkColumns(), 2u);
    tiles.SetChunkLayerUsage(1, 1, 0x05);
    EXPECT_EQ(m_state->GetComposite().GetChunkLayerUsage(1, 1), 0x05);

    fs::RamStream out;
    out.Open(0);
    {
        fs::Chunky writer(out, fs::Chunky::kPlatformNative);
        m_terrain->GetCore().terrainTexture->GetComposite().Save(writer);
    }
    fs::RamStream in;
    in.Attach(out.GetBuffer(), out.GetBufferLength());
    fs::Chunky reader(in, fs::Chunky::kPlatformNative);
    Dirt::TerrainTextureSettings settings;
    Dirt::TT::RenderComposite read(settings, nullptr);
    read.SetChunkGrid(2, 2);
    read.Load(reader);
    EXPECT_EQ(read.GetChunkLayerUsage(1, 1), 0x05);
    EXPECT_EQ(read.GetChunkLayerUsage(0, 1), m_state->GetComposite().GetChunkLayerUsage(0, 1));
}

std::vector<uint8_t> SaveWhole(const Dirt::Terrain& terrain)
{
    fs::RamStream stream;
    stream.Open(0);
    {
        fs::Chunky writer(stream, fs::Chunky::kPlatformNative);
        Dirt::SaveTerrain(writer, terrain);
    }
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

std::unique_ptr<Dirt::Terrain> LoadWhole(const std::vector<uint8_t>& bytes)
{
    fs::RamStream stream;
    stream.Attach(bytes.data(), bytes.size());
    fs::Chunky reader(stream, fs::Chunky::kPlatformNative);
    return Dirt::LoadTerrain(reader, nullptr, true);
}

// Strips edited through the terrain reach its saved chunks. The saved terrain loads and saves
// to the same bytes both without a drawing (the strips' chunk carried as it was read) and with
// one (the strips read, filed and written again), and the drawing answers with the strips.
TEST_F(RenderStateTest, EditedStripsSaveLoadAndSaveToTheSameBytes)
{
    StripCompositorInterface& strips = *m_terrain->GetStrips();
    const std::vector<Math::Vector2f> road{{-20, -5}, {-5, 0}, {5, 2}, {20, 10}};
    const auto first = strips.AddStrip("roads/mud", road, 3.0f);
    const auto second = strips.AddStrip("track", {{-20, 12}, {-8, 12}, {4, 13}, {16, 14}}, 2.0f);
    ASSERT_FALSE(first.IsNull());
    ASSERT_FALSE(second.IsNull());
    strips.SetStripLayer(first, 4);
    strips.SetStripColours(second, {{0.0f, 0x00FFFFFF}, {1.0f, 0xFF804020}});
    strips.GetStripCurve(first)->SetPointsAndValues(road, {1, 2, 3, 4}, {0, 0, 0, 0});
    strips.RefreshStrip(first);
    strips.SetStripMirror(strips.CloneStrip(second), true);

    const std::vector<uint8_t> saved = SaveWhole(*m_terrain);
    const std::unique_ptr<Dirt::Terrain> headless = LoadWhole(saved);
    ASSERT_NE(headless, nullptr);
    EXPECT_EQ(headless->GetStrips(), nullptr);
    EXPECT_EQ(SaveWhole(*headless), saved);

    Dirt::HeightMirror mirror(*headless);
    headless->AttachRenderState(
        std::make_unique<Dirt::TerrainRenderState>(*headless, mirror, m_device.Device()));
    StripCompositorInterface::HandleVector listed;
    ASSERT_NE(headless->GetStrips(), nullptr);
    headless->GetStrips()->ListStrips(listed);
    EXPECT_EQ(listed.size(), 3u);
    int32_t layer = 0;
    EXPECT_TRUE(headless->GetStrips()->GetStripLayer(headless->GetStrips()->FindStrip(1), layer));
    EXPECT_EQ(layer, 4);
    EXPECT_EQ(SaveWhole(*headless), saved);
    headless->AttachRenderState(nullptr);
}
}  // namespace

namespace
{
// Records the rectangles it is asked about and sees those right of x = 0.
class RightHalfVisible final : public TerrainVis::VisibilityInterface
{
public:
    bool IsVisible(float minX, float minZ, float maxX, float maxZ) const override
    {
        asked.push_back({minX, minZ, maxX, maxZ});
        return minX > 0.0f;
    }
    mutable std::vector<std::vector<float>> asked;
};

// A splat waiting to become visible is shown once the predicate sees the box around its
// turned rectangle; the others are left as they are.
TEST_F(RenderStateTest, PendingSplatsAppearWhenSeen)
{
    SplatCompositorInterface& splats = *m_terrain->GetSplats();
    constexpr uint32_t kPending =
        SplatCompositorInterface::kFlagHidden | SplatCompositorInterface::kFlagPendingVisible;
    const auto add = [&](float x, float angle)
    {
        SplatCompositorInterface::Handle made;
        splats.AddSplatAt(made, "scorch", {x, 0.0f}, {4.0f, 2.0f}, angle,
                          SplatCompositorInterface::kWhite, false, false, false);
        EXPECT_FALSE(made.IsNull());
        splats.SetFlags(made, kPending);
        return made;
    };
    const SplatCompositorInterface::Handle left = add(-10.0f, 0.0f);
    const SplatCompositorInterface::Handle right = add(10.0f, 1.5707964f);
    const SplatCompositorInterface::Handle shown = add(20.0f, 0.0f);
    splats.SetFlags(shown, 0);

    RightHalfVisible visibility;
    m_terrain->UpdateSplatVisibility(visibility);
    ASSERT_EQ(visibility.asked.size(), 2u);
    uint32_t flags = 0;
    ASSERT_TRUE(splats.GetFlags(left, flags));
    EXPECT_EQ(flags, kPending);
    ASSERT_TRUE(splats.GetFlags(right, flags));
    EXPECT_EQ(flags, 0u);
    // Turned a quarter: 2 across x, 4 along z (the default splat is square).
    const std::vector<float>& box =
        visibility.asked[0][0] > 0.0f ? visibility.asked[0] : visibility.asked[1];
    EXPECT_NEAR(box[0], 9.0f, 1e-5f);
    EXPECT_NEAR(box[1], -2.0f, 1e-5f);
    EXPECT_NEAR(box[2], 11.0f, 1e-5f);
    EXPECT_NEAR(box[3], 2.0f, 1e-5f);
}
}  // namespace
