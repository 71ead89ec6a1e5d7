// Fuzz target: the presentation's part of a world save and an actor's part of an entity save
// over arbitrary bytes. The same bytes are read twice:
// - by the visualisation manager, with the animator visual factory registered under "Art": the
//   precache list ('VIZ' data), the objects ('VIZ' folder of 'NODE' folders, each an 'INFO' and
//   the factory's "ANIM" chunk), then the object references ('OREF', or 'ACTR') that follow.
//   A reference is null or a loaded object; what loads saves, loads and saves to the same bytes
//   after one settling round;
// - by an entity's actor ("MOAF" with "MOAR", then "MACT", or the older "MACT" alone): what
//   loads saves, loads and saves to the same bytes.
// Bad input may only be refused with the stream or chunk exceptions.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "chunkroundtrip.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "fuzzcheck.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/animator/modactor.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/simvis/animatorvisualfactory.h"
#include "game/viz/vizmanager.h"

namespace
{
using fuzzsupport::Check;

constexpr int kMaxReferences = 64;

// The manager with the art factory, and a world with one unit whose actor loads.
struct Fixture
{
    Fixture()
    {
        Viz::Manager::Initialize();
        Viz::Manager::Instance()->RegisterFactory(new AnimatorVisualFactory(),
                                                  AnimatorVisualFactory::kPrefix);
        const PropertyBagGroup* unit = sim.blueprints.Make("ebps\\unit", {});
        actor = ModActor::Of(*sim.Spawn(unit, simtest::kPlayerA, 0, 0));
        Check(actor != nullptr);
    }
    ~Fixture() { Viz::Manager::Shutdown(); }
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;

    simtest::SimWorld sim;
    ModActor* actor = nullptr;
};

// Destroys every object and forgets the last load's ids.
void Empty(Viz::Manager& viz)
{
    viz.DestroyAllObjects();
    viz.Update(0.0f);
}

std::vector<uint8_t> SaveObjects(Viz::Manager& viz)
{
    fs::RamStream stream;
    stream.Open(256);
    {
        fs::Chunky chunky(stream);
        viz.SaveObjects(chunky);
    }
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

// Loads saved objects into the empty manager, which must accept them.
void LoadSaved(Viz::Manager& viz, const std::vector<uint8_t>& bytes)
{
    Empty(viz);
    fs::RamStream stream;
    Check(stream.Attach(bytes.data(), bytes.size()));
    fs::Chunky chunky(stream);
    Check(viz.LoadObjects(chunky));
}

void ReadPresentation(Viz::Manager& viz, const uint8_t* data, size_t size)
{
    bool loaded = false;
    try
    {
        fs::RamStream stream;
        Check(stream.Attach(data, size));
        fs::Chunky chunky(stream);
        viz.LoadPrecacheList(chunky);
        loaded = viz.LoadObjects(chunky);
        if (loaded)
        {
            std::vector<Viz::Object*> objects;
            viz.GetAllObjects(objects);
            fs::Chunky::ChunkHeader next;
            for (int i = 0; i < kMaxReferences && chunky.PeekNextChunk(next); ++i)
            {
                Viz::Object* object = viz.LoadObjectReference(chunky);
                Check(object == nullptr ||
                      std::find(objects.begin(), objects.end(), object) != objects.end());
            }
        }
    }
    catch (const fs::ByteStream::Exception&)
    {
    }
    if (loaded)
    {
        const std::vector<uint8_t> first = SaveObjects(viz);
        LoadSaved(viz, first);
        const std::vector<uint8_t> settled = SaveObjects(viz);
        LoadSaved(viz, settled);
        Check(SaveObjects(viz) == settled);
    }
    Empty(viz);
}

void ReadActor(ModActor& actor, const uint8_t* data, size_t size)
{
    const auto save = [](const ModActor& a, fs::Chunky& chunky) { a.Save(chunky); };
    const auto load = [&actor](const std::vector<uint8_t>& bytes)
    {
        fs::RamStream stream;
        Check(stream.Attach(bytes.data(), bytes.size()));
        fs::Chunky chunky(stream);
        actor.Load(chunky);
    };
    try
    {
        load(std::vector<uint8_t>(data, data + size));
    }
    catch (const fs::ByteStream::Exception&)
    {
        return;
    }
    const std::vector<uint8_t> first = fuzzsupport::SaveToBytes(save, actor);
    load(first);
    Check(fuzzsupport::SaveToBytes(save, actor) == first);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Fixture fixture;
    ReadPresentation(*Viz::Manager::Instance(), data, size);
    ReadActor(*fixture.actor, data, size);
    AnimatorDispatch::Instance().Clear();
    return 0;
}
