/*
 * Decides whether an order about a hold names a hold and slot that exist, and reads where an
 * unload order sends its squad. Check picks the record to unpack by the command's custom data
 * kind, notes what it named, runs the hold tests and only then compares the owners of the
 * receivers with the commanding player. GetUnloadTargetFromCommand stands apart from that path and
 * reads other payload kinds. Neither changes the world: they answer with a verdict and fill the
 * caller's output.
 */
#include "game/gamemod/simulation/hold/holdcommandcheck.h"

#include <cmath>

#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/corvane/worldcommandreceiver.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/hold/hold.h"
#include "game/gamemod/simulation/hold/holdslotmanager.h"

namespace
{
constexpr uint8_t kLoadKind = 20;
constexpr uint8_t kGarrisonLoadKind = 22;
constexpr uint8_t kSlotKind = 23;

// Each test needs the one before it: the spawned flag and the HoldExt are read from an entity that
// must exist, and the slot is looked up in that HoldExt. The first failure is the one reported.
HoldCommandCheck::Result CheckHold(const Entity* hold, int32_t slotID, bool noSlotAllowed)
{
    if (hold == nullptr)
    {
        return HoldCommandCheck::HC_NoHold;
    }
    if (!hold->HasEntityFlag(Entity::EF_Spawned))
    {
        return HoldCommandCheck::HC_HoldNotSpawned;
    }
    const HoldExt* ext = GetEntityHoldExt(hold);
    if (ext == nullptr)
    {
        return HoldCommandCheck::HC_NotAHold;
    }
    // Where the payload may leave the slot open, -1 ends the test before the lookup. A slot order
    // passes false here, so its -1 goes to FindSlot as an id.
    if (noSlotAllowed && slotID == -1)
    {
        return HoldCommandCheck::HC_Ok;
    }
    return ext->GetHold().GetSlots().FindSlot(slotID) != nullptr ? HoldCommandCheck::HC_Ok
                                                                 : HoldCommandCheck::HC_UnknownSlot;
}

// Searches for a receiver owned by someone else. A receiver whose id finds nothing, or whose type
// is neither squad nor entity, keeps the player as its owner and so does not refuse the command.
bool ReceiversBelongTo(const WorldCommand& command)
{
    const uint32_t player = command.GetPlayerID();
    if (player == Player::InvalidID || g_World == nullptr)
    {
        return true;
    }
    for (const WorldCommand::Receiver& receiver : command.GetReceivers())
    {
        uint32_t owner = player;
        if (receiver.type == WorldCommandReceiver::RT_Squad)
        {
            const Squad* squad = g_World->GetSquadFromID(receiver.id);
            owner = squad != nullptr ? squad->GetOwnerID() : player;
        }
        else if (receiver.type == WorldCommandReceiver::RT_Entity)
        {
            const Entity* entity = g_World->GetEntityFromID(receiver.id);
            owner = entity != nullptr ? entity->GetOwnerID() : player;
        }
        if (owner != player)
        {
            return false;
        }
    }
    return true;
}
}  // namespace

// The payload is judged first, so HC_NotOwnReceiver comes back only for an order whose hold and
// slot already passed. An unreadable record returns before `named` is written.
HoldCommandCheck::Result HoldCommandCheck::Check(const WorldCommand& command, Named* named)
{
    Result result = HC_NotAHoldCommand;
    const auto name = [named](const Target& hold, int32_t slotID)
    {
        if (named != nullptr)
        {
            // Runs ahead of the hold test, so that a refusal can be traced with its ids; a target
            // without an entity is noted as hold 0.
            named->holdID = hold.GetEntity() != nullptr ? hold.GetEntity()->GetID() : 0;
            named->slotID = slotID;
        }
    };
    switch (command.GetCustomDataType())
    {
        case kLoadKind:
        {
            LoadData data;
            if (!UnpackCustomData(command, data))
            {
                return HC_Unreadable;
            }
            name(data.target, -1);
            // Load data gives no slot, so the allowed -1 leaves only the tests of the hold itself.
            result = CheckHold(data.target.GetEntity(), -1, true);
            break;
        }
        case kGarrisonLoadKind:
        {
            GarrisonLoadData data;
            if (!UnpackCustomData(command, data))
            {
                return HC_Unreadable;
            }
            name(data.hold, data.slotID);
            result = CheckHold(data.hold.GetEntity(), data.slotID, true);
            break;
        }
        case kSlotKind:
        {
            SlotData data;
            if (!UnpackCustomData(command, data))
            {
                return HC_Unreadable;
            }
            name(data.target, data.slotID);
            result = CheckHold(data.target.GetEntity(), data.slotID, false);
            break;
        }
        default:
            return HC_NotAHoldCommand;
    }
    if (result != HC_Ok)
    {
        return result;
    }
    return ReceiversBelongTo(command) ? HC_Ok : HC_NotOwnReceiver;
}

const char* HoldCommandCheck::Describe(Result result)
{
    switch (result)
    {
        case HC_Ok:
            return "ok";
        case HC_NotAHoldCommand:
            return "not a hold order";
        case HC_Unreadable:
            return "the payload does not read";
        case HC_NoHold:
            return "the hold is not in the world";
        case HC_HoldNotSpawned:
            return "the hold is not spawned";
        case HC_NotAHold:
            return "the target is no hold";
        case HC_UnknownSlot:
            return "the slot is not the hold's";
        case HC_NotOwnReceiver:
            return "a receiver is not the player's";
    }
    return "?";
}

namespace
{
constexpr uint8_t kSingleTargetKind = 1;
constexpr uint8_t kDualTargetKind = 3;
constexpr uint8_t kNoDataKind = 255;

// The world test takes x and z alone; the finite test is what covers the height y.
bool IsPositionInsideWorld(const Target& target)
{
    if (target.GetKind() != Target::TK_Position)
    {
        return false;
    }
    const Math::Vector3f at = target.GetPosition();
    return std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z) &&
           GroundDynamicsUtils::IsPointInsideWorld2D({at.x, at.z});
}
}  // namespace

bool GetUnloadTargetFromCommand(const WorldCommand& command, UnloadTarget& out)
{
    // Built here and copied at the very end, so a refusal halfway cannot leave `out` half filled.
    UnloadTarget found;
    const uint8_t kind = command.GetCustomDataType();
    if (kind == kSingleTargetKind)
    {
        Target target;
        if (!UnpackCommandSingleTarget(command, target))
        {
            return false;
        }
        // A position that fails this test reaches the squad test below, where its kind gets it
        // refused.
        if (IsPositionInsideWorld(target))
        {
            found.hasPosition = true;
            found.position = target.GetPosition();
        }
        else if (target.GetKind() == Target::TK_Squad && target.GetSquad() != nullptr)
        {
            found.squad = target.GetSquad();
        }
        else
        {
            return false;
        }
    }
    else if (kind == kDualTargetKind)
    {
        // The position travels as the record's target and the squad as its facing. Both must hold:
        // a record with only one of them is refused, not read as if it were kind 1.
        DualTargetData data;
        if (!UnpackCommandDualTargetData(command, data) || !IsPositionInsideWorld(data.target) ||
            data.facing.GetKind() != Target::TK_Squad || data.facing.GetSquad() == nullptr)
        {
            return false;
        }
        found.hasPosition = true;
        found.position = data.target.GetPosition();
        found.squad = data.facing.GetSquad();
    }
    else if (kind != kNoDataKind)
    {
        // Kind 255 passes by with `found` still at its defaults, no position and a null squad.
        return false;
    }
    out = found;
    return true;
}
