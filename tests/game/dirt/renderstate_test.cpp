// The terrain's presentation slots with and without an attached drawing, and the statistics
// counters handed to their channels.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/camera.h"
#include "engine/util/statgraph.h"
#include "game/dirt/terrain.h"
#include "game/dirt/terraindata.h"
#include "game/dirt/terrainstats.h"
#include "game/dirt/terrainviewtypes.h"
#include "game/dirt/tiles.h"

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
}  // namespace
