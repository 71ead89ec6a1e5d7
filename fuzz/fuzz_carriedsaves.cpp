// Fuzz target: the saved state of what units carry, read from fuzzed bytes. The first byte picks
// the reader: a squad's upgrades ("SUXT"), its slot items ("SISX"), an entity's worn wargear
// ("WGEX"), a wargear drop ("WGDR") or the squad's own production queue; the rest is the chunk.
// Each reader either refuses (its state unchanged, or the chunk reader's exception) or accepts; an
// accepted load saves to bytes that read back to the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "chunkroundtrip.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/filesystem/bytestream.h"
#include "engine/filesystem/chunky.h"
#include "game/gamemod/simulation/extensions/squaditemslotext.h"
#include "game/gamemod/simulation/extensions/squadproductionqueueext.h"
#include "game/gamemod/simulation/extensions/squadupgradeext.h"
#include "game/gamemod/simulation/extensions/wargeardropext.h"
#include "game/gamemod/simulation/extensions/wargearext.h"
#include "game/gamemod/simulation/propertybags/wargearextinfo.h"
#include "game/gamemod/simulation/simworld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
std::vector<uint8_t> Save(const Extension& ext)
{
    return fuzzsupport::SaveToBytes(
        [](const Extension& e, fs::Chunky& chunky) { e.SaveExt(chunky); }, ext);
}

// False for a refusal, the exception included.
bool Load(Extension& ext, const uint8_t* data, size_t size)
{
    try
    {
        return fuzzsupport::LoadFromBytes(
                   [&ext](fs::Chunky& chunky)
                   { return ext.LoadExt(chunky, ext.GetSaveVersion()) ? &ext : nullptr; },
                   data, size) != nullptr;
    }
    catch (const fs::ByteStream::Exception&)
    {
        return false;
    }
}

void Check(Extension& ext, const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> before = Save(ext);
    if (!Load(ext, data, size))
    {
        if (Save(ext) != before)
        {
            std::abort();  // a refused load changed the state
        }
        return;
    }
    const std::vector<uint8_t> saved = Save(ext);
    if (!Load(ext, saved.data(), saved.size()) || Save(ext) != saved)
    {
        std::abort();
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    simtest::SimWorld sim;
    const PropertyBagGroup* band =
        sim.blueprints.Make("band",
                            {"squad_upgrade_ext", "squad_item_slot_ext", "squad_loadout_ext",
                             "squad_ui_ext", "squad_formation_ext"},
                            1);
    const PropertyBagGroup* unit = sim.blueprints.Make("unit", {"wargear_ext", "wargear_drop_ext"});
    const_cast<PropertyBagGroup&>(*unit).AddBag(WargearExtInfo::kKey,
                                                std::make_unique<WargearExtInfo>());
    Squad* squad = sim.world.CreateSquad(band, simtest::kPlayerA);
    Entity* entity = sim.world.CreateEntity(unit, simtest::kPlayerA, {0.0f, 0.0f, 0.0f});
    Extension* readers[] = {
        FindSquadUpgradeExt(squad),
        const_cast<SquadItemSlotExt*>(GetSquadItemSlotExt(squad)),
        WargearExt::Of(*entity),
        WargearDropExt::Of(*entity),
        FindSquadProductionQueueExt(squad),
    };
    Extension* reader = readers[data[0] % 5];
    if (reader != nullptr)
    {
        Check(*reader, data + 1, size - 1);
    }
    sim.world.DestroyWorld();
    return 0;
}
