// Fuzz target: the readers of the two custom-data kinds the weapons issue inside the
// simulation. The first byte chooses the kind: even, the explosion reaction (kind 32) as the
// squad reads it; odd, the projectile launch (kind 35) as the projectile state reads it, then
// the projectile flies a few ticks from what was accepted. A record the reader accepts must be
// finite and name only what the world holds; anything else aborts.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/worldcommand.h"
#include "engine/corvane/worldcommandreceiver.h"
#include "fuzzcheck.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/projectileextinfo.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/states/stateprojectile.h"
#include "game/gamemod/simulation/weapon/explosionarea.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
using fuzzsupport::Check;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    simtest::SimWorld sim;
    sim.world.GetCollisionSystem().SetPlayArea(128.0f, 128.0f);
    ExplosionArea explosions;
    ExplosionArea::Install(&explosions);
    const PropertyBagGroup* unit = sim.blueprints.Make("unit", {});
    sim.Spawn(unit, simtest::kPlayerA, 0.0f, 0.0f);
    const std::vector<uint8_t> input(data + 1, data + size);
    if (data[0] % 2u == 0)
    {
        WorldCommand command(SCMD_Surprise, WorldCommand::PT_Immediate, simtest::kPlayerA);
        if (command.SetCustomDataRaw(32, input.data(), input.size()))
        {
            SurpriseCommandData read;
            if (ReadSurpriseCommandData(command, read))
            {
                Check(IsFiniteVector(read.position));
            }
        }
        ExplosionArea::Install(nullptr);
        return 0;
    }
    const PropertyBagGroup* shell = sim.blueprints.Make("shell", {"projectile_ext"});
    auto info = std::make_unique<ProjectileExtInfo>();
    info->flightKind = ProjectileExtInfo::kStraightMissile;
    info->muzzleSpeed = 3.0f;
    info->maxSpeed = 5.0f;
    const_cast<PropertyBagGroup&>(*shell).AddBag(ProjectileExtInfo::kKey, std::move(info));
    Entity* projectile = sim.world.CreateEntity(shell, Player::InvalidID, {1.0f, 1.0f, 1.0f});
    projectile->SetEntityFlag(Entity::EF_Alive);
    sim.world.SpawnEntity(*projectile, {1.0f, 1.0f, 1.0f});
    WorldCommand command(CMD_Projectile, WorldCommand::PT_Immediate, simtest::kPlayerA);
    command.AddReceiver(WorldCommandReceiver::RT_Entity, projectile->GetID());
    if (!command.SetCustomDataRaw(35, input.data(), input.size()))
    {
        ExplosionArea::Install(nullptr);
        return 0;
    }
    ProjectileData read;
    if (GetCommandProjectileData(command, read))
    {
        Check(read.shooter.Get() != nullptr);
        Check(IsFiniteVector(read.launchPosition));
        Check(IsResolvedTarget(read.aimTarget) && IsResolvedTarget(read.impactTarget));
        Check(read.weaponChoiceID >= -1 && read.hardpointIndex >= -1);
    }
    EntityController* controller = projectile->GetController();
    controller->GetStateProcessor().ChangeStateNow(controller->QIState(StateProjectile::kStateID),
                                                   &command);
    for (int i = 0; i < 4; ++i)
    {
        sim.world.Simulate();
    }
    ExplosionArea::Install(nullptr);
    return 0;
}
