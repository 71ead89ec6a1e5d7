// The seeds of the presentation save's fuzz target (fuzz/corpus/fuzz_vizsave): what our
// writers write (the visualisation manager's precache list, objects and references with
// animator visuals; an actor's folder, and its older form) and an actor's chunks as the sample
// map ash_fields holds them. With AFL2_WRITE_FUZZ_SEEDS set the files are written instead.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "../gamemod/simulation/simworld.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/animator/modactor.h"
#include "game/simvis/animatorvisual.h"
#include "game/simvis/animatorvisualfactory.h"
#include "game/viz/vizmanager.h"
#include "support/chunkbytes.h"
#include "support/fuzzseeds.h"
#include "testblueprints.h"

namespace
{
using testsupport::Bytes;
using testsupport::Write;

// The little-endian 32-bit value at `at`.
uint32_t Word(const Bytes& bytes, size_t at)
{
    // The copy works at any alignment, which matters as the scan below moves byte by byte. The
    // caller must make sure that four bytes remain from `at`.
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, sizeof(value));
    return value;
}

// The container header of `file` followed by its first "MOAF" folder and the chunk after it
// (the actor's "MACT"); empty when the file holds none.
Bytes FirstActorChunks(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives no bytes and falls out at the size test below. The extra
    // parentheses keep the line from being read as a function declaration.
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    constexpr size_t kHeader = 16;
    constexpr size_t kChunkHead = 24;
    const char kFolder[] = "FOLDMOAF";
    // The size is tested first, so the comparison never reads beyond a short file.
    if (file.size() < kHeader || std::memcmp(file.data(), "AFL2CHNK", 8) != 0)
    {
        return {};
    }
    // Searches at every byte instead of walking the chunks, so the folder is found at whatever
    // depth it lies. The bound leaves room for a full chunk head.
    for (size_t at = kHeader; at + kChunkHead <= file.size(); ++at)
    {
        if (std::memcmp(file.data() + at, kFolder, 8) != 0)
        {
            continue;
        }
        size_t end = at;
        for (int chunk = 0; chunk < 2; ++chunk)
        {
            // A head has to be complete before the two lengths in it are read. The first round
            // steps over the folder with its contents, the second over the chunk that follows.
            if (end + kChunkHead > file.size())
            {
                return {};
            }
            // Head, then the two lengths stored at 16 and 20 in it: lengths of 40 and 10 move
            // `end` by 74. The sum starts with a size_t, so it is not formed in 32 bits.
            end += kChunkHead + Word(file, end + 20) + Word(file, end + 16);
        }
        // The lengths come from the file, so the end they add up to is compared with the real size
        // before anything is copied.
        if (end > file.size())
        {
            return {};
        }
        Bytes out(file.begin(), file.begin() + kHeader);
        out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(at),
                   file.begin() + static_cast<std::ptrdiff_t>(end));
        return out;
    }
    return {};
}

TEST(VizSaveFuzzSeeds, AreWhatTheWritersWrite)
{
    testsupport::FuzzSeeds seeds;
    {
        // The blocks follow one another so that the visualisation manager is shut down before the
        // simulation world of the next one is set up.
        const simvistest::TestBlueprints blueprints{"art\\troops\\soldier", "Art/structures/bunker",
                                                    "art\\fx\\smoke"};
        ASSERT_TRUE(Viz::Manager::Initialize());
        Viz::Manager& viz = *Viz::Manager::Instance();
        // The factory has to be registered before the objects are created. The raw pointer is
        // handed over, and the test does not delete it.
        viz.RegisterFactory(new AnimatorVisualFactory(), AnimatorVisualFactory::kPrefix);
        Viz::Object* soldier = viz.CreateObject("art\\troops\\soldier", nullptr, 0);
        Viz::Object* bunker = viz.CreateObject("Art/structures/bunker", nullptr, 0);
        Viz::Object* transient = viz.CreateObject("art\\fx\\smoke", nullptr, 0);
        ASSERT_NE(soldier, nullptr);
        ASSERT_NE(bunker, nullptr);
        ASSERT_NE(transient, nullptr);
        // The three objects are made to differ, so the seeds carry varied state: one with a handle
        // whose highest and lowest bits are set, one hidden, one not persistent. The cast relies
        // on the factory having made this object.
        static_cast<AnimatorVisual*>(soldier)->SetHandleID(0x80000001u);
        viz.SetObjectVisible(bunker, false);
        transient->SetPersistent(false);
        // The references are written in another order than the objects were created, and after the
        // objects they point to.
        seeds.emplace_back("objects_and_references.chunk",
                           Write(
                               [&](fs::Chunky& chunky)
                               {
                                   viz.SavePrecacheList(chunky);
                                   viz.SaveObjects(chunky);
                                   viz.SaveObjectReference(chunky, bunker);
                                   viz.SaveObjectReference(chunky, transient);
                                   viz.SaveObjectReference(chunky, soldier);
                               }));
        seeds.emplace_back("objects.chunk",
                           Write([&](fs::Chunky& chunky) { viz.SaveObjects(chunky); }));
        Viz::Manager::Shutdown();
    }
    {
        simtest::SimWorld sim;
        const PropertyBagGroup* unit = sim.blueprints.Make("ebps\\unit", {});
        ModActor& actor = *ModActor::Of(*sim.Spawn(unit, simtest::kPlayerA, 0, 0));
        actor.SetHidden(true);
        actor.SetVariable("health", 0.5f);
        seeds.emplace_back("actor_hidden.chunk",
                           Write([&](fs::Chunky& chunky) { actor.Save(chunky); }));
        seeds.emplace_back("actor_older.chunk", Write(
                                                    [](fs::Chunky& chunky)
                                                    {
                                                        // Built by hand, since the actor's own Save writes
                                                        // the present form: the chunk's version is 2000 and
                                                        // its body is two zero words.
                                                        chunky.WriteDataChunk(fs::ChunkId("MACT"),
                                                                              2000);
                                                        chunky.GetAdapter().WriteUInt32(0);
                                                        chunky.GetAdapter().WriteUInt32(0);
                                                        chunky.PopChunk();
                                                    }));
        // The dispatch is process-wide and is emptied while the simulation world of this block
        // still exists.
        AnimatorDispatch::Instance().Clear();
    }
    const char* source = std::getenv("AFL2_SOURCE_DIR");
    // An unset variable gives null, from which no std::string may be built, so the test has to end
    // here.
    ASSERT_NE(source, nullptr);
    const Bytes sample = FirstActorChunks(
        std::string(source) + "/data/GameAssets/Data/Maps/FreeForAll/ash_fields.scenario");
    ASSERT_FALSE(sample.empty()) << "the sample map holds an actor's folder";
    seeds.emplace_back("ash_fields_actor.chunk", sample);
    testsupport::CheckFuzzSeeds("fuzz_vizsave", seeds);
}
}  // namespace
