// Fuzz target: the surprise order's custom data (the first byte the kind, the rest the record)
// read by itself and performed by a squad's combat behaviour. The command is always handled; a
// refused record leaves the reaction unchanged, an accepted one has a finite point, reads the
// same once packed again and sets the reaction to that point.
// Seeds: a good record for an idle-only and an every-state order, a short one, one a byte over,
// one with a non-finite point and one of another kind.

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "engine/corvane/worldcommand.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/simworld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
struct Match
{
    Match()
    {
        const PropertyBagGroup* soldier = sim.blueprints.Make("soldier", {"health_ext"});
        squad = sim.SpawnSquad(sim.SquadBlueprint("squad", {"squad_combat_behaviour_ext"}), soldier,
                               simtest::kPlayerA, 1, 0.0f, 0.0f);
    }
    simtest::SimWorld sim;
    Squad* squad = nullptr;
};

WorldCommand Surprise()
{
    return WorldCommand(SCMD_Surprise, WorldCommand::PT_Immediate, simtest::kPlayerA);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > WorldCommand::kMaxCustomDataSize + 1)
    {
        return 0;
    }
    WorldCommand command = Surprise();
    if (!command.SetCustomDataRaw(data[0], data + 1, size - 1))
    {
        return 0;
    }
    SurpriseCommandData read;
    const bool accepted = ReadSurpriseCommandData(command, read);
    if (accepted)
    {
        if (!std::isfinite(read.position.x) || !std::isfinite(read.position.y) ||
            !std::isfinite(read.position.z))
        {
            __builtin_trap();
        }
        // Packed again it reads back the same (a flag byte other than 1 packs as 1).
        WorldCommand again = Surprise();
        SurpriseCommandData reread;
        if (!PackCustomData(again, read) || !ReadSurpriseCommandData(again, reread) ||
            !(reread.position == read.position) || reread.flag != read.flag)
        {
            __builtin_trap();
        }
    }

    Match match;
    SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(match.squad);
    if (behaviour == nullptr || !behaviour->PerformCommand(command))
    {
        __builtin_trap();
    }
    // The squad runs no idle state, so an idle-only order changes nothing either.
    const bool reacts = accepted && !read.flag;
    const Target& reaction = behaviour->GetReactionTarget();
    if (reacts != reaction.IsSet() || reacts != (behaviour->GetForceReactionCounter() == 1))
    {
        __builtin_trap();
    }
    if (reacts && !(reaction.GetPosition() == read.position))
    {
        __builtin_trap();
    }
    return 0;
}
