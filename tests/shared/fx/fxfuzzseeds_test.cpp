// The seeds of the binary effect reader's fuzz target (fuzz/corpus/fuzz_bfx) for the trail,
// experimental ring, beam, light, lens flare, displacement and mesh types. The seeds made here are
// what our writer writes, so they follow the format as it moves (with AFL2_WRITE_FUZZ_SEEDS set
// the files are written instead); the seeds copied from the sample effects are the samples'
// bytes; and every seed reads back as the class it was made of.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/filesystem/ramstream.h"
#include "shared/fx/bytestream.h"
#include "shared/fx/fxbeam.h"
#include "shared/fx/fxcomponent.h"
#include "shared/fx/fxdisplacement.h"
#include "shared/fx/fxlensflare.h"
#include "shared/fx/fxlight.h"
#include "shared/fx/fxmemory.h"
#include "shared/fx/fxmesh.h"
#include "shared/fx/fxregistration.h"
#include "shared/fx/fxshader.h"
#include "shared/fx/fxtrail.h"

namespace
{
using Bytes = std::vector<uint8_t>;

Dictionary::Key Key(const char* name)
{
    return Dictionary::Instance().GetKey(name);
}

std::filesystem::path SourcePath(const std::string& relative)
{
    const char* source = std::getenv("AFL2_SOURCE_DIR");
    return std::filesystem::path(source != nullptr ? source : ".") / relative;
}

Bytes ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Bytes Write(FXBase* root)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Open(1024));
    std::string error;
    EXPECT_TRUE(fx::WriteBinaryEffect(stream, root, &error)) << error;
    return Bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
}

FXBase* Read(const Bytes& bytes, const char* source)
{
    fs::RamStream stream;
    if (!stream.Attach(bytes.data(), bytes.size()))
        return nullptr;
    return fx::ReadBinaryEffect(stream, source);
}

template <class Curve, class Value>
void SetKeys(Curve& curve, const std::vector<float>& times, const std::vector<Value>& values)
{
    curve.mode = 0;
    curve.times = times;
    curve.values = values;
}

class FXFuzzSeedsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterFXClasses();
        FXTypeMemory::Publish(&m_types);
    }
    void TearDown() override
    {
        FXTypeMemory::Publish(nullptr);
        UnregisterFXClasses();
    }

    template <class Type>
    FXPtr<FXType> Make(const char* name, const std::function<void(Type&)>& change)
    {
        FXPtr<FXType> held = FXType::Create<Type>(m_types, Key(name));
        change(*static_cast<Type*>(held.Get()));
        held->PostLoad();
        return held;
    }

    FXTypeMemory m_types;
};

// A shader held by its user, so that it is written in full inside its owner.
FXShader* HeldShader(int32_t blendMode)
{
    return FXShader::CreateDefault(blendMode, FXShader::kHeldByItsUser);
}

// A looping trail of duration 0 (it finishes at its next update) that follows the ground,
// draws as a line past 80 m and wraps its texture per metre.
void LoopingTrailOfNoDuration(FXTrailType& trail)
{
    trail.m_duration = 0.0f;
    trail.m_loop = true;
    trail.m_fadeOutTime = 0.0f;
    trail.m_lengthSeconds = 2.0f;
    trail.m_detail = 0.5f;
    trail.m_meterPerU = 4.0f;
    trail.m_lineDistance = 80.0f;
    trail.m_uAddressMode = FXTrailType::kWrap;
    trail.m_followTerrain = FXTrailType::kFollowLand;
    trail.m_billboard = FXTrailType::kHorizontal;
    SetKeys(trail.m_frameWidth, {0.0f, 0.5f, 1.0f}, std::vector<float>{0.2f, 1.5f, 0.0f});
    SetKeys(trail.m_colour, {0.0f, 1.0f}, std::vector<uint32_t>{0xFFFFC080u, 0x00404040u});
    trail.SetShader(HeldShader(kFXBlendAlpha));
}

// The longest beam: 15 segments with noise and an arc, round lighting, its texture wrapped and
// scrolled, following the ground and the water, a line past 200 m.
void RoundBeamOverTheGround(FXBeamType& beam)
{
    beam.m_duration = 1.5f;
    beam.m_durationEpsilon = 0.5f;
    beam.m_lengthEpsilon = 0.25f;
    beam.m_widthEpsilon = 0.1f;
    beam.m_metresPerU = 2.0f;
    beam.m_uSpeed = -3.0f;
    beam.m_lineDistance = 200.0f;
    beam.m_uAddressMode = FXBeamType::kAddressWrap;
    beam.m_lighting = FXBeamType::kLightingRound;
    beam.m_followTerrain = FXBeamType::kFollowTerrain;
    SetKeys(beam.m_length, {0.0f, 1.0f}, std::vector<float>{10.0f, 60.0f});
    SetKeys(beam.m_segments, {0.0f, 1.0f}, std::vector<float>{15.0f, 15.0f});
    SetKeys(beam.m_noise, {0.0f, 1.0f}, std::vector<float>{0.01f, 0.05f});
    SetKeys(beam.m_arc, {0.0f, 1.0f},
            std::vector<Math::Vector3f>{{0.0f, 0.0f, 0.0f}, {0.0f, 4.0f, 1.0f}});
    beam.SetShader(HeldShader(kFXBlendAdditive));
}

// A looping flickering light with shadows, lifted above its object.
void FlickeringLight(FXLightType& light)
{
    light.m_duration = 0.4f;
    light.m_loop = true;
    light.m_castShadows = true;
    SetKeys(light.m_colour, {0.0f, 0.3f, 0.6f, 1.0f},
            std::vector<uint32_t>{0xFFFFD080u, 0x80FF8040u, 0xFFFFE0A0u, 0xFFFFD080u});
    SetKeys(light.m_radius, {0.0f, 1.0f}, std::vector<float>{6.0f, 9.0f});
    SetKeys(light.m_intensityMultiplier, {0.0f, 0.5f, 1.0f}, std::vector<float>{2.0f, 0.5f, 2.0f});
    SetKeys(light.m_offset, {0.0f, 1.0f},
            std::vector<Math::Vector3f>{{0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}});
}

// A lens flare whose three components (on the light, half way, opposite) are written in full,
// each with its own shader.
void FlareWithComponents(FXLensFlareType& flare)
{
    flare.m_duration = 0.0f;
    const struct
    {
        const char* name;
        float offset;
        float scale;
        float rotation;
        int32_t blend;
    } spots[] = {
        {"flare_glow", 1.0f, 0.2f, 0.0f, kFXBlendAdditive},
        {"flare_ring", 0.5f, 0.1f, 1.0f, kFXBlendAlpha},
        {"flare_ghost", -0.5f, 0.05f, 2.0f, kFXBlendAdditive},
    };
    int32_t slot = 0;
    for (const auto& spot : spots)
    {
        auto* component = new FXLensFlareComponent(Key(spot.name), 1);
        component->m_offset = spot.offset;
        component->m_scale = spot.scale;
        component->m_rotation = spot.rotation;
        component->SetShader(HeldShader(spot.blend));
        component->PostLoad();
        flare.SetComponent(slot++, component);
    }
}

// A heat haze with its own displacement shader written in full.
void HazeWithItsShader(FXDisplacementType& haze)
{
    haze.m_duration = 2.0f;
    haze.m_durationEpsilon = 0.5f;
    haze.m_radiusEpsilon = 0.25f;
    haze.m_depthOffset = -1.0f;
    haze.m_loop = true;
    SetKeys(haze.m_radius, {0.0f, 1.0f}, std::vector<float>{1.0f, 3.0f});
    SetKeys(haze.m_animationRate, {0.0f, 1.0f}, std::vector<float>{2.0f, 2.0f});
    haze.m_shader = FXDisplacementShader::CreateDefault("fx_ripple", FXShader::kHeldByItsUser);
}

// A looping mesh of duration 0 (it finishes at its next update) that spins about X, each way
// at random, naming the debris model.
void LoopingMeshOfNoDuration(FXMeshType& mesh)
{
    mesh.m_duration = 0.0f;
    mesh.m_loop = true;
    mesh.m_spinRandom = true;
    SetKeys(mesh.m_spinX, {0.0f, 1.0f}, std::vector<float>{2.0f, 2.0f});
    mesh.m_mesh = "Data:art\\fx\\debris_chunk";
}

struct Seed
{
    const char* file;
    const char* className;
    std::function<FXPtr<FXType>()> make;
};

TEST_F(FXFuzzSeedsTest, TheMadeSeedsAreWhatTheWriterWrites)
{
    const bool write = std::getenv("AFL2_WRITE_FUZZ_SEEDS") != nullptr;
    const Seed seeds[] = {
        {"trail_loop_duration_zero.bfx", "FXTrailType",
         [this]
         { return Make<FXTrailType>("trail_loop_duration_zero", LoopingTrailOfNoDuration); }},
        {"beam_round_terrain.bfx", "FXBeamType",
         [this] { return Make<FXBeamType>("beam_round_terrain", RoundBeamOverTheGround); }},
        {"light_flicker.bfx", "FXLightType",
         [this] { return Make<FXLightType>("light_flicker", FlickeringLight); }},
        {"flare_components.bfx", "FXLensFlareType",
         [this] { return Make<FXLensFlareType>("flare_components", FlareWithComponents); }},
        {"haze_own_shader.bfx", "FXDisplacementType",
         [this] { return Make<FXDisplacementType>("haze_own_shader", HazeWithItsShader); }},
        {"mesh_loop_duration_zero.bfx", "FXMeshType",
         [this] { return Make<FXMeshType>("mesh_loop_duration_zero", LoopingMeshOfNoDuration); }},
    };
    for (const Seed& seed : seeds)
    {
        SCOPED_TRACE(seed.file);
        FXPtr<FXType> made = seed.make();
        const Bytes bytes = Write(made.Get());
        const std::filesystem::path path = SourcePath("fuzz/corpus/fuzz_bfx") / seed.file;
        if (write)
        {
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
            continue;
        }
        EXPECT_EQ(ReadFile(path), bytes) << path;
        // Everything is held inside the file: it reads back whole and writes the same bytes.
        FXPtr<FXBase> read = Read(bytes, seed.file);
        ASSERT_TRUE(read) << seed.file;
        ASSERT_NE(read->GetClassInfo(), nullptr);
        EXPECT_STREQ(Dictionary::Instance().GetString(read->GetClassInfo()->nameKey),
                     seed.className);
        EXPECT_EQ(Write(read.Get()), bytes);
    }
}

// What the made seeds hold once read: the looping trail of duration 0, the beam's segments
// and lighting, the flare's components in full with their shaders, the haze's own shader.
TEST_F(FXFuzzSeedsTest, TheMadeSeedsHoldWhatTheyAreNamedFor)
{
    const auto read = [](const char* file) {
        return FXPtr<FXBase>(
            Read(ReadFile(SourcePath("fuzz/corpus/fuzz_bfx") / file), "fuzz seed"));
    };
    FXPtr<FXBase> trail = read("trail_loop_duration_zero.bfx");
    const auto* asTrail = dynamic_cast<const FXTrailType*>(trail.Get());
    ASSERT_NE(asTrail, nullptr);
    EXPECT_EQ(asTrail->m_duration, 0.0f);
    EXPECT_TRUE(asTrail->m_loop);

    FXPtr<FXBase> beam = read("beam_round_terrain.bfx");
    const auto* asBeam = dynamic_cast<const FXBeamType*>(beam.Get());
    ASSERT_NE(asBeam, nullptr);
    EXPECT_EQ(asBeam->m_segments.Evaluate(0.5f), 15.0f);
    EXPECT_EQ(asBeam->GetLightingMode(), FXBeamType::kLightingRound);
    ASSERT_NE(asBeam->GetShader(), nullptr);
    EXPECT_STREQ(asBeam->GetShader()->GetName(), "fxshader_additive");

    FXPtr<FXBase> flare = read("flare_components.bfx");
    auto* asFlare = dynamic_cast<FXLensFlareType*>(flare.Get());
    ASSERT_NE(asFlare, nullptr);
    const float offsets[] = {1.0f, 0.5f, -0.5f};
    for (int32_t slot = 0; slot < 3; ++slot)
    {
        const FXLensFlareComponent* component = asFlare->GetComponent(slot);
        ASSERT_NE(component, nullptr) << slot;
        EXPECT_EQ(component->m_offset, offsets[slot]);
        EXPECT_NE(component->GetShader(), nullptr) << slot;
    }
    EXPECT_EQ(asFlare->GetComponent(3), nullptr);

    FXPtr<FXBase> haze = read("haze_own_shader.bfx");
    const auto* asHaze = dynamic_cast<const FXDisplacementType*>(haze.Get());
    ASSERT_NE(asHaze, nullptr);
    ASSERT_NE(asHaze->GetShader(), nullptr);
    EXPECT_STREQ(asHaze->GetShader()->GetName(), FXDisplacementShader::kShaderName);

    FXPtr<FXBase> mesh = read("mesh_loop_duration_zero.bfx");
    const auto* asMesh = dynamic_cast<const FXMeshType*>(mesh.Get());
    ASSERT_NE(asMesh, nullptr);
    EXPECT_EQ(asMesh->m_duration, 0.0f);
    EXPECT_TRUE(asMesh->m_loop);
    EXPECT_EQ(asMesh->m_mesh, "Data:art\\fx\\debris_chunk");
}

// The seeds taken from the sample effects are the samples' own bytes.
TEST_F(FXFuzzSeedsTest, TheSampleSeedsAreTheSamples)
{
    for (const char* file : {"debris_mesh.bfx", "fxshader_displacement.bfx", "heat_haze.bfx",
                             "laser_beam.bfx", "muzzle_light.bfx", "shell_trail.bfx",
                             "spin_square.bfx", "sun_flare.bfx", "sun_flare_glow.bfx"})
    {
        const Bytes seed = ReadFile(SourcePath("fuzz/corpus/fuzz_bfx") / file);
        EXPECT_FALSE(seed.empty()) << file;
        EXPECT_EQ(seed, ReadFile(SourcePath("data/GameAssets/Data/art/fx") / file)) << file;
    }
}
}  // namespace
