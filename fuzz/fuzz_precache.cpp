// Fuzz target: a scenario file's precache section (PRCH with its world data folder, the visual
// chunk and the blueprint names) over arbitrary bytes, with a blueprint database and a visual
// manager present. A refused section must leave the precache list empty; an accepted one may
// hold only groups of the database, each once.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/gameengine/precachelist.h"
#include "game/gameengine/worldmanager.h"
#include "game/viz/vizmanager.h"

namespace
{
void Check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}

// An empty database: every name read is unknown, so each lookup runs and finds nothing.
void SetUpOnce()
{
    static const bool done = []
    {
        PropertyBagGroupManager::Create();
        Viz::Manager::Create();
        return true;
    }();
    (void)done;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetUpOnce();
    fs::RamStream stream;
    Check(stream.Attach(data, size));
    try
    {
        fs::Chunky chunky(stream);
        WorldManager::ReadPrecache(chunky);
    }
    catch (const fs::ByteStream::Exception&)
    {
        Check(PrecacheList::GetPrecacheBlueprints().empty());
        return 0;
    }
    const auto& groups = PrecacheList::GetPrecacheBlueprints();
    Check(std::set<const PropertyBagGroup*>(groups.begin(), groups.end()).size() == groups.size());
    for (const PropertyBagGroup* group : groups)
    {
        Check(group != nullptr);
    }
    PrecacheList::ClearPrecacheBlueprints();
    return 0;
}
