// Fuzz target: the data of melee orders given to a melee squad and to one of its members, which
// then run a few ticks. The first byte picks the order (SCMD_Melee, SCMD_Attack, SCMD_Default-
// Action for the squad; CMD_MeleeAttack for the member), the second the custom-data kind, the
// rest is the payload. The readers must refuse bad data without crashing; a member in its melee
// state must fight a live entity, and no member may be left disarmed once the fight is over.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>

#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/meleeextinfo.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/states/statemelee.h"
#include "game/gamemod/simulation/testweapon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr uint32_t kOrders[] = {SCMD_Melee, SCMD_Attack, SCMD_DefaultAction, CMD_MeleeAttack};

struct Match
{
    Match()
    {
        sim.world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
        sim.world.UnLockRandom();
        const PropertyBagGroup* blade = weapons.Make("weapons\\blade", 10.0f, 3, 1.5f,
                                                     [](WeaponBag& bag) { bag.isMelee = true; });
        const PropertyBagGroup* unit = simtest::MakeCombatUnit(
            sim.blueprints, "unit", 100.0f, {{simtest::TestWeaponBlueprints::Entry(blade)}},
            nullptr, {"moving_ext", "melee_ext"});
        sim.blueprints.SetValue(unit, "moving_ext", "speed_max", 4.0f);
        auto info = std::make_unique<MeleeExtInfo>();
        info->meleeBaseSize = MeleeExtInfo::kSmallBaseSize;
        const_cast<PropertyBagGroup&>(*unit).AddBag(MeleeExtInfo::kKey, std::move(info));
        const PropertyBagGroup* squadBlueprint = sim.SquadBlueprint("squad");
        own = sim.SpawnSquad(squadBlueprint, unit, simtest::kPlayerA, 2, 0.0f, 0.0f, 2.0f);
        sim.SpawnSquad(squadBlueprint, unit, simtest::kEnemy, 2, 0.0f, 6.0f, 2.0f);
        member = sim.world.GetEntityFromID(own->GetMemberIDs()[0]);
    }
    simtest::TestWeaponFactory factory;
    simtest::SimWorld sim;
    simtest::TestWeaponBlueprints weapons;
    Squad* own = nullptr;
    Entity* member = nullptr;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > WorldCommand::kMaxCustomDataSize + 2)
    {
        return 0;
    }
    Match match;
    const uint32_t order = kOrders[data[0] % std::size(kOrders)];
    WorldCommand command(order, WorldCommand::PT_Immediate, simtest::kPlayerA);
    if (order == CMD_MeleeAttack)
    {
        command.AddReceiver(WorldCommandReceiver::RT_Entity, match.member->GetID());
    }
    else
    {
        command.AddReceiver(WorldCommandReceiver::RT_Squad, match.own->GetID());
    }
    if (!command.SetCustomDataRaw(data[1], data + 2, size - 2))
    {
        return 0;
    }
    match.sim.world.DoCommand(command);
    for (int tick = 0; tick < 4; ++tick)
    {
        match.sim.world.Simulate();
        if (const StateMelee* state = StateMelee::OfRunning(*match.member);
            state != nullptr && state->GetCurrentState() == StateMelee::STATE_ATTACK &&
            state->GetTargetEntity() == nullptr)
        {
            std::abort();
        }
    }
    if (StateMelee::OfRunning(*match.member) == nullptr)
    {
        const CombatExt* combat = CombatExt::Of(*match.member);
        if (combat == nullptr || combat->IsSuspended() || combat->IsMeleeMode())
        {
            std::abort();
        }
    }
    return 0;
}
