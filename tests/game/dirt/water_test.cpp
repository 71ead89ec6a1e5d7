// The water reflection manager: its settings, the wind's scroll, the three water textures by
// name through a texture source (checked names, defaults, content messages), and the water
// shader's variables filled from it.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/prismel/texture.h"
#include "game/dirt/chunkmesh.h"
#include "game/dirt/meshshaders.h"
#include "game/dirt/terraindata.h"
#include "game/dirt/waterreflectiontexturemanager.h"
#include "game/dirt/watertextures.h"
#include "support/tracecapture.h"
#include "terrainshaderfixtures.h"

namespace
{
using Dirt::WaterReflectionTextureManager;
namespace rts = RunTimeStruct;

// Textures for the paths it knows; a default texture per folder. Records what was asked.
class FakeSource final : public WaterReflectionTextureManager::TextureSource
{
public:
    std::shared_ptr<const pm::Texture> Load(const std::string& path) override
    {
        loads.push_back(path);
        return path.find("missing") != std::string::npos ? nullptr : MakeTexture(path);
    }
    std::shared_ptr<const pm::Texture> GetDefault(const char* folder) override
    {
        auto& slot = defaults[folder];
        if (slot == nullptr)
        {
            slot = MakeTexture(std::string("default of ") + folder);
        }
        return slot;
    }
    static std::shared_ptr<const pm::Texture> MakeTexture(const std::string& name)
    {
        pm::Texture::Format format;
        format.width = 4;
        format.height = 4;
        return std::make_shared<pm::Texture>(format, name, pm::Texture::kUsageDefault);
    }

    std::vector<std::string> loads;
    std::map<std::string, std::shared_ptr<const pm::Texture>> defaults;
};

TEST(WaterReflectionTest, NewManagerAndTheWind)
{
    WaterReflectionTextureManager water;
    float scaleOffset[4];
    water.GetScreenScaleOffset(scaleOffset);
    EXPECT_EQ(std::vector<float>(scaleOffset, scaleOffset + 4), (std::vector<float>{1, 1, 0, 0}));
    EXPECT_EQ(water.GetReflectionMode(), 0);
    EXPECT_EQ(water.GetSurfaceBumpiness(), 3.0f);
    EXPECT_FLOAT_EQ(water.GetWindSpeedScale(), 0.02f);

    // 90 degrees, speed 10, one second: along +x by 0.2 (the second pair at half the rate).
    water.UpdateWind(1.0f, 90.0f, 10.0f);
    const float* offset = water.GetSurfaceOffset();
    EXPECT_NEAR(offset[0], -0.3f, 1e-5f);
    EXPECT_NEAR(offset[1], -0.5f, 1e-5f);
    EXPECT_NEAR(offset[2], 0.1f, 1e-5f);
    EXPECT_NEAR(offset[3], 0.0f, 1e-5f);
    EXPECT_NEAR(water.GetWindDirection()[0], 1.0f, 1e-6f);
    EXPECT_NEAR(water.GetWindDirection()[1], 0.0f, 1e-6f);

    // An offset past 60000 keeps its fraction; the other of its pair shrinks in that ratio.
    water.SetWindSpeedScale(1.0f);
    water.UpdateWind(1.0f, 90.0f, 60000.8f);  // offset[0]: -0.3 + 60000.8 = 60000.5
    EXPECT_NEAR(offset[0], 0.5f, 0.01f);
    EXPECT_NEAR(offset[1], -0.5f * offset[0] / 60000.5f, 1e-6f);
    EXPECT_NEAR(offset[2], 30000.5f, 0.01f);  // 0.1 + 30000.4: under the limit
}

// Names are kept as given (the save writes back what it read); the texture is the named file,
// or the folder's default for no name, a refused name or a file that does not load.
TEST(WaterReflectionTest, TexturesByName)
{
    WaterReflectionTextureManager water;
    // Without a source a name is only kept.
    EXPECT_TRUE(water.SetNormalMap("calm"));
    EXPECT_EQ(water.GetNormalMapName(), "calm");
    EXPECT_EQ(water.GetNormalMap(), nullptr);

    FakeSource source;
    water.SetTextureSource(&source);
    EXPECT_EQ(
        source.loads,
        (std::vector<std::string>{"data:art\\Scenarios\\Textures\\water\\normalmaps\\calm.dds"}));
    ASSERT_NE(water.GetNormalMap(), nullptr);
    EXPECT_EQ(water.GetNormalMap()->GetName(), source.loads.front());
    // The unnamed kinds have their defaults.
    EXPECT_EQ(water.GetColourWindTexture(),
              source.GetDefault(WaterReflectionTextureManager::kColourWindFolder).get());
    EXPECT_EQ(water.GetFoamTexture(),
              source.GetDefault(WaterReflectionTextureManager::kFoamFolder).get());

    {
        testsupport::TraceCapture content("CONTENT -- ");
        EXPECT_FALSE(water.SetFoamTexture("missing_foam"));
        EXPECT_EQ(water.GetFoamName(), "missing_foam");
        EXPECT_EQ(water.GetFoamTexture(),
                  source.GetDefault(WaterReflectionTextureManager::kFoamFolder).get());
        ASSERT_EQ(content.Count(), 1u);
        EXPECT_NE(content.Lines()[0].find("Unable to find texture 'data:art\\Scenarios\\Textures"
                                          "\\water\\foam\\missing_foam.dds' - is it missing?"),
                  std::string::npos)
            << content.Lines()[0];

        EXPECT_TRUE(water.SetColourWindTexture(""));
        EXPECT_EQ(water.GetColourWindTexture(),
                  source.GetDefault(WaterReflectionTextureManager::kColourWindFolder).get());
        EXPECT_EQ(content.Count(), 1u);  // no name is no fault
    }

    // Settings read from a save load all three; removing the source releases them.
    Dirt::TerrainWaterSettings settings;
    settings.colourWindName = "lake";
    settings.normalMapName = "missing";
    settings.foamName = "surf";
    water.SetSettings(settings);
    EXPECT_EQ(water.GetSettings(), settings);
    EXPECT_EQ(water.GetColourWindTexture()->GetName(),
              "data:art\\Scenarios\\Textures\\water\\colourWind\\lake.dds");
    EXPECT_EQ(water.GetNormalMap(),
              source.GetDefault(WaterReflectionTextureManager::kNormalMapFolder).get());
    EXPECT_EQ(water.GetFoamTexture()->GetName(),
              "data:art\\Scenarios\\Textures\\water\\foam\\surf.dds");
    water.SetTextureSource(nullptr);
    EXPECT_EQ(water.GetColourWindTexture(), nullptr);
    EXPECT_EQ(water.GetNormalMap(), nullptr);
    EXPECT_EQ(water.GetFoamTexture(), nullptr);
    EXPECT_EQ(water.GetSettings(), settings);
}

// Only a plain file name is formatted into a path: anything that could leave the folder is
// refused with the default texture, a content message and false, and nothing is loaded.
TEST(WaterReflectionTest, OnlyPlainNamesAreLoaded)
{
    const std::string longest(259, 'a');
    const std::string refused[] = {"..\\x", "a/b",  "c:x",   "data:x", "..",
                                   ".",     "a..b", "\\abs", "/abs",   std::string(260, 'a'),
                                   "tab\t", ""};
    for (const std::string& name : refused)
    {
        SCOPED_TRACE(name);
        EXPECT_FALSE(WaterReflectionTextureManager::IsPlainTextureName(name));
        if (name.empty())
        {
            continue;  // no name: the default, no fault (above)
        }
        WaterReflectionTextureManager water;
        FakeSource source;
        water.SetTextureSource(&source);
        testsupport::TraceCapture content("CONTENT -- ");
        EXPECT_FALSE(water.SetNormalMap(name));
        EXPECT_TRUE(source.loads.empty());
        EXPECT_EQ(water.GetNormalMap(),
                  source.GetDefault(WaterReflectionTextureManager::kNormalMapFolder).get());
        EXPECT_EQ(water.GetNormalMapName(), name);
        EXPECT_EQ(content.Count(), 1u);
    }
    for (const std::string& name :
         {std::string("calm"), std::string("lake.v2"), std::string("Wind Colour 01"), longest})
    {
        SCOPED_TRACE(name);
        EXPECT_TRUE(WaterReflectionTextureManager::IsPlainTextureName(name));
        WaterReflectionTextureManager water;
        FakeSource source;
        water.SetTextureSource(&source);
        EXPECT_TRUE(water.SetNormalMap(name));
        ASSERT_EQ(source.loads.size(), 1u);
        EXPECT_EQ(source.loads[0],
                  "data:art\\Scenarios\\Textures\\water\\normalmaps\\" + name + ".dds");
    }
}

class WaterShaderTest : public terrainshadertest::DeviceTest
{
};

// The device's source gives each folder its default texture, the same one every time: the
// painted "default" file of the folder (found with the folder names' case as the manager spells
// them) or, where the painted textures are not mounted, an 8 x 8 one of its colour. A file that
// is not there gives null.
TEST_F(WaterShaderTest, DeviceSourceDefaults)
{
    for (const bool painted : {true, false})
    {
        SCOPED_TRACE(painted);
        if (painted)
        {
            ASSERT_TRUE(fs::FilePath::AddAlias("DATA", "water-generated", AFL2_GENERATED_DATA, 1));
        }
        Dirt::DeviceWaterTextureSource source(Device());
        for (const char* folder : {WaterReflectionTextureManager::kColourWindFolder,
                                   WaterReflectionTextureManager::kNormalMapFolder,
                                   WaterReflectionTextureManager::kFoamFolder})
        {
            SCOPED_TRACE(folder);
            const std::shared_ptr<const pm::Texture> texture = source.GetDefault(folder);
            ASSERT_NE(texture, nullptr);
            EXPECT_EQ(source.GetDefault(folder), texture);
            const bool foam = folder == WaterReflectionTextureManager::kFoamFolder;
            EXPECT_EQ(texture->GetFormat().width, painted ? (foam ? 16 : 64) : 8);
        }
        // The colour wind's first texel: the painted band or the plain colour, blue either way.
        const std::vector<uint8_t> texels =
            source.GetDefault(WaterReflectionTextureManager::kColourWindFolder)->GetBytes();
        if (painted)
        {
            uint32_t first = 0;
            ASSERT_GE(texels.size(), sizeof(first));
            std::memcpy(&first, texels.data(), sizeof(first));
            EXPECT_EQ(first, 0xFF2466ACu);
        }
        EXPECT_EQ(source.GetDefault("art\\elsewhere"), nullptr);
        EXPECT_EQ(source.Load("data:art\\Scenarios\\Textures\\water\\foam\\no_such_file.dds"),
                  nullptr);
        fs::FilePath::RemoveAlias("DATA", "water-generated");
    }
}

// The twelve water variables land in the mesh's buffer of the water shader, read back through
// the buffer's layout; the reflection switch is on for mode 1 only. The draw is submitted.
TEST_F(WaterShaderTest, VariablesFromTheManager)
{
    std::unique_ptr<Dirt::TerrainChunkMesh> mesh =
        terrainshadertest::MakeSquareMesh(Device(), 8, 0);
    ASSERT_NE(mesh, nullptr);
    ASSERT_NE(mesh->drawJobs[static_cast<size_t>(Dirt::TerrainShaderKind::kWater)].shader, nullptr);
    WaterReflectionTextureManager water;
    Dirt::DeviceWaterTextureSource source(Device());
    water.SetTextureSource(&source);
    const auto reflection = FakeSource::MakeTexture("reflection");
    water.SetReflectionTexture(reflection.get());
    water.SetAspectRatio(1.5f, 1.0f);
    water.SetColourWindScale(0.25f, 0.5f);
    water.SetSurfaceBumpiness(2.0f);
    water.SetScreenRect(0.25f, 0.75f, 0.0f, 0.5f);
    water.UpdateWind(1.0f, 90.0f, 10.0f);

    Dirt::MeshShaderWater shader(water);
    const int32_t drawn = Device().GetCallCounts().drawItems;
    ASSERT_TRUE(Device().BeginScene());
    for (const int32_t mode : {0, 1, 2})
    {
        SCOPED_TRACE(mode);
        water.SetReflectionMode(mode);
        ASSERT_TRUE(shader.Draw(Device(), *mesh, nullptr, nullptr));
        const rts::Buffer& values =
            terrainshadertest::VariablesOf(*mesh, Dirt::TerrainShaderKind::kWater);
        EXPECT_EQ(
            terrainshadertest::Read<bool>(values, "WaterReflectionMode", rts::GetTypeInfo_bool()),
            mode == 1);
    }
    Device().EndScene();
    EXPECT_EQ(Device().GetCallCounts().drawItems, drawn + 3);

    using terrainshadertest::Read;
    const rts::Buffer& values =
        terrainshadertest::VariablesOf(*mesh, Dirt::TerrainShaderKind::kWater);
    using V2 = Math::Vector2f;
    using V4 = Math::Vector4f;
    EXPECT_EQ(Read<V2>(values, "WaterAspectRatio", rts::GetTypeInfo_Math_Vector2f()),
              (V2{1.5f, 1}));
    EXPECT_EQ(Read<V2>(values, "WaterColourWindScale", rts::GetTypeInfo_Math_Vector2f()),
              (V2{0.25f, 0.5f}));
    EXPECT_EQ(
        Read<const pm::Texture*>(values, "WaterReflectionTexture", rts::GetTypeInfo_pm_Texture()),
        reflection.get());
    EXPECT_EQ(Read<const pm::Texture*>(values, "WaterReflection_NormalMap",
                                       rts::GetTypeInfo_pm_Texture()),
              water.GetNormalMap());
    EXPECT_EQ(Read<const pm::Texture*>(values, "WaterReflection_ColourWindTexture",
                                       rts::GetTypeInfo_pm_Texture()),
              water.GetColourWindTexture());
    EXPECT_EQ(
        Read<const pm::Texture*>(values, "WaterReflection_FoamMap", rts::GetTypeInfo_pm_Texture()),
        water.GetFoamTexture());
    EXPECT_NE(water.GetFoamTexture(), nullptr);
    const float* offset = water.GetSurfaceOffset();
    EXPECT_EQ(Read<V4>(values, "WaterReflection_SurfaceOffset", rts::GetTypeInfo_Math_Vector4f()),
              (V4{offset[0], offset[1], offset[2], offset[3]}));
    EXPECT_EQ(Read<V2>(values, "WaterReflection_WindDirection", rts::GetTypeInfo_Math_Vector2f()),
              (V2{water.GetWindDirection()[0], water.GetWindDirection()[1]}));
    EXPECT_EQ(Read<float>(values, "WaterReflection_SurfaceBumpiness", rts::GetTypeInfo_float()),
              2.0f);
    EXPECT_EQ(
        Read<V4>(values, "WaterReflection_ScreenScaleOffset", rts::GetTypeInfo_Math_Vector4f()),
        (V4{0.5f, 0.5f, 0.25f, 0.0f}));
    const auto world =
        Read<std::array<float, 16>>(values, "World", rts::GetTypeInfo_Math_Matrix4f());
    EXPECT_EQ(world, (std::array<float, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    water.SetTextureSource(nullptr);
}
}  // namespace
