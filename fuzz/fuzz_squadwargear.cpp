// Fuzz target: the saved wargear list of a squad ("SWGE") read from fuzzed bytes into a squad
// that already wears an item. The reader either refuses (the list unchanged, or the chunk
// reader's exception) or accepts a list no longer than its limit that holds only wargear; an
// accepted list saves to bytes that read back to the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/corvane/squad/squad.h"
#include "engine/filesystem/bytestream.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/gamemod/simulation/extensions/squadwargearext.h"
#include "game/gamemod/simulation/propertybags/wargear.h"
#include "game/gamemod/simulation/simworld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
std::vector<uint8_t> Save(const SquadWargearExt& list)
{
    fs::RamStream stream;
    stream.Open(64);
    {
        fs::Chunky chunky(stream);
        list.SaveExt(chunky);
    }
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
}

// False for a refusal, the exception included.
bool Load(SquadWargearExt& list, const uint8_t* data, size_t size)
{
    fs::RamStream stream;
    stream.Attach(data, size);
    fs::Chunky chunky(stream);
    try
    {
        return list.LoadExt(chunky, SquadWargearExt::kSaveVersion);
    }
    catch (const fs::ByteStream::Exception&)
    {
        return false;
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    simtest::SimWorld sim;
    PropertyBagGroup charm("wargear\\charm", "wargear\\charm", Wargear::kGroupType, 1);
    charm.AddBag(Wargear::kKey, std::make_unique<Wargear>());
    charm.SetLoadComplete();
    Squad* squad = sim.world.CreateSquad(sim.SquadBlueprint("squad"), simtest::kPlayerA);
    SquadWargearExt& list = *QuerySquadWargearExt(squad);
    list.Equip(&charm);
    const std::vector<uint8_t> before = Save(list);
    if (!Load(list, data, size))
    {
        if (Save(list) != before)
        {
            std::abort();  // a refused load changed the list
        }
    }
    else
    {
        if (list.GetRecords().size() > SquadWargearExt::kMaxSavedRecords)
        {
            std::abort();
        }
        const std::vector<uint8_t> saved = Save(list);
        if (!Load(list, saved.data(), saved.size()) || Save(list) != saved)
        {
            std::abort();
        }
    }
    sim.world.DestroyWorld();
    return 0;
}
