// Fuzz target: the data of the combat extension's orders (attack, forced attack, default
// action, attack stop, stop and weapon stance) given to a fighting entity, which then runs a
// tick. The first byte picks the order, the second the custom-data kind, the rest is the
// payload. The readers must refuse bad data without crashing; what the extension keeps must be
// a target it can act on (nothing, a position only with a ground weapon, an entity or a
// squad), handed to its weapons.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/testweapon.h"
#include "game/gamemod/simulation/weapon/weapon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr uint32_t kOrders[] = {CMD_Attack,     CMD_AttackForced, CMD_DefaultAction,
                                CMD_AttackStop, CMD_Stop,         CMD_SetWeaponStance};

// A gunner with a ground weapon and a rifleman, and a squad of foes.
struct Match
{
    Match()
    {
        const PropertyBagGroup* rifle = weapons.Make("weapons\\rifle", 10.0f, 3, 30.0f);
        const PropertyBagGroup* mortar = weapons.Make(
            "weapons\\mortar", 30.0f, 5, 60.0f, [](WeaponBag& bag) { bag.attackGround = true; });
        const PropertyBagGroup* unit =
            simtest::MakeCombatUnit(sim.blueprints, "unit", 100.0f,
                                    {{simtest::TestWeaponBlueprints::Entry(rifle)},
                                     {simtest::TestWeaponBlueprints::Entry(mortar)}});
        const PropertyBagGroup* squadBlueprint = sim.SquadBlueprint("squad");
        Squad* own = sim.SpawnSquad(squadBlueprint, unit, simtest::kPlayerA, 1, 0.0f, 0.0f);
        sim.SpawnSquad(squadBlueprint, unit, simtest::kEnemy, 2, 0.0f, 10.0f);
        entity = sim.world.GetEntityFromID(own->GetMemberIDs()[0]);
    }
    simtest::TestWeaponFactory factory;
    simtest::SimWorld sim;
    simtest::TestWeaponBlueprints weapons;
    Entity* entity = nullptr;
};

bool Acceptable(const Target& target, const CombatExt& combat)
{
    switch (target.GetKind())
    {
        case Target::TK_None:
        case Target::TK_Invalid:
        case Target::TK_Entity:
        case Target::TK_Squad:
            return true;
        case Target::TK_Position:
            return combat.CanAttackGround();
        default:
            return false;
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > WorldCommand::kMaxCustomDataSize + 2)
    {
        return 0;
    }
    Match match;
    CombatExt& combat = *CombatExt::Of(*match.entity);
    WorldCommand command(kOrders[data[0] % std::size(kOrders)], WorldCommand::PT_Immediate,
                         simtest::kPlayerA);
    command.AddReceiver(WorldCommandReceiver::RT_Entity, match.entity->GetID());
    if (!command.SetCustomDataRaw(data[1], data + 2, size - 2))
    {
        return 0;
    }
    combat.PerformCommand(command);
    if (!Acceptable(combat.GetPrimaryTarget(), combat))
    {
        std::abort();
    }
    match.entity->GetController()->SendEvent(SimEvent(SimEvent::SE_Execute));
    match.sim.world.Simulate();
    if (!Acceptable(combat.GetPrimaryTarget(), combat))
    {
        std::abort();
    }
    for (const Weapon* weapon : combat.GetActiveWeapons())
    {
        if (!(weapon->GetTarget() == combat.GetPrimaryTarget()))
        {
            std::abort();
        }
    }
    return 0;
}
