#pragma once

// Where shots pass, one byte per impass cell (1 open, 0 blocked), and the entities whose
// blocking the map leaves out (their ids, ascending). Until line of sight arrives a map built
// from the impass map is open everywhere. Saved as the data chunk "CSHT". Simulation thread.

#include <cstdint>
#include <set>

#include "game/gamemod/simulation/simbase/pathfinding/bytegrid.h"

class ImpassMap;
namespace fs
{
class Chunky;
}

class CanShootMap
{
public:
    static constexpr uint32_t kChunkVersion = 1;

    void BuildFromImpassMap(const ImpassMap& impass);
    void Clear();
    bool IsBuilt() const { return m_built; }
    const ByteGrid& GetGrid() const { return m_grid; }

    void AddIgnoredEntity(uint32_t id) { m_ignored.insert(id); }
    void RemoveIgnoredEntity(uint32_t id) { m_ignored.erase(id); }
    const std::set<uint32_t>& GetIgnoredEntities() const { return m_ignored; }

    void Save(fs::Chunky& chunky) const;
    // Reads the next chunk when it is "CSHT" and its grid has the impass map's size; the map is
    // then built. Any other next chunk is left alone and the map stays unbuilt. A damaged
    // "CSHT" throws fs::Chunky::Exception and the map is unbuilt.
    void Load(fs::Chunky& chunky, const ImpassMap& impass);

private:
    ByteGrid m_grid;
    std::set<uint32_t> m_ignored;
    bool m_built = false;
};
