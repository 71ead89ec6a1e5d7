#pragma once

// The waypoint paths of one world: points by id, ids by name. Ids start at 1 and are never
// reused within a manager. Saved with the world as the "WAYS" chunk, in name order; loading
// hands out fresh ids 1, 2, 3 ... in that order, so a world saved with its paths in name
// order comes back with the same ids. The layout is in docs/formats/scenario.md.

#include <map>
#include <memory>
#include <string>

#include "game/gameengine/waypointinterface.h"

namespace fs
{
class Chunky;
}

class WaypointManager : public WaypointInterface
{
public:
    WaypointManager() = default;
    ~WaypointManager() override = default;

    // A new empty path; kInvalidPath (nothing changed) for an empty or known name.
    uint32_t AddPath(const char* name);

    // WaypointInterface
    const char* GetPathName(uint32_t id) const override;
    const Path* GetPath(uint32_t id) const override;
    Path* GetPath(uint32_t id) override;
    size_t GetPathCount() const override { return m_paths.size(); }
    uint32_t GetPathIdAt(size_t index) const override;
    uint32_t FindPath(const char* name) const override;

    // Persistence: Load returns an empty manager when the next chunk is not "WAYS"; a damaged
    // chunk throws the chunk or stream exception and nothing is kept.
    void Save(fs::Chunky& chunky) const;
    static std::unique_ptr<WaypointManager> Load(fs::Chunky& chunky);

private:
    std::map<uint32_t, Path> m_paths;  // by id
    uint32_t m_nextId = 1;
    std::map<std::string, uint32_t> m_names;  // byte order
};
