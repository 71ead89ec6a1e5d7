// The terrain and water visuals over a small built terrain and its height mirror: bounds, view
// masks and render classes, the ground's passes per view class with one update a frame, rays
// and spheres, the rain splash placement, and the area kill of visual-only animator visuals.
#include "game/viz/terrainvisual.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/terrainfixture.h"
#include "engine/math/camera.h"
#include "engine/util/dcakey.h"
#include "engine/util/random.h"
#include "game/dirt/heightmirror.h"
#include "game/dirt/terrain.h"
#include "game/dirt/terrainmaterial.h"
#include "game/dirt/terrainrenderstateinterface.h"
#include "game/simvis/animatortestmodels.h"
#include "game/simvis/animatorvisual.h"
#include "game/viz/rainsplashground.h"
#include "game/viz/vizfactory.h"
#include "game/viz/vizmanager.h"
#include "game/viz/vizview.h"
#include "shared/renderanim/atmospherestate.h"
#include "shared/renderanim/lightmanager.h"
#include "shared/renderanim/rainsplashmaker.h"
#include "shared/renderanim/rendermodelinstance.h"

namespace
{
// Counts what the terrain hands to its drawing.
class CountingRenderState final : public Dirt::TerrainRenderStateInterface
{
public:
    // One ground update a frame is expected however many passes are drawn, so the tests compare
    // this count with frames, not with passes.
    int32_t updates = 0;
    // Holds the pass numbers in call order, so a comparison also checks the order: {2, 0} is a
    // shadow pass followed by a world pass.
    std::vector<int32_t> passes;       // Render
    std::vector<int32_t> waterPasses;  // RenderWater

    void Update() override { ++updates; }
    TerrainOverlayInterface* GetOverlay() const override { return nullptr; }
    Dirt::TileCompositorInterface* GetTiles() const override { return nullptr; }
    SplatCompositorInterface* GetSplats() const override { return nullptr; }
    StripCompositorInterface* GetStrips() const override { return nullptr; }
    void UpdatePassVisibility(const Math::Camera&, int32_t, int32_t) override {}
    // The 0 returned here and by GatherVisibleWater is a neutral answer; the tests look only at
    // the update count and the two pass lists.
    float GetLowestVisibleHeight(const Math::Frustum&,
                                 const TerrainFogReference* const*) const override
    {
        return 0.0f;
    }
    float GatherVisibleWater(const Math::Camera&, int32_t, int32_t, std::vector<Math::Spheref>&,
                             Math::AABBf&) override
    {
        return 0.0f;
    }
    void CollectTextureUse(std::vector<uint32_t>&) const override {}
    void Render(const Math::Camera&, const TerrainViewport&, const TerrainLightList&, int32_t pass,
                bool) override
    {
        passes.push_back(pass);
    }
    void RenderWater(const Math::Camera&, int32_t, int32_t pass) override
    {
        waterPasses.push_back(pass);
    }
};

// A view that does nothing but report the class it was built with, since that class is what picks
// the pass. The camera stays at its defaults; CountingRenderState ignores it.
class ClassView final : public Viz::View
{
public:
    explicit ClassView(int32_t viewClass) : m_viewClass(viewClass) {}
    const Math::Camera& GetCamera() const override { return m_camera; }
    void SetRenderTarget(Viz::RenderTarget*) override {}
    void SetDepthStencil(Viz::DepthStencil*) override {}
    void BeginRender() override {}
    bool EndRender() override { return true; }
    int32_t GetViewClass() const override { return m_viewClass; }

private:
    int32_t m_viewClass;
    Math::Camera m_camera;
};

// A splash queue held in plain vectors, so that a test can set up entries by hand and read back
// what the placement wrote. An index means the same splash in `pending` and in `materials`.
class FakeSplashes final : public RainSplashPlacement
{
public:
    bool enabled = true;
    std::vector<Pending> pending;
    std::vector<std::string> materials;

    bool AreSplashesEnabled() const override { return enabled; }
    int32_t GetPendingCount() const override { return static_cast<int32_t>(pending.size()); }
    Pending& GetPending(int32_t index) override { return pending[static_cast<size_t>(index)]; }
    void SetPendingMaterial(int32_t index, const char* material) override
    {
        // Sized to the whole queue before the write, so one call is enough to give each splash an
        // entry. Names set earlier are kept, and a splash that was never given a material reads as
        // "".
        materials.resize(pending.size());
        materials[static_cast<size_t>(index)] = material;
    }
};

Dictionary::Key Key(const char* text)
{
    return Dictionary::Instance().GetKey(text);
}

class TerrainVisualTest : public ::testing::Test
{
protected:
    // The manager has to exist before Build, which adds the visuals to it.
    void SetUp() override { ASSERT_TRUE(Viz::Manager::Initialize()); }
    void TearDown() override
    {
        // The placement is a static pointer and a test may have set it to a local of its own,
        // which is gone by now. Clearing it keeps the next test from drawing into a dead object.
        TerrainVisual::SetRainSplashPlacement(nullptr);
        Viz::Manager::Shutdown();
    }

    // A flat ground 512 wide and 256 long at the height, flooded at `water` when asked.
    void Build(float height, bool flooded = false, float water = 0.0f)
    {
        // Samples sit on the corners of the cells, so each side needs one more than its length:
        // 513 by 257 samples span 512 by 256.
        std::unique_ptr<Dirt::TerrainData> data =
            corvanetest::MakeTerrainData(513, 257, [height](uint32_t, uint32_t) { return height; });
        if (flooded)
        {
            corvanetest::FloodTerrainData(*data, water);
        }
        m_terrain = Dirt::BuildTerrain(*data);
        // A failed ASSERT returns from Build alone; the calling test is marked as failed but
        // carries on after the call.
        ASSERT_NE(m_terrain, nullptr);
        m_mirror = std::make_unique<Dirt::HeightMirror>(*m_terrain);
        auto state = std::make_unique<CountingRenderState>();
        // The plain pointer is taken before the move, as `state` is null afterwards and the
        // terrain owns the object.
        m_state = state.get();
        m_terrain->AttachRenderState(std::move(state));
        CreateTerrainVisuals(*Viz::Manager::Instance(), m_terrain.get(), m_mirror.get());
        std::vector<Viz::Object*> objects;
        // The new visuals are found by listing the manager's objects, so the manager may hold
        // nothing but terrain visuals at this point: another kind of object fails the cast below.
        Viz::Manager::Instance()->GetAllObjects(objects);
        for (Viz::Object* object : objects)
        {
            auto* visual = dynamic_cast<TerrainVisual*>(object);
            ASSERT_NE(visual, nullptr);
            (visual->IsWater() ? m_water : m_ground) = visual;
        }
        ASSERT_NE(m_ground, nullptr);
        ASSERT_NE(m_water, nullptr);
    }
    // Reads the mask from the manager's record of the object, not from the visual itself.
    uint32_t MaskOf(const TerrainVisual* visual) const
    {
        return Viz::Manager::Instance()->GetRecord(visual->GetId())->viewMask;
    }

    // The terrain outlives the manager's objects: the manager shuts down first in TearDown,
    // the members go after it.
    std::unique_ptr<Dirt::Terrain> m_terrain;
    // Declared after the terrain it was built from, so it is destroyed before it.
    std::unique_ptr<Dirt::HeightMirror> m_mirror;
    CountingRenderState* m_state = nullptr;  // owned by the terrain
    // Neither this nor m_water owns its visual; both are stale once the manager shuts down.
    TerrainVisual* m_ground = nullptr;
    TerrainVisual* m_water = nullptr;
};
}  // namespace

TEST_F(TerrainVisualTest, BoundsViewMasksAndRenderClasses)
{
    Build(0.0f);
    EXPECT_STREQ(m_ground->GetName(), "[terrain]");
    EXPECT_STREQ(m_water->GetName(), "[water]");
    for (const TerrainVisual* visual : {m_ground, m_water})
    {
        // The ground is centred on the origin: 512 wide gives x from -256 to 256, and 256 long
        // gives z from -128 to 128. The height runs up to 1024 although this ground is flat at 0,
        // so the box is no tight fit.
        const Viz::ObjectRecord& record = *Viz::Manager::Instance()->GetRecord(visual->GetId());
        EXPECT_EQ(record.bounds.minimum, (Math::Vector3f{-256.0f, 0.0f, -128.0f}));
        EXPECT_EQ(record.bounds.maximum, (Math::Vector3f{256.0f, 1024.0f, 128.0f}));
        EXPECT_EQ(record.updatePriority, TerrainVisual::kUpdatePriority);
        EXPECT_NE(record.state & Viz::kStateStage4, 0);
    }
    // The ground is in the world, shadow and reflection classes; the water never reflects.
    EXPECT_EQ(MaskOf(m_ground), 0xFu);
    // 0x9 has bits 0 and 3 set, so the water lacks bits 1 and 2 of the ground's 0xF.
    EXPECT_EQ(MaskOf(m_water), 0x9u);
    EXPECT_EQ(m_ground->GetRenderClass(Viz::kWorldView), 4);
    EXPECT_EQ(m_water->GetRenderClass(Viz::kWorldView), 3) << "no water on this ground";
}

TEST_F(TerrainVisualTest, WaterClassFollowsTheWaterOfTheGround)
{
    // The water at 1 stands above the ground at -2, which moves the water visual from class 3,
    // seen on dry ground, to class 5.
    Build(-2.0f, true, 1.0f);
    EXPECT_EQ(m_water->GetRenderClass(Viz::kWorldView), 5);
}

TEST_F(TerrainVisualTest, PassPerViewClassAndOneGroundUpdateAFrame)
{
    struct Case
    {
        int32_t viewClass;
        const char* technique;
        int32_t mode;
    };
    // The view class decides the mode, except that "depthprepass" turns the world view's 0 into 3.
    // "minimal" changes nothing, and class 7, which is none of the named ones here, gets the plain
    // mode 0.
    const Case cases[] = {
        {Viz::kWorldView, nullptr, 0},           {Viz::kWorldView, "depthprepass", 3},
        {Viz::kWorldView, "minimal", 0},         {Viz::kShadowView, nullptr, 2},
        {Viz::kWaterReflectionView, nullptr, 1}, {7, nullptr, 0},
    };
    for (const Case& c : cases)
    {
        // A null technique becomes a default-built key, the same key the Render calls below pass.
        const Dictionary::Key technique =
            c.technique != nullptr ? Key(c.technique) : Dictionary::Key();
        EXPECT_EQ(TerrainVisual::RenderModeFor(c.viewClass, technique), c.mode) << c.viewClass;
    }

    Build(0.0f);
    ClassView shadow(Viz::kShadowView);
    ClassView world(Viz::kWorldView);
    // The shadow pass goes first on purpose: the one update must come with the first ground pass
    // of the frame, whatever its class, and the world pass after it must not add another.
    m_ground->Render(&shadow, nullptr, Dictionary::Key());
    m_ground->Render(&world, nullptr, Dictionary::Key());
    m_water->Render(&world, nullptr, Dictionary::Key());
    EXPECT_EQ(m_state->passes, (std::vector<int32_t>{2, 0}));
    EXPECT_EQ(m_state->waterPasses, (std::vector<int32_t>{0}));
    EXPECT_EQ(m_state->updates, 1) << "once in the frame, before its first pass";

    // The manager's update starts a new frame, so the next ground pass updates the render state
    // again and the count goes from 1 to 2.
    Viz::Manager::Instance()->Update(0.1f);
    m_ground->Render(&world, nullptr, Dictionary::Key());
    EXPECT_EQ(m_state->updates, 2);
    m_ground->Update(0.25f, false);
    EXPECT_EQ(m_ground->GetLastDt(), 0.25f);
}

TEST_F(TerrainVisualTest, RaysAndSpheresFromTheMirror)
{
    // With the ground at -5, a ray going straight down from 100 travels 105 before it hits.
    Build(-5.0f);
    float distance = 0.0f;
    EXPECT_TRUE(
        m_ground->IntersectRay({{10.0f, 100.0f, 20.0f}, {0.0f, -1.0f, 0.0f}}, distance, false));
    EXPECT_NEAR(distance, 105.0f, 1e-3f);
    EXPECT_FALSE(
        m_ground->IntersectRay({{10.0f, 100.0f, 20.0f}, {0.0f, 1.0f, 0.0f}}, distance, false));
    // This sphere spans heights -6 to 0 and so reaches the ground at -5; the next one ends at 7,
    // well above it.
    EXPECT_TRUE(m_ground->IntersectsSphere({{0.0f, -3.0f, 0.0f}, 3.0f}));
    EXPECT_FALSE(m_ground->IntersectsSphere({{0.0f, 10.0f, 0.0f}, 3.0f}));
    EXPECT_TRUE(m_ground->IsVisibleIn(Math::Frustum{}));

    // Without a mirror there are no heights to test against, so the same ray and sphere that hit
    // above must both miss.
    TerrainVisual unmirrored(m_terrain.get(), nullptr, false);
    EXPECT_FALSE(
        unmirrored.IntersectRay({{10.0f, 100.0f, 20.0f}, {0.0f, -1.0f, 0.0f}}, distance, false));
    EXPECT_FALSE(unmirrored.IntersectsSphere({{0.0f, -3.0f, 0.0f}, 3.0f}));
}

// The mend: a placed flag marks the splashes on the ground, so ground below 0 gets them too.
TEST_F(TerrainVisualTest, SplashesArePlacedOnGroundBelowZeroOnce)
{
    Build(-5.0f, true, -20.0f);  // dry: the water lies below the ground
    FakeSplashes splashes;
    splashes.pending.resize(3);
    splashes.pending[0].x = 10.0f;
    splashes.pending[1].x = -20.0f;
    splashes.pending[1].height = 2.0f;  // an object's surface above the ground holds it
    splashes.pending[2].placed = true;  // placed by an object already
    // Lower than the ground at -5, so if the flag were ignored the placement would raise this
    // splash and the check on -40 below would fail.
    splashes.pending[2].height = -40.0f;
    TerrainVisual::SetRainSplashPlacement(&splashes);

    ClassView world(Viz::kWorldView);
    ClassView shadow(Viz::kShadowView);
    // The water and shadow passes are drawn before the ground's world pass; afterwards the splash
    // would be placed already and the check would prove nothing.
    m_water->Render(&world, nullptr, Dictionary::Key());
    m_ground->Render(&shadow, nullptr, Dictionary::Key());
    EXPECT_FALSE(splashes.pending[0].placed) << "neither the water nor a shadow pass places";

    m_ground->Render(&world, nullptr, Dictionary::Key());
    EXPECT_TRUE(splashes.pending[0].placed);
    // The ground's own height, as the water at -20 lies beneath it.
    EXPECT_EQ(splashes.pending[0].height, -5.0f);
    EXPECT_NEAR(splashes.pending[0].normal.y, 1.0f, 1e-5f);
    ASSERT_EQ(splashes.materials.size(), 3u);
    EXPECT_EQ(splashes.materials[0], "default") << "no material under it";
    // Its surface at 2 is higher than the ground at -5, so the splash is left for the object and
    // stays unplaced.
    EXPECT_FALSE(splashes.pending[1].placed);
    EXPECT_EQ(splashes.pending[2].height, -40.0f);
    EXPECT_EQ(splashes.materials[2], "");

    // A second pass leaves the placed ones alone.
    splashes.materials.assign(3, "");
    // The result counts the splashes placed by this call. It is 0 because entries 0 and 2 carry
    // the flag and entry 1 is still held by its higher surface.
    EXPECT_EQ(PlaceRainSplashes(splashes, *m_mirror, m_terrain->GetMaterial()), 0);
    EXPECT_EQ(splashes.materials[0], "");
    splashes.enabled = false;
    // Makes the first splash placeable again, so that the 0 below can come only from the switch.
    splashes.pending[0].placed = false;
    EXPECT_EQ(PlaceRainSplashes(splashes, *m_mirror, m_terrain->GetMaterial()), 0);
}

TEST_F(TerrainVisualTest, SplashMaterialsOfGroundAndWater)
{
    Build(-5.0f, true, 1.0f);
    // Two cells side by side over the 512 width, meeting at x = 0. The left one holds index 0,
    // "mud"; the right one holds 255, which stands for no material.
    std::unique_ptr<Dirt::TerrainMaterial> material =
        Dirt::TerrainMaterial::Make(512.0f, 256.0f, {"mud"}, 2, 1, {0, 255});
    ASSERT_NE(material, nullptr);
    FakeSplashes splashes;
    splashes.pending.resize(1);
    EXPECT_EQ(PlaceRainSplashes(splashes, *m_mirror, material.get()), 1);
    // The water at 1 covers the ground at -5, so the splash gets "water" whatever the material map
    // says.
    EXPECT_EQ(splashes.materials[0], "water");
    EXPECT_EQ(splashes.pending[0].height, 1.0f) << "the water surface";

    // Dry ground: the material of the cell, or "default" where the map has none.
    m_terrain.reset();
    // Build checks that it found both visuals; pointers left over from the first ground would let
    // that check pass wrongly.
    m_ground = m_water = nullptr;
    // A fresh manager holds none of the first ground's visuals, so Build picks up only the new
    // pair.
    Viz::Manager::Shutdown();
    ASSERT_TRUE(Viz::Manager::Initialize());
    Build(-5.0f, true, -20.0f);
    // Fresh entries, because a splash still flagged as placed from the first ground would be
    // passed over.
    splashes.pending.assign(2, {});
    splashes.pending[0].x = -100.0f;
    splashes.pending[1].x = 100.0f;
    // x = -100 falls in the left cell and x = 100 in the right one, which gives "mud" and
    // "default".
    EXPECT_EQ(PlaceRainSplashes(splashes, *m_mirror, material.get()), 2);
    EXPECT_EQ(splashes.materials[0], "mud");
    EXPECT_EQ(splashes.materials[1], "default");
}

namespace
{
// Props and units with "Health" and the event "Death", whose triggers are counted.
class AreaKillTest : public animtest::Fixture
{
protected:
    class DeathCounter final : public dca::DataBP::Callback
    {
    public:
        int32_t deaths = 0;
        void OnChanged(dca::Context*, dca::Data& data, int32_t) override
        {
            // The callback also runs for changes other than a death, so only calls that find the
            // event active are counted.
            deaths += data.IsEventActive(dca::GetKey("Death")) ? 1 : 0;
        }
    };
    // Creates and loads nothing, as the tests build their visuals themselves. Its real work is
    // DestroyObject, through which the manager frees the objects added with this factory.
    class KeepingFactory final : public Viz::Factory
    {
    public:
        Viz::Object* CreateObject(const char*, int32_t, int32_t, void*) override { return nullptr; }
        void DestroyObject(Viz::Object* object) override { delete object; }
        fs::ChunkId GetChunkId() const override { return fs::ChunkId("TEST"); }
        Viz::Object* LoadObject(fs::Chunky&, int32_t) override { return nullptr; }
        void SaveObject(fs::Chunky&, Viz::Object*) override {}
        bool CanSave() const override { return false; }
    };

    void SetUp() override
    {
        Fixture::SetUp();
        // Health ranges from 0 to 1000 and starts at 100, the value the test expects on props that
        // were not hit.
        std::unique_ptr<ra::RenderModel> model = animtest::MakeModel(
            {"DATA:art\\props\\barrel", {}, {}, {{"Health", 0.0f, 1000.0f, false, 100.0f}}});
        model->GetModelData().data.AddEvent(dca::GetKey("Death"));
        ra::RenderModelPostLoad(*model);
        // release() hands the model over to the warehouse, so the fixture must not free it.
        ASSERT_NE(Inv::Warehouse::Instance().AddResource(model.release(),
                                                         ra::RenderModelTypeInfo::Instance()),
                  nullptr);
        WriteAbp("art/props/barrel.abp", "model = { 'art/props/barrel' }\n");
        ASSERT_TRUE(Viz::Manager::Initialize());
        m_factory = new KeepingFactory;
        Viz::Manager::Instance()->RegisterFactory(m_factory, "test");
    }
    void TearDown() override
    {
        // The reverse of SetUp: the visuals go with the manager while the fixture they were built
        // on is still up.
        Viz::Manager::Shutdown();
        Fixture::TearDown();
    }

    // Puts a barrel at the point. Entity 0 makes it visual only; another number, such as 12, ties
    // it to a simulated unit, which the area kill spares.
    AnimatorVisual* Place(const Math::Vector3f& at, int32_t entity)
    {
        Math::Matrix43f transform = Math::Matrix43f::Identity();
        transform.SetRow(3, at);
        auto* visual = new AnimatorVisual(-1, Blueprint("art\\props\\barrel"), transform, 7u);
        // From here on the manager owns the visual and destroys it through m_factory; the caller
        // gets a plain pointer to look at.
        EXPECT_EQ(visual, Viz::Manager::Instance()->AddObject(visual, m_factory));
        visual->Initialise();
        visual->SetEntityInfo(entity);
        return visual;
    }

    KeepingFactory* m_factory = nullptr;  // owned by the manager
};
}  // namespace

TEST_F(AreaKillTest, KillsVisualOnlyPropsOnceAndSparesSimulatedUnits)
{
    // Against the sphere of radius 5 at the origin, the unit sits at the centre and the prop 1
    // away, both inside, while `far` at 50 is outside. Only the prop meets both conditions.
    AnimatorVisual* unit = Place({0.0f, 0.0f, 0.0f}, 12);
    AnimatorVisual* prop = Place({1.0f, 0.0f, 0.0f}, 0);
    AnimatorVisual* far = Place({50.0f, 0.0f, 0.0f}, 0);
    const dca::Key health = dca::GetKey("Health");
    ASSERT_EQ(prop->GetVariable(health), 100.0f);
    ASSERT_NE(prop->GetPrimary(), nullptr);
    DeathCounter counter;
    // The counter is a local, so it must be removed again before the test ends; the visual
    // outlives it until TearDown.
    prop->GetPrimary()->GetData().AddChangeCallback(&counter);

    const Math::Spheref sphere{{0.0f, 0.0f, 0.0f}, 5.0f};
    EXPECT_EQ(KillVisualsInSphere(sphere), 1);
    EXPECT_EQ(prop->GetVariable(health), 0.0f);
    EXPECT_EQ(counter.deaths, 1);
    EXPECT_EQ(unit->GetVariable(health), 100.0f) << "driven by the simulation";
    EXPECT_EQ(far->GetVariable(health), 100.0f) << "outside the sphere";

    // The prop's health is already 0, so it is neither counted nor sent a second "Death".
    EXPECT_EQ(KillVisualsInSphere(sphere), 0) << "already dead";
    EXPECT_EQ(counter.deaths, 1);
    prop->GetPrimary()->GetData().RemoveChangeCallback(&counter);
}

// The rain splash maker's queue lands through the ground's world pass: on the ground below 0
// with the ground's normal and the "default" effect, and on the water with the water's.
TEST_F(TerrainVisualTest, TheMakersPendingSplashesLandOnGroundAndWater)
{
    Build(-5.0f, true, 1.0f);  // flooded: the water at 1 covers the ground
    const std::string path = ::testing::TempDir() + "terrainvisual_rainsplashes.lua";
    // The stream is a temporary, closed at the end of this statement, so the whole script is on
    // disk before the maker reads it.
    std::ofstream(path) << R"(
EmitterTileSize = 64
SplashEffects = {
  { name = "ground", billboard = { texture = "a", endSize = { 1, 1 } } },
  { name = "ripple", followsurface = { texture = "a", endSize = { 1, 1 } },
                     billboard = { texture = "a", endSize = { 1, 1 } } },
}
WeatherTypes = { { id = "rain1", displayName = "Rain" } }
MaterialID_Mappings = { { "default", { "ground" } }, { "water", { "ripple" } } }
)";
    // Created before the maker and destroyed after the inner block, so the maker never outlives
    // the light manager.
    ASSERT_TRUE(LightManager::Create());
    {
        // A fixed seed keeps the splashes the same from run to run.
        Random random(3);
        ra::Atmosphere atmosphere;
        atmosphere.GetData().weather.weatherType = "rain1";
        atmosphere.GetData().weather.splashRate = 10.0f;
        ra::RainSplashMaker maker(random, path);
        maker.SetAtmosphere(&atmosphere);
        maker.Update(0.05f);
        Math::Camera camera;
        maker.PrepareFrame(camera);
        ASSERT_EQ(maker.GetPendingCount(), 10u);
        RainSplashGround ground(maker);
        // Fetches the maker's queue, so it has to follow PrepareFrame and come before the count is
        // read.
        ground.Refresh();
        ASSERT_EQ(ground.GetPendingCount(), 10);
        EXPECT_EQ(PlaceRainSplashes(ground, *m_mirror, m_terrain->GetMaterial()), 10);
        for (const ra::Splash& splash : maker.GetSplashes())
        {
            EXPECT_FLOAT_EQ(splash.position.y, 1.0f) << "the water surface";
            // "water" maps to "ripple", the second effect in the script.
            EXPECT_EQ(splash.effect, 2);
        }
        // "ripple" has two parts, followsurface and billboard, so ten splashes make 20 quads.
        EXPECT_EQ(maker.GetLiveQuadCount(), 20);
        // Ten splashes have indices 0 to 9, so 10 is the first one past the end.
        EXPECT_EQ(ground.GetPending(10).placed, false) << "out of range: an empty entry";
        ground.SetPendingMaterial(-1, "water");  // nothing
    }
    LightManager::Destroy();
}
