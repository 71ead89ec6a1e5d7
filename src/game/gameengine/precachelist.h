#pragma once

// The blueprint precache list: the blueprint groups named by a scenario's precache section,
// read during the preload and taken by the application's precache step. One list for the
// process; simulation thread.

#include <cstddef>
#include <cstdint>
#include <vector>

class EngineWorld;
class PropertyBagGroup;

namespace fs
{
class Chunky;
}

class PrecacheList
{
public:
    static constexpr uint32_t kWorldDataVersion = 2001;
    static constexpr uint32_t kBlueprintListVersion = 1;
    static constexpr size_t kMaxNameLength = 260;

    // Empties the list, then reads the world data folder GEWD of a precache section: the
    // visual manager's precache chunk and, from version 2001, the blueprint names. Names that
    // differ only in case or separator are looked up once; unknown names are skipped. Throws on
    // a malformed folder; the list then stays empty.
    static void ReadPrecacheData(fs::Chunky& chunky);
    // Writes the world data folder GEWD of a precache section: the visual precache chunk, then
    // the blueprint names of the world's entities, each once, in ascending byte order.
    static void WritePrecacheData(fs::Chunky& chunky, const EngineWorld& engineWorld);

    static const std::vector<const PropertyBagGroup*>& GetPrecacheBlueprints();
    static void ClearPrecacheBlueprints();
};
