// Fuzz target: the saved ability and energy state of a squad and an entity ("SQEE", "SAEX" with
// "SACT", "AEXC", with their saved abilities and running actions) and the squad ability order's
// data (custom data kind 25). The first byte picks
// the reader (or the order), the rest is its input. The readers must refuse bad data by their
// result or the stream and chunk exceptions, never crash, and leave only finite energy and
// recharge values behind.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/worldcommand.h"
#include "engine/corvane/worldcommandreceiver.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/gamemod/simulation/abilities/abilitycontainer.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/abilityext.h"
#include "game/gamemod/simulation/extensions/squadabilityext.h"
#include "game/gamemod/simulation/extensions/squadenergyext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/simworld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
template <class Ext, class Controller>
Ext& Ensure(Controller& controller, int32_t id)
{
    if (auto* found = dynamic_cast<Ext*>(controller.QI(id)))
    {
        return *found;
    }
    auto made = std::make_unique<Ext>(controller);
    Ext& kept = *made;
    controller.AddExtension(std::move(made));
    return kept;
}

void CheckTimers(const AbilityContainer& container)
{
    for (const AbilityTimer& timer : container.GetTimers())
    {
        if (!std::isfinite(timer.rechargeTicks))
        {
            std::abort();
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > WorldCommand::kMaxCustomDataSize + 1)
    {
        return 0;
    }
    simtest::SimWorld sim;
    Squad* squad = sim.SpawnSquad(sim.SquadBlueprint("line"), sim.blueprints.Make("trooper", {}),
                                  simtest::kPlayerA, 2, 0.0f, 0.0f);
    SquadController& squadController = *squad->GetController();
    auto& abilities = Ensure<SquadAbilityExt>(squadController, SEXTID_Ability);
    auto& energy = Ensure<SquadEnergyExt>(squadController, SEXTID_Energy);
    Entity& member = *GetSquadMembers(squad, false).front();
    auto& own = Ensure<AbilityExt>(*member.GetController(), EXTID_Ability);

    const uint8_t pick = data[0] % 4;
    if (pick == 3)
    {
        WorldCommand command(SCMD_Ability, WorldCommand::PT_Immediate, simtest::kPlayerA);
        command.AddReceiver(WorldCommandReceiver::RT_Squad, squad->GetID());
        if (command.SetCustomDataRaw(25, data + 1, size - 1))
        {
            abilities.PerformCommand(command);
        }
    }
    else
    {
        fs::RamStream stream;
        if (!stream.Attach(data + 1, size - 1))
        {
            return 0;
        }
        try
        {
            fs::Chunky chunky(stream);
            if (pick == 0)
            {
                energy.LoadExt(chunky, SquadEnergyExt::kSaveVersion);
            }
            else if (pick == 1)
            {
                abilities.LoadExt(chunky, SquadAbilityExt::kSaveVersion);
            }
            else
            {
                own.LoadExt(chunky, AbilityExt::kSaveVersion);
            }
        }
        catch (const fs::ByteStream::Exception&)
        {
        }
    }
    for (int tick = 0; tick < 3; ++tick)
    {
        sim.world.Simulate();
    }
    if (!std::isfinite(energy.GetEnergy()) || !std::isfinite(abilities.GetLimitBreakPoints()))
    {
        std::abort();
    }
    CheckTimers(abilities.GetAbilities());
    CheckTimers(own.GetAbilities());
    return 0;
}
