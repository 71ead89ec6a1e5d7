// The time-value functions of cinematics: the creator table's rows, the function noise read
// from its folder with its amplitude curve, its evaluation, and the container loop that
// creates a function only for a type the table holds before its end marker.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/util/random.h"
#include "game/gameengine/worldchunktest.h"
#include "game/nis/timevaluefunctions.h"
#include "nistestutil.h"

namespace
{
// A function folder of the given type; a noise folder when `noise`, else an opaque one.
void WriteFunction(fs::Chunky& chunky, uint32_t type, bool noise, uint32_t seed = 0)
{
    chunky.WriteFolderChunk("TVFN", 1000);
    chunky.WriteDataChunk("HEAD", 1000);
    chunky.GetAdapter().WriteUInt32(type);
    chunky.PopChunk();
    if (noise)
    {
        chunky.WriteFolderChunk("NOIZ", 1000);
        chunky.WriteDataChunk("DATA", 1000);
        chunky.GetAdapter().WriteUInt32(seed);
        chunky.GetAdapter().WriteFloat(0.25f);
        chunky.PopChunk();
        nistest::MakeCurve({{0.0f, 2.0f}, {1.0f, 4.0f}})->Save(chunky);  // the amplitude
        chunky.PopChunk();
    }
    else
    {
        chunky.WriteDataChunk("OPAQ", 1000);
        chunky.GetAdapter().WriteUInt32(42);
        chunky.PopChunk();
    }
    chunky.PopChunk();
}

std::vector<std::unique_ptr<NIS::TimeValueFunction>> ReadAll(const worldchunktest::Bytes& bytes)
{
    std::vector<std::unique_ptr<NIS::TimeValueFunction>> functions;
    worldchunktest::Read(bytes, [&](fs::Chunky& c) { functions = ReadTimeValueFunctions(c); });
    return functions;
}

TEST(TimeValueFunctions, TheTableHoldsNoizThenItsEndMarker)
{
    const auto& table = GetTimeValueFunctionCreators();
    EXPECT_EQ(table[0].type, 0x4E6F697Au);
    EXPECT_EQ(table[0].type, fs::ChunkId("Noiz").Value());
    EXPECT_TRUE(static_cast<bool>(table[0].create));
    EXPECT_EQ(table[1].type, 0u);
    EXPECT_FALSE(static_cast<bool>(table[1].create));
    // The walk ends at the marker: its own type 0 finds nothing.
    EXPECT_EQ(FindTimeValueFunctionCreator(0x4E6F697Au), &table[0]);
    for (const uint32_t type : {0u, fs::ChunkId("NOIZ").Value(), fs::ChunkId("Curv").Value()})
    {
        EXPECT_EQ(FindTimeValueFunctionCreator(type), nullptr) << type;
    }
}

// A container of a noise, three functions no row holds (one of type 0, the marker's), and
// another noise, followed by a chunk that is no function folder and a function folder after
// it that the walk never reaches.
TEST(TimeValueFunctions, OnlyNoizYieldsAFunctionNoiseAndTheWalkEndsAtANonFunctionChunk)
{
    const worldchunktest::Bytes bytes = worldchunktest::Write(
        [](fs::Chunky& c)
        {
            c.WriteFolderChunk("FCON", 1000);
            WriteFunction(c, NIS::FunctionNoise::kTypeId, true, 11);
            WriteFunction(c, fs::ChunkId("Curv").Value(), false);
            WriteFunction(c, 0, false);
            // The folder's id as the type: no row holds it.
            WriteFunction(c, fs::ChunkId("NOIZ").Value(), true, 99);
            WriteFunction(c, NIS::FunctionNoise::kTypeId, true, 12);
            c.WriteDataChunk("STOP", 1000);
            c.PopChunk();
            WriteFunction(c, NIS::FunctionNoise::kTypeId, true, 13);
            c.PopChunk();
            c.WriteDataChunk("NEXT", 1000);  // the reader's caller goes on here
            c.GetAdapter().WriteUInt32(5);
            c.PopChunk();
        });
    uint32_t next = 0;
    std::vector<std::unique_ptr<NIS::TimeValueFunction>> functions;
    worldchunktest::Read(bytes,
                         [&](fs::Chunky& c)
                         {
                             functions = ReadTimeValueFunctions(c);
                             c.ReadDataChunk("NEXT", 1000);
                             next = c.GetAdapter().ReadUInt32();
                             c.PopChunk();
                         });
    EXPECT_EQ(next, 5u);
    ASSERT_EQ(functions.size(), 2u);
    std::vector<uint32_t> seeds;
    for (const auto& function : functions)
    {
        ASSERT_EQ(function->GetTypeId(), NIS::FunctionNoise::kTypeId);
        const auto* noise = dynamic_cast<const NIS::FunctionNoise*>(function.get());
        ASSERT_NE(noise, nullptr);
        EXPECT_EQ(noise->period, 0.25f);
        EXPECT_EQ(noise->amplitude.GetKeyCount(), 2u);
        seeds.push_back(noise->seed);
    }
    EXPECT_EQ(seeds, (std::vector<uint32_t>{11, 12}));

    // A 'Noiz' type whose folder holds no noise creates nothing.
    const worldchunktest::Bytes empty = worldchunktest::Write(
        [](fs::Chunky& c)
        {
            c.WriteFolderChunk("FCON", 1000);
            WriteFunction(c, NIS::FunctionNoise::kTypeId, false);
            c.PopChunk();
        });
    EXPECT_TRUE(ReadAll(empty).empty());
}

TEST(TimeValueFunctions, DamagedInputIsRefused)
{
    const worldchunktest::Bytes bytes = worldchunktest::Write(
        [](fs::Chunky& c)
        {
            c.WriteFolderChunk("FCON", 1000);
            WriteFunction(c, NIS::FunctionNoise::kTypeId, true, 3);
            c.PopChunk();
        });
    ASSERT_EQ(ReadAll(bytes).size(), 1u);
    EXPECT_TRUE(worldchunktest::RefusesEveryPrefix(
        bytes, [](fs::Chunky& c) { (void)ReadTimeValueFunctions(c); }));
    // A short header or a short noise record is refused, not read past.
    for (const bool shortHead : {true, false})
    {
        const worldchunktest::Bytes damaged = worldchunktest::Write(
            [&](fs::Chunky& c)
            {
                c.WriteFolderChunk("FCON", 1000);
                c.WriteFolderChunk("TVFN", 1000);
                c.WriteDataChunk("HEAD", 1000);
                if (shortHead)
                {
                    c.GetAdapter().WriteUInt16(0x697A);
                    c.PopChunk();
                }
                else
                {
                    c.GetAdapter().WriteUInt32(NIS::FunctionNoise::kTypeId);
                    c.PopChunk();
                    c.WriteFolderChunk("NOIZ", 1000);
                    c.WriteDataChunk("DATA", 1000);
                    c.GetAdapter().WriteUInt32(3);  // no period
                    c.PopChunk();
                    c.PopChunk();
                }
                c.PopChunk();
                c.PopChunk();
            });
        EXPECT_THROW(ReadAll(damaged), fs::ByteStream::Exception) << shortHead;
    }
    // Not a container at all.
    const worldchunktest::Bytes other = worldchunktest::Write(
        [](fs::Chunky& c)
        {
            c.WriteFolderChunk("NOIZ", 1000);
            c.PopChunk();
        });
    EXPECT_THROW(ReadAll(other), fs::ByteStream::Exception);
}
TEST(FunctionNoise, DependsOnlyOnSeedPeriodAmplitudeAndTime)
{
    NIS::FunctionNoise noise;
    noise.seed = 77;
    noise.amplitude.AddKey(nistest::MakeKey({0.0f, 3.0f}));
    // At a knot the blend weight is 0: the amplitude times the knot's first random number.
    Random reference(77);
    reference.SetIndex(0);
    const float u0 = reference.GetUnitInclusive();
    EXPECT_FLOAT_EQ(noise.Evaluate(0.0f), 3.0f * (2.0f * u0 - 1.0f));
    const float at = noise.Evaluate(0.123f);
    (void)noise.Evaluate(0.5f);
    EXPECT_EQ(noise.Evaluate(0.123f), at);
    for (const float t : {0.0f, 0.02f, 0.37f, 5.0f, -1.3f})
    {
        EXPECT_LE(std::fabs(noise.Evaluate(t)), 3.0f) << t;
    }
    // A period of 0 answers a finite value, not a wild index.
    noise.period = 0.0f;
    EXPECT_TRUE(std::isfinite(noise.Evaluate(0.5f)));
}

TEST(FunctionNoise, SaveLoadSaveAndCloneWithFreshKeyIds)
{
    NIS::FunctionNoise noise;
    noise.seed = 5;
    noise.period = 0.125f;
    noise.amplitude.AddKey(nistest::MakeKey({0.0f, 1.0f}));
    noise.amplitude.AddKey(nistest::MakeKey({2.0f, 6.0f}));
    const worldchunktest::Bytes bytes = nistest::SaveBytes(noise);
    std::unique_ptr<NIS::TimeValueFunction> loaded;
    worldchunktest::Read(bytes, [&](fs::Chunky& c) { loaded = ReadFunctionNoise(c); });
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(nistest::SaveBytes(*loaded), bytes);
    EXPECT_STREQ(loaded->GetName(), "Noise");

    const auto clone = noise.Clone();
    const auto& copy = static_cast<const NIS::FunctionNoise&>(*clone);
    EXPECT_EQ(copy.seed, 5u);
    ASSERT_EQ(copy.amplitude.GetKeyCount(), 2u);
    EXPECT_NE(copy.amplitude.GetKey(0)->GetId(), noise.amplitude.GetKey(0)->GetId());
    EXPECT_EQ(clone->Evaluate(0.7f), noise.Evaluate(0.7f));
}
}  // namespace
