// Fuzz target: a saved entity or squad controller read back over a freshly built one (the
// first byte chooses the entity, even, or the squad, odd). The reader must refuse bad input
// without crashing; what it accepts must save again to bytes that read back to the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/filesystem/bytestream.h"
#include "game/gamemod/simulation/savebytes.h"
#include "game/gamemod/simulation/simworld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
// A soldier carrying every extension that saves state (a capturable point among them), in a
// squad with its behaviour.
struct Match
{
    Match()
    {
        const PropertyBagGroup* soldier = sim.blueprints.Make(
            "soldier", {"health_ext", "construction_ext", "combat_ext", "moving_ext", "posture_ext",
                        "strategic_point_ext", "leveling_ext", "mine_ext", "type_ext",
                        "hit_object_ext", "action_apply_ext"});
        // A squad blueprint is of group type 1, which the squad levelling reads its data from.
        const PropertyBagGroup* squadBlueprint =
            sim.blueprints.Make("squad",
                                {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext",
                                 "squad_combat_behaviour_ext", "squad_leveling_ext"},
                                1);
        squad = sim.SpawnSquad(squadBlueprint, soldier, simtest::kPlayerA, 2, 0.0f, 0.0f);
        entity = sim.world.GetEntityFromID(squad->GetMemberIDs()[0]);
    }
    simtest::SimWorld sim;
    Squad* squad = nullptr;
    Entity* entity = nullptr;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    Match match;
    ControllerBase& controller = (data[0] & 1u) == 0
                                     ? static_cast<ControllerBase&>(*match.entity->GetController())
                                     : *match.squad->GetController();
    const std::vector<uint8_t> input(data + 1, data + size);
    try
    {
        if (!simtest::LoadBytes(controller, input))
        {
            return 0;
        }
    }
    catch (const fs::ByteStream::Exception&)
    {
        return 0;  // a container header the chunk reader refused
    }
    const std::vector<uint8_t> saved = simtest::SaveBytes(controller);
    if (saved.empty() || !simtest::LoadBytes(controller, saved) ||
        simtest::SaveBytes(controller) != saved)
    {
        std::abort();
    }
    return 0;
}
