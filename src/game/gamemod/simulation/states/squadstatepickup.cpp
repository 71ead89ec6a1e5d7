/*
 * Walks a squad to a dropped wargear item and lets its leader pick it up. Begin stores the item's
 * id, prepares the formation and chooses between walking and picking up, depending on the
 * distance. OnMove runs a nested move until the squad is within reach; OnPickup then drives the
 * formation until the leader is close enough to take the item, and goes back to walking if the
 * squad falls out of reach. Both look the item up by id through GetItem each time, so the state
 * ends once the item is gone.
 */
#include "game/gamemod/simulation/states/squadstatepickup.h"

#include <algorithm>
#include <cmath>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/extensions/squadformationext.h"
#include "game/gamemod/simulation/extensions/wargeardropext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/squadstatemove.h"

namespace
{
// Entities carry no scale of their own: every one counts as (1, 1, 1).
constexpr Math::Vector3f kUnitScale{1.0f, 1.0f, 1.0f};
}  // namespace

SquadStatePickup::SquadStatePickup(SquadController& controller)
    : ModSquadState(controller, kStateID, "SquadStatePickup"),
      m_formation(controller.GetSquad()),
      m_processor(true, false, controller)
{
    // OnPickup runs the formation through the processor, so it has to be added before the first
    // event arrives.
    m_processor.AddState(&m_formation);
    AddInternalState(
        STATE_MOVE, SSID_Move, IK_Nested, [this](const Event& event) { return OnMove(event); },
        "STATE_MOVE");
    AddInternalState(
        STATE_PICKUP, 0, IK_Plain, [this](const Event& event) { return OnPickup(event); },
        "STATE_PICKUP");
}

std::unique_ptr<BaseState> SquadStatePickup::Create(SquadController& controller)
{
    return std::make_unique<SquadStatePickup>(controller);
}

float SquadStatePickup::HorizontalSize(const Math::Vector3f& scale)
{
    return std::sqrt(scale.x * scale.x + scale.z * scale.z);
}

// Compares squared distances, with the limit itself included. OnPickup passes unit scales, each of
// size sqrt(2), so the reach is about 2.83 and its square 8: a leader 2.5 away (6.25) takes the
// item, one 3 away (9) does not.
bool SquadStatePickup::IsWithinHandOver(const Math::Vector3f& leader, float leaderSize,
                                        const Math::Vector3f& item, float itemSize)
{
    const float reach = leaderSize + itemSize;
    return DistanceSqr2D(leader, item) <= reach * reach;
}

// Null unless the command is a pickup aimed at an entity that carries a wargear drop. The removal
// countdown is not looked at here; for an item already being removed, Begin chooses STATE_MOVE,
// whose enter event ends the state through GetItem.
Entity* SquadStatePickup::ReadItem(const WorldCommand& command)
{
    if (command.GetCommandID() != SCMD_Pickup ||
        command.GetCustomDataKind() != CustomDataKind::SingleTargetData)
    {
        return nullptr;
    }
    Target target;
    if (!UnpackCommandSingleTarget(command, target) || target.GetKind() != Target::TK_Entity)
    {
        return nullptr;
    }
    Entity* item = target.GetEntity();
    return item != nullptr && WargearDropExt::Of(*item) != nullptr ? item : nullptr;
}

// An id of 0 means no item. A removal countdown of 0 or more counts as gone, so the state lets go
// of an item that is about to vanish even while its entity still exists.
Entity* SquadStatePickup::GetItem() const
{
    Entity* item =
        m_itemID != 0 && g_World != nullptr ? g_World->GetEntityFromID(m_itemID) : nullptr;
    const WargearDropExt* drop = item != nullptr ? WargearDropExt::Of(*item) : nullptr;
    return drop != nullptr && drop->GetRemovalCountdown() < 0 ? item : nullptr;
}

// Measures from the squad's position, whereas the hand-over in OnPickup measures from the leader;
// being in reach is therefore not yet enough to take the item.
bool SquadStatePickup::IsWithinReach() const
{
    const Entity* item = GetItem();
    return item != nullptr &&
           DistanceSqr2D(item->GetPosition(), GetSquadPosition(GetSquad())) <= kReach * kReach;
}

bool SquadStatePickup::AcceptsCommand(const WorldCommand* command) const
{
    return command != nullptr && ReadItem(*command) != nullptr;
}

// True only when the order names the item already being fetched, so a repeated order can be told
// from one for a different item.
bool SquadStatePickup::HandleCommand(const WorldCommand& command, bool /*queued*/)
{
    const Entity* item = ReadItem(command);
    return item != nullptr && m_itemID != 0 && item->GetID() == m_itemID;
}

uint32_t SquadStatePickup::DefaultCommand(const Entity* /*target*/,
                                          const Math::Vector3f& /*position*/) const
{
    return 0;
}

// An unreadable order returns before any member changes. The id must be stored before the final
// line, since IsWithinReach finds the item through it.
int32_t SquadStatePickup::Begin(const WorldCommand* command)
{
    const Entity* item = command != nullptr ? ReadItem(*command) : nullptr;
    if (item == nullptr)
    {
        return NO_TRANSITION;
    }
    m_itemID = item->GetID();
    const Math::Vector3f from = GetSquadPosition(GetSquad());
    Math::Vector2f heading{item->GetPosition().x - from.x, item->GetPosition().z - from.z};
    const float lengthSqr = heading.x * heading.x + heading.y * heading.y;
    // A squad standing on the item has no direction to it, so a fixed heading along +z is used.
    // The finite test is separate because a NaN would pass the comparison. Otherwise an offset of
    // (3, 4) becomes (0.6, 0.8), with the heading's y holding z.
    if (lengthSqr < 1e-6f || !std::isfinite(lengthSqr))
    {
        heading = {0.0f, 1.0f};
    }
    else
    {
        const float length = std::sqrt(lengthSqr);
        heading = {heading.x / length, heading.y / length};
    }
    // The squad's formation faces the item and chooses the formation for where the squad
    // stands; the spots are laid out only when there is one.
    SquadFormationExt* squadFormation = SquadFormationExt::OfSquad(&GetSquad());
    const PropertyBagGroup* formation = nullptr;
    if (squadFormation != nullptr)
    {
        squadFormation->SetHeading(heading);
        formation = squadFormation->GetFormationGroupForArea({from.x, from.z});
    }
    Target target;
    target.SetEntity(*item);
    // The limits bound whatever the blueprint holds: 25 becomes 10 and -1 becomes 0.
    const float coverRadius = std::clamp(
        BlueprintAccess::Instance().GetValue(GetSquad().GetBlueprint(), "squad_formation_ext",
                                             "move_dest_cover_search_radius", 3.0f),
        0.0f, 10.0f);
    m_formation.SetEnabled(true);
    m_formation.SetFormation(formation);
    m_formation.Configure(target, heading, false, 0, true, coverRadius);
    return IsWithinReach() ? STATE_PICKUP : STATE_MOVE;
}

int32_t SquadStatePickup::OnMove(const Event& event)
{
    switch (event.type)
    {
        case SEV_Enter:
        {
            const Entity* item = GetItem();
            auto* move = ExtensionCast<SquadStateMove*>(QIState(SSID_Move));
            if (item == nullptr || move == nullptr)
            {
                return END_STATE;
            }
            Target target;
            // The move aims at where the item lies now, not at the entity, so it does not follow
            // an item that shifts. OnPickup notices the distance and starts a new move.
            target.SetPosition(item->GetPosition());
            move->StartMoveRadii(target, kReach, kInnerRadius, 0);
            return NO_TRANSITION;
        }
        case SEV_News:
            if (event.done)
            {
                // A walk that finishes out of reach ends the state instead of trying again, so an
                // item that cannot be reached does not hold the squad in a loop.
                return !IsExitRequested() && IsWithinReach() ? STATE_PICKUP : END_STATE;
            }
            return GetItem() != nullptr ? NO_TRANSITION : END_STATE;
        default:
            return NO_TRANSITION;
    }
}

// Events other than updates go to the processor so that the formation follows this state's enter
// and exit. On updates the order matters: the item must exist, then be in reach, then the
// hand-over is tried, and the formation moves on only if none of these decided.
int32_t SquadStatePickup::OnPickup(const Event& event)
{
    if (event.type != SEV_Update)
    {
        m_processor.FollowStateEvent(event.type);
        return NO_TRANSITION;
    }
    Entity* item = GetItem();
    if (item == nullptr)
    {
        return END_STATE;
    }
    if (!IsWithinReach())
    {
        return STATE_MOVE;
    }
    Entity* leader = FindLeaderEntityInGroup(GetSquad());
    if (leader != nullptr && IsWithinHandOver(leader->GetPosition(), HorizontalSize(kUnitScale),
                                              item->GetPosition(), HorizontalSize(kUnitScale)))
    {
        // Neither the drop nor the world needs a null test here, because GetItem returned an item
        // only after finding both.
        WargearDropExt::Of(*item)->Pickup(g_World->GetPlayerFromID(leader->GetOwnerID()), leader);
        return END_STATE;
    }
    // Once the processor reports that it is done, the state ends even if the leader never came
    // close enough.
    return m_processor.Update() ? END_STATE : NO_TRANSITION;
}

// The key is looked up once and kept in a static. The token holds 0 instead of the stored id as
// soon as GetItem no longer finds the item, so it reflects the item's presence as well as its id.
void SquadStatePickup::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_item = keyedCRCEntry::s_dictionary.GetKey("m_itemToPickup");
    PushCRCSection(block, GetSectionKey());
    GetCoreSyncToken(block);
    m_processor.GetSyncToken(block);
    AddCRCValue(block, s_item, GetItem() != nullptr ? m_itemID : 0u);
    PopCRCSection(block);
}
