// Fuzz target: the data of a producer's orders (build, instant build, cancel, rally point,
// upgrade, instant upgrade) and of a structure plan's placement, given to a producer that
// then runs a few ticks. The first byte picks the order, the second the custom-data kind, the
// rest is the payload. The readers must refuse bad data without crashing; the producer must
// keep a rally target that is nothing, a position, an entity or a squad (never a direction),
// and a production state it knows.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/worldcommand.h"
#include "engine/corvane/worldcommandreceiver.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/productionqueueext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/spawnerextinfo.h"
#include "game/gamemod/simulation/simworld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr uint32_t kOrders[] = {CMD_BuildSquad, CMD_InstantBuildSquad, CMD_CancelProduction,
                                CMD_RallyPoint, CMD_Upgrade,           CMD_InstantUpgrade};

struct Match
{
    Match()
    {
        sim.world.GetCollisionSystem().SetPlayArea(128.0f, 128.0f);
        const PropertyBagGroup* crew = sim.SquadBlueprint("crew");
        const PropertyBagGroup* blueprint = sim.blueprints.Make("barracks", {"spawner_ext"});
        auto spawner = std::make_unique<SpawnerExtInfo>();
        spawner->squadTable = {crew};
        const_cast<PropertyBagGroup*>(blueprint)->AddBag(SpawnerExtInfo::kKey, std::move(spawner));
        producer = sim.Spawn(blueprint, simtest::kPlayerA, 10.0f, 10.0f);
        other = sim.Spawn(sim.blueprints.Make("rock", {}), simtest::kEnemy, 20.0f, 20.0f);
    }
    simtest::SimWorld sim;
    Entity* producer = nullptr;
    Entity* other = nullptr;
};

void Check(const ProductionQueueExt& queue)
{
    const Target::Kind kind = queue.GetRallyTarget().GetKind();
    if (kind == Target::TK_Direction || kind > Target::kMaxKind ||
        queue.GetProductionState() < ProductionQueueExt::ProductionState_Off ||
        queue.GetProductionState() > ProductionQueueExt::ProductionState_Upgrading)
    {
        std::abort();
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
    auto* queue = dynamic_cast<ProductionQueueExt*>(
        match.producer->GetController()->QI(EXTID_ProductionQueue));
    if (queue == nullptr)
    {
        std::abort();
    }
    WorldCommand command(kOrders[data[0] % std::size(kOrders)], WorldCommand::PT_Immediate,
                         (data[0] & 0x80) != 0 ? simtest::kEnemy : simtest::kPlayerA);
    command.AddReceiver(WorldCommandReceiver::RT_Entity, match.producer->GetID());
    if (!command.SetCustomDataRaw(data[1], data + 2, size - 2))
    {
        return 0;
    }
    queue->PerformCommand(command);
    Check(*queue);
    // The same bytes as a structure plan's placement.
    StructurePlacementData placement;
    UnpackCustomData(command, placement);
    for (int tick = 0; tick < 3; ++tick)
    {
        match.sim.world.Simulate();
        Check(*queue);
    }
    return 0;
}
