// 100 squads of 4 patrolling a square of four waypoints (40 m a side, looping, no pause) for
// 200 ticks through the patrol state, beside a reference in the same run: the same squads given
// the same walk as plain queued moves (one move and queued moves to the four corners). The
// world's whole step is timed; the ratio of their times is printed (goal: at most 1.5).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/worldcommand.h"
#include "engine/corvane/worldcommandreceiver.h"
#include "game/gameengine/waypointinterface.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/dynamics/worldwaypoints.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "squadbenchworld.h"

namespace
{
// Run builds a fresh world, gives the squads their orders, times the ticks alone and returns the
// seconds. The benchmark calls it once for each kind of order in every iteration and divides the
// summed times. SquarePaths is installed as the world's waypoints and is also read directly for
// the queued moves, so both kinds of order come from the same corners. Squad index s goes with
// path id s + 1 throughout.
constexpr int kSquads = 100;
constexpr int kMembers = 4;
constexpr int kTicks = 200;
constexpr float kSide = 40.0f;

using squadbench::SquadWorld;
using squadbench::StartX;
using squadbench::StartZ;

// One path per squad: the square north-east of its start.
class SquarePaths : public WaypointInterface
{
public:
    SquarePaths()
    {
        for (int s = 0; s < kSquads; ++s)
        {
            // The square hangs on the start of the squad's first member. The last corner is that
            // start, so the first leg leads away from it and one lap is 160 m.
            const float x = StartX(s, 0);
            const float z = StartZ(s);
            m_paths.push_back({{x, z + kSide}, {x + kSide, z + kSide}, {x + kSide, z}, {x, z}});
        }
    }
    const char* GetPathName(uint32_t) const override { return nullptr; }
    const Path* GetPath(uint32_t id) const override
    {
        // Ids are one-based: id 1 is m_paths[0] and id 100 is m_paths[99], while 0 and 101 give
        // null. The paths are filled only in the constructor, so the returned pointer stays good
        // as long as this object lives.
        return id >= 1 && id <= m_paths.size() ? &m_paths[id - 1] : nullptr;
    }
    Path* GetPath(uint32_t id) override
    {
        return id >= 1 && id <= m_paths.size() ? &m_paths[id - 1] : nullptr;
    }
    size_t GetPathCount() const override { return m_paths.size(); }
    uint32_t GetPathIdAt(size_t index) const override
    {
        // The inverse of GetPath's lookup: index 0 gives id 1, and an index past the end gives the
        // invalid id.
        return index < m_paths.size() ? static_cast<uint32_t>(index + 1) : kInvalidPath;
    }
    uint32_t FindPath(const char*) const override { return kInvalidPath; }

private:
    std::vector<Path> m_paths;
};

WorldCommand SquadCommand(uint32_t id, bool queued, const Squad& squad)
{
    WorldCommand command(id, queued ? WorldCommand::PT_Queued : WorldCommand::PT_Immediate,
                         Player::Base_PlayerID);
    command.AddReceiver(WorldCommandReceiver::RT_Squad, squad.GetID());
    return command;
}

// The seconds of the 200 ticks; with `patrol` the squads patrol, else they get queued moves.
double Run(bool patrol, const SquarePaths& paths)
{
    SquadWorld sim;
    // Done for both kinds of run, so their set-up matches. Only a pointer is handed over, so
    // `paths` must live until it is cleared at the end.
    SetWorldWaypoints(&paths);
    PropertyBagGroup member("member", "member", 0, 1);
    member.SetLoadComplete();
    PropertyBagGroup squadBlueprint("squad", "squad", 1, 2);
    squadBlueprint.SetLoadComplete();
    for (int s = 0; s < kSquads; ++s)
    {
        Squad* squad = sim.world.CreateSquad(&squadBlueprint, Player::Base_PlayerID);
        if (squad == nullptr)
        {
            continue;
        }
        for (int m = 0; m < kMembers; ++m)
        {
            const Math::Vector3f at{StartX(s, m), 0.0f, StartZ(s)};
            Entity* entity = sim.world.CreateEntity(&member, Player::Base_PlayerID, at);
            entity->SetEntityFlag(Entity::EF_Alive);
            sim.world.SpawnEntity(*entity, at);
            squad->AddEntity(*entity);
        }
        if (patrol)
        {
            WorldCommand command = SquadCommand(SCMD_Patrol, false, *squad);
            // The command carries the path's id rather than its points, so it must follow the same
            // s + 1 numbering as SquarePaths.
            PackCustomData(command,
                           PatrolPathData{static_cast<uint32_t>(s + 1), false, true, false, 0.0f});
            sim.world.DoCommand(command);
            continue;
        }
        // Only the first corner is an immediate move; the flag then turns true and the other three
        // queue behind it, four commands for one lap.
        bool queued = false;
        const WaypointInterface::Path* path = paths.GetPath(static_cast<uint32_t>(s + 1));
        if (path == nullptr)
        {
            continue;
        }
        for (const WaypointInterface::Waypoint& point : *path)
        {
            WorldCommand command = SquadCommand(SCMD_Move, queued, *squad);
            Target target;
            target.SetPosition({point.x, 0.0f, point.z});
            SetCommandSingleTargetData(command, target);
            sim.world.DoCommand(command);
            queued = true;
        }
    }
    // The clock starts after all squads are built and their commands issued, so that cost stays
    // out of the result.
    const auto start = std::chrono::steady_clock::now();
    for (int tick = 0; tick < kTicks; ++tick)
    {
        sim.world.Simulate();
    }
    const auto end = std::chrono::steady_clock::now();
    // Cleared before the caller's paths can go away, and before this run's world is destroyed on
    // return.
    SetWorldWaypoints(nullptr);
    return std::chrono::duration<double>(end - start).count();
}

void BM_PatrolBesideQueuedMoves(benchmark::State& state)
{
    const SquarePaths paths;
    double patrol = 0.0;
    double moves = 0.0;
    for (auto _ : state)
    {
        patrol += Run(true, paths);
        moves += Run(false, paths);
    }
    const double ratio = moves > 0.0 ? patrol / moves : 0.0;
    // The counters are means per iteration: 0.9 s of patrolling and 0.6 s of moves over three
    // iterations show as 300 ms and 200 ms, with a ratio of 1.5.
    state.counters["patrol_ms"] = patrol * 1000.0 / static_cast<double>(state.iterations());
    state.counters["moves_ms"] = moves * 1000.0 / static_cast<double>(state.iterations());
    state.counters["ratio"] = ratio;
    std::printf("patrol: %d squads of %d x %d ticks, patrol / queued moves = %.2f (goal <= 1.5)\n",
                kSquads, kMembers, kTicks, ratio);
}
// The fixed count keeps the library from calling the function again to find a suitable one, which
// would repeat the slow runs and the printed line. The library's own time also includes building
// the worlds; the counters do not.
BENCHMARK(BM_PatrolBesideQueuedMoves)->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace
