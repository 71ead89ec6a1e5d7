/*
 * Checks the sample effects on disk against the code that makes and reads them. The first tests go
 * from source to bytes: the workshop makes or rewrites a file, and the result must match the
 * stored one exactly. The others load a stored file into a memory stream, read it as an effect,
 * cast it to its class and compare its settings with those its source names. An EffectWorkshop
 * stays alive during such reads, because the effects a file names are found through its lookup.
 * The last tests write small sources to a scratch folder and expect clear errors from the bad
 * ones.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "effectworkshop.h"
#include "engine/filesystem/ramstream.h"
#include "shared/fx/bytestream.h"
#include "shared/fx/fxcombo.h"
#include "shared/fx/fxcomponent.h"
#include "shared/fx/fxenvironment.h"
#include "shared/fx/fxexpring.h"
#include "shared/fx/fxlensflare.h"
#include "shared/fx/fxring.h"
#include "shared/fx/fxshader.h"
#include "shared/fx/fxspray.h"
#include "shared/fx/fxstreamer.h"
#include "shared/fx/fxtrail.h"

namespace
{
namespace stdfs = std::filesystem;

// The folder comes from the build as a macro. It has to stay above kData, which is computed from
// it while the file's globals are initialised in order.
const stdfs::path kSamples{AFL2_SAMPLE_EFFECTS};
// The data folder of the samples, over which the workshop finds their textures.
const stdfs::path kData = fxmake::EffectWorkshop::DataFolderOf(kSamples);

// A file that cannot be opened gives an empty vector and no error, so it shows up in the caller's
// comparison.
std::vector<uint8_t> ReadBytes(const stdfs::path& path)
{
    // Binary mode keeps line-end translation from altering the bytes on Windows.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A scratch folder of effect sources for one test.
class Scratch
{
public:
    // Clears what an interrupted run may have left. The folder depends on the name alone, so two
    // scratch folders in use together need different names.
    explicit Scratch(const char* name) : m_folder(stdfs::temp_directory_path() / name)
    {
        stdfs::remove_all(m_folder);
        stdfs::create_directories(m_folder);
    }
    ~Scratch() { stdfs::remove_all(m_folder); }
    // A copy's destructor would delete the folder while the original still uses it.
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    stdfs::path Write(const std::string& file, const std::string& text) const
    {
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the path is returned. Writing the same file name again replaces the earlier text.
        std::ofstream(m_folder / file, std::ios::binary) << text;
        return m_folder / file;
    }

private:
    stdfs::path m_folder;
};

TEST(SampleEffects, EveryFileIsWhatItsSourceMakes)
{
    fxmake::EffectWorkshop workshop(kData);
    // Checked first, so that a missing texture folder stops the test here and not as a failure of
    // some single effect.
    ASSERT_TRUE(workshop.FindsTextures());
    const auto sources = fxmake::EffectWorkshop::ListFolder(kSamples, ".lua");
    // Guards the loop: an empty or wrong folder would otherwise pass without comparing anything.
    ASSERT_GE(sources.size(), 7u);
    for (const auto& source : sources)
    {
        std::vector<uint8_t> made;
        std::string error;
        ASSERT_TRUE(workshop.Make(source, made, error)) << source << ": " << error;
        // The made file lies beside its source under the same name, so "dust_ring.lua" is compared
        // with "dust_ring.bfx".
        const stdfs::path file = stdfs::path(source).replace_extension(".bfx");
        EXPECT_EQ(made, ReadBytes(file))
            << file << " differs from what fxmake makes of its source: run fxmake on the folder";
    }
}

TEST(SampleEffects, EveryFileReadAndWrittenAgainKeepsItsBytes)
{
    fxmake::EffectWorkshop workshop(kData);
    const auto files = fxmake::EffectWorkshop::ListFolder(kSamples, ".bfx");
    // Equal counts reveal a source that was not made or a made file whose source is gone.
    ASSERT_EQ(files.size(), fxmake::EffectWorkshop::ListFolder(kSamples, ".lua").size());
    for (const auto& file : files)
    {
        std::vector<uint8_t> again;
        std::string error;
        // Unlike Make, this starts from the stored file, so it tests that reading loses nothing
        // that writing needs.
        ASSERT_TRUE(workshop.Rewrite(file, again, error)) << file << ": " << error;
        EXPECT_EQ(again, ReadBytes(file)) << file;
    }
}

TEST(SampleEffects, TheFallbackIsAnEmptyComboAndTheBurstNamesItsParts)
{
    struct Case
    {
        const char* name;
        const char* className;
    };
    const std::vector<Case> cases{{"badfx_empty", "FXComboType"},
                                  {"fxsample_burst", "FXComboType"},
                                  {"fxshader_alpha", "FXShader"},
                                  {"fxshader_additive", "FXShader"},
                                  {"default", "FXSimpleEnvironment"}};
    fxmake::EffectWorkshop workshop;
    for (const Case& c : cases)
    {
        // Check reports whether the file is refused and the class of its root; the files are
        // looked at more closely below.
        const fxmake::CheckedEffect found =
            workshop.Check(kSamples / (std::string(c.name) + ".bfx"));
        EXPECT_FALSE(found.refused) << c.name;
        EXPECT_EQ(found.className, c.className) << c.name;
    }
    // Read through the workshop's lookup, the burst's first slot is the spark, whose own slot is
    // the fallback.
    const std::vector<uint8_t> bytes = ReadBytes(kSamples / "fxsample_burst.bfx");
    fs::RamStream stream;
    ASSERT_TRUE(stream.Attach(bytes.data(), bytes.size()));
    FXPtr<FXBase> burst = fx::ReadBinaryEffect(stream, "fxsample_burst");
    // A borrowed view of the object that burst keeps alive; the cast gives null if the root is of
    // another class.
    auto* combo = dynamic_cast<FXComboType*>(burst.Get());
    ASSERT_NE(combo, nullptr);
    ASSERT_NE(combo->GetSubType(0), nullptr);
    EXPECT_STREQ(combo->GetSubType(0)->GetName(), "fxsample_spark");
    EXPECT_STREQ(combo->GetSubType(1)->GetName(), "badfx_empty");
    // Compared by address: both references to "badfx_empty" lead to one shared object, not to two
    // copies.
    EXPECT_EQ(combo->GetSubType(0)->GetSubType(0), combo->GetSubType(1));
    EXPECT_TRUE(combo->m_invertDrawOrder);
    EXPECT_EQ(combo->GetLod(), 6);

    // The environment's file carries the settings its table names, not the defaults.
    const std::vector<uint8_t> envBytes = ReadBytes(kSamples / "default.bfx");
    fs::RamStream envStream;
    ASSERT_TRUE(envStream.Attach(envBytes.data(), envBytes.size()));
    FXPtr<FXBase> read = fx::ReadBinaryEffect(envStream, "default");
    auto* environment = dynamic_cast<FXSimpleEnvironment*>(read.Get());
    ASSERT_NE(environment, nullptr);
    EXPECT_FLOAT_EQ(environment->m_gravity, 1.0f);
    EXPECT_FLOAT_EQ(environment->m_drag, 0.1f);
    EXPECT_FLOAT_EQ(environment->m_bounce, 0.5f);
    EXPECT_EQ(environment->m_position, FXSimpleEnvironment::kPositionFree);
    EXPECT_EQ(environment->m_collisionResponse, FXSimpleEnvironment::kCollisionBounce);
}

// The smoke streamer and the dust ring read back with the settings their tables name, their
// shader found by name beside them.
TEST(SampleEffects, TheStreamerAndTheRingCarryTheirSettings)
{
    // Declared before the effects read below, so it outlives them and its lookup is there for the
    // shaders they name.
    fxmake::EffectWorkshop workshop;
    // Checks a file and then reads it. The checks inside are EXPECT because a fatal ASSERT cannot
    // be used in a function that returns a value.
    const auto read = [&workshop](const char* name)
    {
        const stdfs::path file = kSamples / (std::string(name) + ".bfx");
        EXPECT_FALSE(workshop.Check(file).refused) << name;
        const std::vector<uint8_t> bytes = ReadBytes(file);
        fs::RamStream stream;
        EXPECT_TRUE(stream.Attach(bytes.data(), bytes.size()));
        // The counted pointer leaves the function while the stream and the bytes end here, so the
        // caller works with the effect alone.
        return FXPtr<FXBase>(fx::ReadBinaryEffect(stream, name));
    };
    const FXPtr<FXBase> smoke = read("smoke_streamer");
    auto* streamer = dynamic_cast<FXStreamerType*>(smoke.Get());
    ASSERT_NE(streamer, nullptr);
    EXPECT_FLOAT_EQ(streamer->m_speed, 1.0f);
    EXPECT_FLOAT_EQ(streamer->m_lengthSeconds, 1.5f);
    EXPECT_EQ(streamer->m_billboard, FXStreamerType::kFakeBillboard);
    EXPECT_FLOAT_EQ(streamer->GetMaxFrameWidth(), 1.5f);
    ASSERT_NE(streamer->GetShader(), nullptr);
    EXPECT_STREQ(streamer->GetShader()->GetName(), "fxshader_alpha");

    const FXPtr<FXBase> dust = read("dust_ring");
    auto* ring = dynamic_cast<FXRingType*>(dust.Get());
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->m_followTerrain, FXRingType::kFollowLand);
    // Curves are evaluated over 0 to 1, so the two checks cover both ends: the ring grows from 0.5
    // to 3.0.
    EXPECT_FLOAT_EQ(ring->m_radius.Evaluate(0.0f), 0.5f);
    EXPECT_FLOAT_EQ(ring->m_radius.Evaluate(1.0f), 3.0f);
    // The shift leaves the top byte of the packed colour, so the other channels do not affect this
    // check.
    EXPECT_EQ(ring->m_colour.Evaluate(1.0f) >> 24, 0u);
    ASSERT_NE(ring->GetShader(), nullptr);
    EXPECT_STREQ(ring->GetShader()->GetName(), "fxshader_alpha");

    const FXPtr<FXBase> shell = read("shell_trail");
    auto* trail = dynamic_cast<FXTrailType*>(shell.Get());
    ASSERT_NE(trail, nullptr);
    EXPECT_FLOAT_EQ(trail->m_lengthSeconds, 0.5f);
    EXPECT_FLOAT_EQ(trail->m_lineDistance, 300.0f);
    EXPECT_FLOAT_EQ(trail->m_frameWidth.Evaluate(1.0f), 0.1f);

    const FXPtr<FXBase> spin = read("spin_square");
    auto* square = dynamic_cast<FXExperimentalRingType*>(spin.Get());
    ASSERT_NE(square, nullptr);
    EXPECT_TRUE(square->m_billboard);
    // One full turn, 2 pi in radians, compared with a small tolerance because the value is a
    // rounded float.
    EXPECT_NEAR(square->m_rotation.Evaluate(1.0f).z, 6.2831853f, 1e-5f);
    EXPECT_FLOAT_EQ(square->m_radius.Evaluate(1.0f), 2.0f);
}

// The sun's flare reads back with its three spots in order along the flare line, each with
// its shader found by name beside it, and never ends by itself.
TEST(SampleEffects, TheSunFlareHasThreeSpots)
{
    fxmake::EffectWorkshop workshop;
    const stdfs::path file = kSamples / "sun_flare.bfx";
    ASSERT_FALSE(workshop.Check(file).refused);
    const std::vector<uint8_t> bytes = ReadBytes(file);
    fs::RamStream stream;
    ASSERT_TRUE(stream.Attach(bytes.data(), bytes.size()));
    const FXPtr<FXBase> read(fx::ReadBinaryEffect(stream, "sun_flare"));
    auto* flare = dynamic_cast<FXLensFlareType*>(read.Get());
    ASSERT_NE(flare, nullptr);
    EXPECT_EQ(flare->m_duration, 0.0f);
    EXPECT_FLOAT_EQ(flare->m_fadeInTime, 0.5f);
    struct Spot
    {
        const char* name;
        float offset;
        const char* shader;
    };
    // In slot order: the offsets fall from 1.0 through 0.5 to -0.6, on the far side of zero.
    const Spot spots[] = {{"sun_flare_glow", 1.0f, "fxshader_additive"},
                          {"sun_flare_ring", 0.5f, "fxshader_additive"},
                          {"sun_flare_ghost", -0.6f, "fxshader_alpha"}};
    for (int32_t i = 0; i < 3; ++i)
    {
        const FXLensFlareComponent* spot = flare->GetComponent(i);
        ASSERT_NE(spot, nullptr) << i;
        EXPECT_STREQ(spot->GetName(), spots[i].name);
        EXPECT_FLOAT_EQ(spot->m_offset, spots[i].offset);
        ASSERT_NE(spot->GetShader(), nullptr);
        EXPECT_STREQ(spot->GetShader()->GetName(), spots[i].shader);
    }
    // The remaining slots must be empty, which makes three the exact number of spots.
    for (int32_t i = 3; i < FXLensFlareType::kComponentCount; ++i)
        EXPECT_EQ(flare->GetComponent(i), nullptr);
    // Runs before the range of offsets is asked for. The range is signed: of 1.0, 0.5 and -0.6 the
    // smallest is -0.6, although 0.5 lies nearest to zero.
    flare->PostLoad();
    EXPECT_FLOAT_EQ(flare->GetSmallestOffset(), -0.6f);
    EXPECT_FLOAT_EQ(flare->GetLargestOffset(), 1.0f);
}

// The muzzle spray reads back as a cone of its spark rings, and one cycle played emits the
// integral of its rate (75 particles a second for 0.3 s).
TEST(SampleEffects, TheMuzzleSprayIsAConeOfRings)
{
    fxmake::EffectWorkshop workshop;
    const stdfs::path file = kSamples / "muzzle_spray.bfx";
    ASSERT_FALSE(workshop.Check(file).refused);
    const std::vector<uint8_t> bytes = ReadBytes(file);
    fs::RamStream stream;
    ASSERT_TRUE(stream.Attach(bytes.data(), bytes.size()));
    const FXPtr<FXBase> read(fx::ReadBinaryEffect(stream, "muzzle_spray"));
    auto* spray = dynamic_cast<FXSprayType*>(read.Get());
    ASSERT_NE(spray, nullptr);
    // The type held in the spray is a general one, so the cast also proves that the particles are
    // rings.
    auto* spark = dynamic_cast<FXRingType*>(spray->m_particleType.Get());
    ASSERT_NE(spark, nullptr);
    EXPECT_STREQ(spark->GetName(), "muzzle_spark");
    EXPECT_FLOAT_EQ(spray->m_deviation.Evaluate(0.5f), 25.0f);
    ASSERT_TRUE(spray->m_environment);
    EXPECT_STREQ(spray->m_environment->GetName(), "default");

    FXMemory pool(256);
    // The pool is published before the spray creates its object, since effect objects take their
    // memory from the published pool.
    FXMemory::Publish(&pool);
    // The cast is unchecked and relies on a spray type creating spray objects.
    auto* object = static_cast<FXSprayObj*>(spray->CreateObject(nullptr, kFXLodHigh));
    ASSERT_NE(object, nullptr);
    object->Reset();
    // Ten frames of 1/30 s give about 0.33 s, just enough to pass the 0.3 s cycle; the loop ends
    // early once the object has finished. The first frame passes false as the second argument, the
    // later ones true.
    for (int frame = 0; frame < 10 && !object->m_finished; ++frame)
        object->Update(1.0f / 30.0f, frame > 0);
    EXPECT_TRUE(object->m_finished);
    // 75 * 0.3 = 22.5, and particles come whole, so 21 to 23 are accepted to allow for the frame
    // steps.
    EXPECT_NEAR(object->GetEmittedCount(), 22, 1);
    // Deleted while its pool is still published; withdrawing the pool first would leave the object
    // without the pool it came from.
    delete object;
    FXMemory::Publish(nullptr);
}

// The samples that draw a shape keep its texture in a shader of their own, bound to the blend
// shader they name and written in full with them; the shared blend shaders stay apart (flare
// components as render types). A texture a type or a component names that is not there is an
// error naming it.
TEST(SampleEffects, TypesKeepTheTexturesTheyName)
{
    struct Case
    {
        const char* effect;
        const char* shader;
        const char* texture;
    };
    const std::vector<Case> cases{
        {"explosion_ember", "fxshader_additive", "fx_glow.dds"},
        {"muzzle_spark", "fxshader_additive", "fx_glow.dds"},
        {"explosion_shock", "fxshader_additive", "fx_ring.dds"},
        {"dust_ring", "fxshader_alpha", "fx_ring.dds"},
        {"explosion_smoke_trail", "fxshader_alpha", "fx_puff.dds"},
        {"smoke_streamer", "fxshader_alpha", "fx_puff.dds"},
        {"shell_trail", "fxshader_additive", "fx_glow.dds"},
        {"spin_square", "fxshader_additive", "fx_ring.dds"},
        {"laser_beam", "fxshader_additive", "fx_glow.dds"},
        {"sun_flare_glow", "fxshader_additive", "fx_glow.dds"},
        {"sun_flare_ring", "fxshader_additive", "fx_ring.dds"},
        {"sun_flare_ghost", "fxshader_alpha", "fx_glow.dds"},
    };
    // Given the data folder, unlike the workshops in the tests that ask for no texture.
    fxmake::EffectWorkshop workshop(kData);
    ASSERT_TRUE(workshop.FindsTextures());
    for (const Case& c : cases)
    {
        const stdfs::path file = kSamples / (std::string(c.effect) + ".bfx");
        const std::vector<uint8_t> bytes = ReadBytes(file);
        fs::RamStream stream;
        ASSERT_TRUE(stream.Attach(bytes.data(), bytes.size()));
        const FXPtr<FXBase> read = fx::ReadBinaryEffect(stream, c.effect);
        // A render type, or a flare component, with its shader.
        const auto* type = dynamic_cast<const FXRenderType*>(read.Get());
        const auto* component = dynamic_cast<const FXLensFlareComponent*>(read.Get());
        ASSERT_TRUE(type != nullptr || component != nullptr) << c.effect;
        // The assertion above ensures that component is set whenever type is null.
        const FXShader* shader = type != nullptr ? type->GetShader() : component->GetShader();
        ASSERT_NE(shader, nullptr) << c.effect;
        EXPECT_STREQ(shader->GetName(), c.shader) << c.effect;
        // Marks a shader that belongs to its one user, as opposed to the shared blend shader of
        // the same name.
        EXPECT_EQ(shader->GetOwner(), FXShader::kHeldByItsUser) << c.effect;
        // A negative handle would mean that the texture was named but not found.
        EXPECT_GE(shader->GetTextureHandle(), 0) << c.effect;
        const std::string& texture = shader->GetTexture();
        // Compares the ending alone, because the stored name may have a folder in front. For
        // "fx_glow.dds" these are the last 11 characters.
        EXPECT_EQ(texture.substr(texture.size() - std::string(c.texture).size()), c.texture)
            << c.effect << " has " << texture;
    }

    Scratch scratch("fxmake_lost_texture");
    // The sources below name this shader, and it is looked for beside them, so the scratch folder
    // needs one of its own.
    scratch.Write("fxshader_additive.lua", "effect = { class = 'FXShader' }");
    // Each call overwrites the same "spark.lua", so a source has to be made before the next one is
    // written.
    const auto source = [&scratch](const char* texture)
    {
        return scratch.Write("spark.lua",
                             std::string("effect = { class = 'FXRingType', "
                                         "{ name = 'Shader', type = 'VARTYPE_STRING', "
                                         "value = 'fxshader_additive' }, "
                                         "{ name = 'tex0', type = 'VARTYPE_STRING', value = '") +
                                 texture + "' } }");
    };
    std::vector<uint8_t> made;
    std::string error;
    // The good texture goes first: it proves the rest of the source valid, so the failure that
    // follows can come from the texture name alone.
    EXPECT_TRUE(workshop.Make(source("fx_glow.dds"), made, error)) << error;
    EXPECT_FALSE(workshop.Make(source("no_such_shape.dds"), made, error));
    // The message must name the texture, so that whoever wrote the source can find the mistake.
    EXPECT_NE(error.find("no_such_shape.dds"), std::string::npos) << error;
    // A flare component's texture likewise.
    const auto sprite = [&scratch](const char* texture)
    {
        return scratch.Write("sprite.lua",
                             std::string("effect = { class = 'FXLensFlareComponent', "
                                         "{ name = 'Shader', type = 'VARTYPE_STRING', "
                                         "value = 'fxshader_additive' }, "
                                         "{ name = 'tex0', type = 'VARTYPE_STRING', value = '") +
                                 texture + "' } }");
    };
    EXPECT_TRUE(workshop.Make(sprite("fx_ring.dds"), made, error)) << error;
    EXPECT_FALSE(workshop.Make(sprite("no_such_sprite.dds"), made, error));
    EXPECT_NE(error.find("no_such_sprite.dds"), std::string::npos) << error;
}

TEST(SampleEffects, BadSourcesAreClearErrors)
{
    struct Case
    {
        const char* text;
        const char* expected;  // part of the error
    };
    // The cases go from text without an effect table, through a missing or unknown class, to
    // references that fail: one to an effect that does not exist and two to the source itself.
    const std::vector<Case> cases{
        {"this is not lua", "no table 'effect'"},
        {"other = {}", "no table 'effect'"},
        {"effect = { { name = 'LOD', type = 'VARTYPE_INT', value = 7 } }", "no \"class\""},
        {"effect = { class = 'FXNoSuchType' }", "no effect class 'FXNoSuchType'"},
        {"effect = { class = 'FXComboType', { name = 'Fx1', type = 'VARTYPE_STRING', "
         "value = 'nowhere' } }",
         "nowhere"},
        {"effect = { class = 'FXComboType', { name = 'Fx1', type = 'VARTYPE_STRING', "
         "value = 'bad' } }",
         "refers to itself"},
        {"effect = { class = 'FXSprayType', { name = 'Particle_Fx', type = 'VARTYPE_STRING', "
         "value = 'bad' } }",
         "refers to itself"},
    };
    Scratch scratch("fxmake_bad_sources");
    // One workshop serves all the cases, so a failed source must not disturb the next.
    fxmake::EffectWorkshop workshop;
    for (const Case& c : cases)
    {
        // The file name matters: the cases with value 'bad' refer to themselves only because the
        // source is called "bad.lua".
        const stdfs::path source = scratch.Write("bad.lua", c.text);
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_FALSE(workshop.Make(source, bytes, error)) << c.text;
        // A search for part of the message, so its wording may change around the expected words.
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.text << " gave: " << error;
    }
}

}  // namespace
