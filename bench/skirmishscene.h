#pragma once

// The skirmish scene of the whole-simulation benchmarks on the sample map ash_fields: each
// player's army of squads of its race in rows beside its start position, and the attack-moves
// that send every army to the start position of another player, so the armies cross the map
// and fight on the way.

#include <array>
#include <memory>
#include <vector>

#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/grouptemp.h"
#include "engine/corvane/worldcommand.h"
#include "engine/math/vector.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/controllers/spawnhelpers.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"

namespace skirmishscene
{
// The scene's frames: a warm-up, then the measured frames, with the attack-moves every
// kOrderPeriod frames; each army has kSquadsPerPlayer squads unless a scene says otherwise.
constexpr int kWarmUpFrames = 100;
constexpr int kMeasuredFrames = 3000;
constexpr int kOrderPeriod = 300;
constexpr int kSquadsPerPlayer = 10;

inline const std::array<const char*, 3> kVendrakeSquads = {"sbps\\vendrake\\ember_line",
                                                           "sbps\\vendrake\\cinder_assault",
                                                           "sbps\\vendrake\\ember_mortar_team"};
inline const std::array<const char*, 2> kOrdovarSquads = {"sbps\\ordovar\\quarry_line",
                                                          "sbps\\ordovar\\slate_breakers"};

inline std::vector<Math::Vector3f> StartPositions(const ModWorld& world, size_t players)
{
    std::vector<Math::Vector3f> positions;
    for (size_t i = 0; i < players && i < world.GetPlayerCount(); ++i)
    {
        const auto* player = dynamic_cast<const ModPlayer*>(world.GetPlayerAt(i));
        positions.push_back(player != nullptr && player->HasStartingPosition()
                                ? player->GetStartingPosition()
                                : Math::Vector3f{});
    }
    return positions;
}

// The squads of each player in rows of five beside its start position (rows of ten side by
// side, from the front back), facing the centre.
inline void SpawnArmies(ModWorld& world, size_t players, int squadsPerPlayer)
{
    const std::vector<Math::Vector3f> starts = StartPositions(world, players);
    for (size_t p = 0; p < starts.size(); ++p)
    {
        const Player* player = world.GetPlayerAt(p);
        const Math::Vector3f start = starts[p];
        const Math::Vector3f centre{0.0f, 0.0f, 0.0f};
        for (int s = 0; s < squadsPerPlayer; ++s)
        {
            const char* name = p % 2 == 0 ? kVendrakeSquads[s % kVendrakeSquads.size()]
                                          : kOrdovarSquads[s % kOrdovarSquads.size()];
            const PropertyBagGroup* blueprint = PropertyBagGroupManager::Instance()->GetGroup(name);
            if (blueprint == nullptr)
            {
                continue;
            }
            // Each group of ten squads beside the last: the first in the middle, then to the
            // left and the right of it, then further out.
            const int group = s / 10;
            const float side = group % 2 == 1 ? -1.0f : 1.0f;
            const float dx = static_cast<float>(s % 5 - 2) * 6.0f +
                             side * static_cast<float>((group + 1) / 2) * 32.0f;
            const float dz = static_cast<float>(s / 5 % 2) * 6.0f;
            const Math::Vector3f at{start.x + dx, start.y, start.z + (start.z > 0 ? -dz : dz)};
            SpawnSquadAt(blueprint, player->GetID(), 0, at, centre, nullptr,
                         BlueprintAccess::Instance().GetSquadLoadout(blueprint), false);
        }
    }
}

// Every squad of player p attack-moves to the start position of player p + 1 + round.
inline void OrderArmies(ModWorld& world, size_t players, int round)
{
    const std::vector<Math::Vector3f> starts = StartPositions(world, players);
    if (starts.empty())
    {
        return;
    }
    for (size_t p = 0; p < starts.size(); ++p)
    {
        const Player* player = world.GetPlayerAt(p);
        SquadGroupTemp squads;
        for (Squad* squad : world.GetSquadsInIdOrder())
        {
            if (squad->GetOwnerID() == player->GetID() && !squad->GetMemberIDs().empty())
            {
                squads.push_back(squad);
            }
        }
        if (squads.empty())
        {
            continue;
        }
        // One player alone walks between its start and the map's centre.
        const Math::Vector3f goal =
            starts.size() == 1 ? (round % 2 == 0 ? Math::Vector3f{} : starts[0])
                               : starts[(p + 1 + static_cast<size_t>(round)) % starts.size()];
        Target target;
        target.SetPosition(goal);
        std::unique_ptr<WorldCommand> command =
            WorldDoCommandSquads(SCMD_AttackMove, false, player, squads);
        if (command != nullptr && SetCommandSingleTargetData(*command, target))
        {
            world.DoCommand(*command);
        }
    }
}

}  // namespace skirmishscene
