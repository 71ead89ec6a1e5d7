/*
 * Sends squad members into a hold by queuing a load command for each. HasWorkFor picks the members
 * still to go in, Update chooses which of them get an order now, and OrderIn builds and queues it.
 * The hold is kept as an ID and looked up at each use, so once it can no longer be found the
 * claims and orders stop and no stale pointer is left behind.
 */
#include "game/gamemod/simulation/states/loadstate.h"

#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/command/worldcommandreadstream.h"
#include "engine/corvane/command/worldcommandwritestream.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemod/simulation/extensions/holdableext.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/hold/holdslot.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/holdextinfo.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/parallelstateids.h"
#include "game/gamemod/simulation/states/stategarrison.h"
#include "game/gamemod/simulation/states/stateids.h"

namespace
{
// Null for ID 0, which stands for no entity, and while there is no world.
Entity* FindEntity(uint32_t id)
{
    return g_World != nullptr && id != 0 ? g_World->GetEntityFromID(id) : nullptr;
}

const HoldExtInfo* HoldInfoOf(const Entity* hold)
{
    const PropertyBagGroup* blueprint = hold != nullptr ? hold->GetBlueprint() : nullptr;
    return blueprint != nullptr ? QueryHoldExtInfo(*blueprint) : nullptr;
}
}  // namespace

LoadState::LoadState(const Squad& squad) : SquadParallelState(PSID_Load), m_squad(squad) {}

void LoadState::SetHold(const Entity* hold)
{
    m_holdID = hold != nullptr ? hold->GetID() : 0;
}

Entity* LoadState::GetHold() const
{
    return FindEntity(m_holdID);
}

// A hold without its hold extension or blueprint info takes nobody. A member with no garrison
// state counts as outside; one in limbo or in a slot is done.
bool LoadState::HasWorkFor(const Entity& member) const
{
    const Entity* hold = GetHold();
    if (hold == nullptr || GetEntityHoldExt(hold) == nullptr || HoldInfoOf(hold) == nullptr)
    {
        return false;
    }
    const StateGarrison* garrison = StateGarrison::Of(&member);
    return garrison == nullptr || !garrison->IsInLimboOrSlot();
}

void LoadState::Update(const std::vector<Entity*>& members)
{
    // Instant loading orders the whole current group on every update, with no newcomer filter. The
    // filter reads both groups before the base Update runs.
    const std::vector<uint32_t> ordered =
        m_instant ? GetCurrentGroup()
                  : FilterNewcomers(GetCurrentGroup(), GetPreviousGroup(), ESID_Garrison, true);
    for (uint32_t id : ordered)
    {
        if (Entity* member = FindEntity(id))
        {
            OrderIn(*member);
        }
    }
    SquadParallelState::Update(members);
}

// LoadFrom reads in this same order. The order count is left out, so a load does not restore it.
void LoadState::SaveTo(WorldCommandWriteStream& stream) const
{
    SquadParallelState::SaveTo(stream);
    stream.Transfer(m_holdID, m_instant);
}

void LoadState::LoadFrom(WorldCommandReadStream& stream)
{
    SquadParallelState::LoadFrom(stream);
    stream.Transfer(m_holdID, m_instant);
}

void LoadState::OrderIn(Entity& member) const
{
    Entity* hold = GetHold();
    const HoldExtInfo* info = HoldInfoOf(hold);
    if (hold == nullptr || info == nullptr || g_World == nullptr)
    {
        return;
    }
    const HoldableExt* holdable = GetHoldableExt(&member);
    const HoldSlot* slot = holdable != nullptr ? holdable->GetSlot() : nullptr;
    const Math::Vector3f p = slot != nullptr ? slot->GetPosition(&member) : hold->GetPosition();
    const Math::Vector3f d = slot != nullptr ? slot->GetDirection() : Math::Vector3f{};
    const float half = info->thresholdSize * 0.5f;
    GarrisonLoadData data;
    data.hold.SetEntity(*hold);
    data.slotID = slot != nullptr ? slot->GetSlotID() : -1;
    // With the slot at x 10, direction (1, 0, 0) and a threshold size of 4, half is 2 and the
    // points lie at x 8, 10 and 12. Without a slot the direction is zero and all three fall on the
    // hold's position.
    data.pointA = {p.x - d.x * half, p.y - d.y * half, p.z - d.z * half};
    data.pointB = p;
    data.destination = {p.x + d.x * half, p.y + d.y * half, p.z + d.z * half};
    data.ticks = info->loadTime;
    data.speedMultiplier = 1.0f;
    data.useTeleport = false;
    std::unique_ptr<WorldCommand> command =
        WorldDoCommandEntity(m_instant ? CMD_InstantLoad : CMD_Load, false,
                             g_World->GetPlayerFromID(m_squad.GetOwnerID()), member);
    // An order that could not be created or packed is neither queued nor counted.
    if (command != nullptr && PackCustomData(*command, data))
    {
        g_World->QueueStepCommand(*command);
        ++m_orders;
    }
}
