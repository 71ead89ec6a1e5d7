// Fuzz target: the patrol order's payload readers over arbitrary bytes from a station's
// stream; the first byte's low bit picks kind 30 (a waypoint path) or 31 (an explicit path).
// An accepted waypoint patrol names the known path; an accepted explicit path has points, its
// current index below their count, and every value finite with the points inside the world.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "fuzzcheck.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/states/squadstatepatrol.h"

namespace
{
class OnePath : public WaypointInterface
{
public:
    const char* GetPathName(uint32_t id) const override { return id == 3 ? "three" : nullptr; }
    const Path* GetPath(uint32_t id) const override { return id == 3 ? &m_path : nullptr; }
    Path* GetPath(uint32_t id) override { return id == 3 ? &m_path : nullptr; }
    size_t GetPathCount() const override { return 1; }
    uint32_t GetPathIdAt(size_t index) const override { return index == 0 ? 3 : kInvalidPath; }
    uint32_t FindPath(const char*) const override { return 3; }

private:
    Path m_path{{0.0f, 0.0f}, {5.0f, 5.0f}};
};

World& TheWorld()
{
    static World* const made = []
    {
        auto* world = new World();
        world->GetCollisionSystem().SetPlayArea(128.0f, 128.0f);
        return world;
    }();
    return *made;
}

using fuzzsupport::Check;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TheWorld();
    if (size == 0 || size > WorldCommand::kMaxCustomDataSize + 1)
    {
        return 0;
    }
    static const OnePath s_paths;
    WorldCommand command(SCMD_Patrol, WorldCommand::PT_Immediate, 1000);
    const uint8_t kind = (data[0] & 1u) != 0 ? 31 : 30;
    if (!command.SetCustomDataRaw(kind, data + 1, size - 1))
    {
        return 0;
    }
    PatrolPathData patrol;
    if (SquadStatePatrol::ReadWaypointPatrol(command, &s_paths, patrol))
    {
        Check(kind == 30 && patrol.pathID == 3 && std::isfinite(patrol.pauseTime));
    }
    SimPathData path;
    if (SquadStatePatrol::ReadExplicitPath(command, path))
    {
        Check(kind == 31 && !path.points.empty() && path.currentPoint < path.points.size());
        for (const SimPathPoint& point : path.points)
        {
            Check(std::isfinite(point.direction.x) && std::isfinite(point.direction.y) &&
                  std::isfinite(point.delay));
            Check(GroundDynamicsUtils::IsPointInsideWorld2D(point.position));
        }
    }
    return 0;
}
