/*
 * Orders members to strike their opponents on each update. HasWorkFor and Update choose the
 * opponent through the same function, so the close-attacker flag changes both alike. The strike
 * counter is shared by all instances.
 */
#include "game/gamemod/simulation/states/meleestate.h"

#include "engine/corvane/entity/entity.h"
#include "game/gamemod/simulation/extensions/meleeext.h"
#include "game/gamemod/simulation/states/meleeorders.h"
#include "game/gamemod/simulation/states/parallelstateids.h"
#include "game/gamemod/simulation/states/statemelee.h"

namespace
{
uint32_t g_strikeOrders = 0;
}

MeleeState::MeleeState() : SquadParallelState(PSID_Melee) {}

const Entity* MeleeState::OpponentOf(const Entity& member) const
{
    const MeleeExt* melee = MeleeExt::Of(member);
    if (melee == nullptr)
    {
        return nullptr;
    }
    if (!m_closeAttackerOnly)
    {
        return melee->GetTarget();
    }
    const Entity* attacker = melee->FindAttackerInContact();
    // Life and spawn state are checked in this mode alone; the melee target above is returned as
    // it is.
    return attacker != nullptr && attacker->IsAliveAndSpawned() ? attacker : nullptr;
}

bool MeleeState::HasWorkFor(const Entity& member) const
{
    return OpponentOf(member) != nullptr;
}

void MeleeState::Update(const std::vector<Entity*>& members)
{
    for (Entity* member : members)
    {
        const Entity* opponent = OpponentOf(*member);
        if (opponent == nullptr || IsMeleeOrderLocked(*member))
        {
            continue;
        }
        const StateMelee* running = StateMelee::OfRunning(*member);
        // Counts just strikes that are new or change opponent, while the order below is repeated
        // on each update.
        if (running == nullptr || running->GetTargetEntity() != opponent)
        {
            ++g_strikeOrders;
        }
        OrderMeleeAttack(*member, *opponent);
    }
    SquadParallelState::Update(members);
}

uint32_t MeleeState::GetStrikeOrderCount()
{
    return g_strikeOrders;
}
