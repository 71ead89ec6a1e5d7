// Fuzz target: the hold payload readers. The first byte chooses the kind (20 load data, 22
// garrison load data, 23 slot data) and the command (a squad load, a member's load or unload,
// a slot order); the rest is the payload. The world check resolves the hold, the slot and the
// receivers against a small world with a bunker of two slots; a payload the check passes is
// then carried out, by the garrison state of a member or the squad's load state. A first byte
// with its top bit set reads the rest as the payload of an unload order instead (kind 1 or 3),
// through the transport squad's reader and the bunker's test. Nothing crashes, and a refused
// payload changes nothing.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemod/simulation/hold/holdcommandcheck.h"
#include "game/gamemod/simulation/holdworld.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/states/squadstateholdunload.h"
#include "game/gamemod/simulation/states/stategarrison.h"
#include "game/gamemod/simulation/states/stateholdunload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
struct Match : holdtest::HoldWorld
{
    Match()
    {
        bunker = Bunker({holdtest::Marker(0, 0.0f, -3.0f, true), holdtest::Marker(1, 0.0f, 3.0f)});
        squad = MakeSquad(2);
        GetEntityHoldExt(bunker)->LoadSquadImmediately(*squad, false, false);
        member = Member(squad, 0);
    }
    Entity* bunker = nullptr;
    Squad* squad = nullptr;
    Entity* member = nullptr;
};

Match& TheMatch()
{
    static Match* match = []
    {
        Match* made = new Match();
        std::atexit([] { delete &TheMatch(); });
        return made;
    }();
    return *match;
}

struct Choice
{
    uint8_t kind;
    uint32_t command;
    bool squad;
};
constexpr Choice kChoices[] = {
    {20, SCMD_Load, true},        {22, CMD_Load, false},       {22, CMD_Unload, false},
    {22, CMD_InstantLoad, false}, {23, CMD_MoveToSlot, false}, {23, CMD_MoveAwayFromSlot, false},
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    Match& match = TheMatch();
    if ((data[0] & 0x80) != 0)
    {
        WorldCommand command(CMD_UnloadSquads, WorldCommand::PT_Immediate, simtest::kPlayerA);
        command.AddReceiver(WorldCommandReceiver::RT_Entity, match.bunker->GetID());
        if (!command.SetCustomDataRaw((data[0] & 1) != 0 ? 3 : 1, data + 1, size - 1))
        {
            return 0;
        }
        SquadStateHoldUnload::Payload payload;
        if (SquadStateHoldUnload::ReadPayload(command, payload) && payload.namesSquad &&
            payload.squad != nullptr && payload.squad != match.squad)
        {
            std::abort();  // the only squad the world knows
        }
        const auto* unload = dynamic_cast<const StateHoldUnload*>(
            match.bunker->GetController()->QIState(ESID_HoldUnload));
        if (unload != nullptr)
        {
            (void)unload->CanUnload(command);
        }
        return 0;
    }
    const Choice& choice = kChoices[data[0] % (sizeof(kChoices) / sizeof(kChoices[0]))];
    const Player* player = match.sim.world.GetPlayerFromID(simtest::kPlayerA);
    std::unique_ptr<WorldCommand> command =
        choice.squad ? WorldDoCommandSquad(choice.command, false, player, *match.squad)
                     : WorldDoCommandEntity(choice.command, false, player, *match.member);
    if (!command->SetCustomDataRaw(choice.kind, data + 1, size - 1))
    {
        return 0;
    }
    const HoldCommandCheck::Result result = HoldCommandCheck::Check(*command);
    if (HoldCommandCheck::Passes(result))
    {
        match.sim.world.DoCommand(*command);
        match.Step();
    }
    // The member's garrison state never names a hold the world does not know.
    const StateGarrison* garrison = StateGarrison::Of(match.member);
    if (garrison != nullptr && garrison->GetHold() != nullptr &&
        garrison->GetHold() != match.bunker)
    {
        std::abort();
    }
    return 0;
}
