// Fuzz target: the readers of the garrison and jump data. The first byte chooses what reads
// the rest: 0, a hold's saved controller (its "HDET" squad list, loaded again on the
// game-loaded event); 1, a jumper's saved controller (a jump resumed from its command);
// 2, the jump command data (kind 37) as the jump state's command test reads it; 3, the
// garrison load data (kind 20) of an instant load order to a squad; 4, the 47-byte jump
// information, which packs back to the bytes it accepted. Bad input is refused
// without crashing; a hold never ends up holding a squad the world does not know.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/base/bytereader.h"
#include "engine/base/bytewriter.h"
#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/worldcommand.h"
#include "engine/filesystem/bytestream.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/holdextinfo.h"
#include "game/gamemod/simulation/propertybags/jumpinfo.h"
#include "game/gamemod/simulation/propertybags/squadholdableextinfo.h"
#include "game/gamemod/simulation/propertybags/structureextinfo.h"
#include "game/gamemod/simulation/savebytes.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/states/statejump.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
PropertyBagGroup& Mutable(const PropertyBagGroup* blueprint)
{
    return const_cast<PropertyBagGroup&>(*blueprint);
}

// A bunker, a squad that may garrison it, and a jumper.
struct Match
{
    Match()
    {
        const PropertyBagGroup* bunker =
            sim.blueprints.Make("bunker", {"hold_ext", "structure_ext"});
        auto info = std::make_unique<HoldExtInfo>();
        info->acceptableTypes.push_back(0);
        Mutable(bunker).AddBag(HoldExtInfo::kKey, std::move(info));
        Mutable(bunker).AddBag(StructureExtInfo::kKey, std::make_unique<StructureExtInfo>());
        hold = sim.Spawn(bunker, simtest::kPlayerA, 0.0f, 0.0f);
        const PropertyBagGroup* squadBlueprint = sim.blueprints.Make(
            "garrison",
            {"squad_holdable_ext", "squad_loadout_ext", "squad_ui_ext", "squad_formation_ext"}, 1);
        auto holdable = std::make_unique<SquadHoldableExtInfo>();
        holdable->holdType = 0;
        Mutable(squadBlueprint).AddBag(SquadHoldableExtInfo::kKey, std::move(holdable));
        const PropertyBagGroup* soldier = sim.blueprints.Make("soldier", {"moving_ext"});
        squad = sim.SpawnSquad(squadBlueprint, soldier, simtest::kPlayerA, 2, 4.0f, 4.0f);
        jumper = sim.world.GetEntityFromID(squad->GetMemberIDs()[0]);
    }
    simtest::SimWorld sim;
    Entity* hold = nullptr;
    Squad* squad = nullptr;
    Entity* jumper = nullptr;
};

void CheckHeldSquadsExist(const Match& match)
{
    const HoldExt* hold = GetEntityHoldExt(match.hold);
    for (uint32_t id : hold->GetHeldSquadIDs())
    {
        if (match.sim.world.GetSquadFromID(id) == nullptr)
        {
            std::abort();
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    Match match;
    const std::vector<uint8_t> input(data + 1, data + size);
    switch (data[0] % 5u)
    {
        case 0:
        case 1:
        {
            ControllerBase& controller =
                data[0] % 5u == 0 ? static_cast<ControllerBase&>(*match.hold->GetController())
                                  : *match.jumper->GetController();
            try
            {
                if (!simtest::LoadBytes(controller, input))
                {
                    return 0;
                }
            }
            catch (const fs::ByteStream::Exception&)
            {
                return 0;
            }
            controller.SendEvent(SimEvent(SimEvent::SE_GameLoaded));
            for (int i = 0; i < 3; ++i)
            {
                match.sim.world.Simulate();
            }
            CheckHeldSquadsExist(match);
            return 0;
        }
        case 2:
        {
            WorldCommand command(CMD_Jump, WorldCommand::PT_Immediate, simtest::kPlayerA);
            command.AddReceiver(WorldCommandReceiver::RT_Entity, match.jumper->GetID());
            if (!command.SetCustomDataRaw(37, input.data(), input.size()))
            {
                return 0;
            }
            const auto* jump =
                static_cast<const StateJump*>(match.jumper->GetController()->QIState(ESID_Jump));
            if (jump->AcceptsCommand(&command))
            {
                match.sim.world.DoCommand(command);
                for (int i = 0; i < 3; ++i)
                {
                    match.sim.world.Simulate();
                }
            }
            return 0;
        }
        case 4:
        {
            // The 47-byte jump information alone: what it accepts packs back to its bytes.
            base::ByteReader reader(input);
            JumpInfo info;
            if (UnpackJumpInfo(reader, info))
            {
                std::vector<uint8_t> bytes;
                base::ByteWriter writer(bytes);
                PackJumpInfo(writer, info);
                if (bytes.size() != kPackedJumpInfoBytes ||
                    !std::equal(bytes.begin(), bytes.end(), input.begin()))
                {
                    std::abort();
                }
            }
            return 0;
        }
        default:
        {
            WorldCommand command(SCMD_InstantLoad, WorldCommand::PT_Immediate, simtest::kPlayerA);
            command.AddReceiver(WorldCommandReceiver::RT_Squad, match.squad->GetID());
            if (!command.SetCustomDataRaw(20, input.data(), input.size()))
            {
                return 0;
            }
            match.squad->GetController()->AcceptCommand(command);
            match.sim.world.Simulate();
            CheckHeldSquadsExist(match);
            return 0;
        }
    }
}
