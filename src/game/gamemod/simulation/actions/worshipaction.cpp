/*
 * Turns a blueprint entry into a worship command for the owner squad and, when move_to_exit is
 * off, a running state that follows it. Load must have found a formation before CheckOwner lets a
 * squad through. Execute then builds the slot data, drops a request that is already pending and
 * sends the command through g_World. The running state adds no data of its own: it finds the squad
 * again from its owner target on each call, so liveness, stopping and restoring need no stored
 * progress.
 */
#include "game/gamemod/simulation/actions/worshipaction.h"

#include <string>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propgroupreaders.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/basestate.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/propreaders.h"
#include "engine/util/crc/crcblock.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/actions/functional/contextmap.h"
#include "game/gamemod/simulation/actions/pendingsquadcommand.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/prerequisites/targetkinds.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/states/squadstateworship.h"

namespace
{
constexpr size_t kMaxNameLength = 255;

// Execute calls GetPosition on whatever passes here, so kinds that give no position of their own
// are turned away first.
bool HasPlace(const Target& target)
{
    const Target::Kind kind = target.GetKind();
    return kind != Target::TK_None && kind != Target::TK_Direction && kind != Target::TK_Player;
}

// The squad of an entity or squad owner target; null for any other.
Squad* OwnerSquad(const Target& owner)
{
    const Target::Kind kind = owner.GetKind();
    if (kind != Target::TK_Entity && kind != Target::TK_Squad)
    {
        return nullptr;
    }
    return ConvertTarget(TKD_Squad, owner).GetSquad();
}

// Null when the squad, its controller or its current state is missing, or when another state is
// running. The static_cast is valid only because the state ID is compared first.
SquadStateWorship* RunningWorship(Squad* squad)
{
    SquadController* controller = squad != nullptr ? squad->GetController() : nullptr;
    BaseState* state =
        controller != nullptr ? controller->GetStateProcessor().GetCurrentState() : nullptr;
    return state != nullptr && state->GetStateID() == SquadStateWorship::kStateID
               ? static_cast<SquadStateWorship*>(state)
               : nullptr;
}
}  // namespace

bool WorshipAction::Load(AttributesInterface& attributes)
{
    prop::GetBoolWithDefault(attributes, "use_initial_position", true, useInitialPosition);
    prop::GetBoolWithDefault(attributes, "move_to_exit", false, moveToExit);
    std::string name;
    // The name is read only to tell an absent entry from one that names no known formation; the
    // group itself is looked up from the same attribute below, and each case logs its own error.
    prop::GetStringWithDefault(attributes, "formation_bag", "", kMaxNameLength, name);
    if (name.empty())
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              attributes.GetRelativeName().c_str(),
                              "WorshipAction: no formation bag specified!");
        return false;
    }
    formation = prop::GetPropertyBagGroup(attributes, "formation_bag", BGT_Formation);
    if (formation == nullptr)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              attributes.GetRelativeName().c_str(),
                              "WorshipAction: invalid formation bag specified!");
        return false;
    }
    return true;
}

bool WorshipAction::CheckOwner(const ConstOwnerPointer& owner) const
{
    // The formation is tested here because Execute takes its ID without a further null check.
    return owner.GetSquad() != nullptr && formation != nullptr;
}

bool WorshipAction::CheckTarget(const ConstOwnerPointer& owner, const Target& target) const
{
    return CheckOwner(owner) && HasPlace(target);
}

std::unique_ptr<Action> WorshipAction::Execute(const ConstOwnerPointer& owner, const Target& target,
                                               const ActionExecuteContext& context) const
{
    // Passing CheckTarget also guarantees a non-null squad and formation, which the rest of the
    // method dereferences.
    if (!CheckTarget(owner, target) || g_World == nullptr)
    {
        return nullptr;
    }
    const Squad* squad = owner.GetSquad();
    Target worshipped = target;
    const Target direction = FunctionalActions::GetContextDirectionTarget(context);
    if (direction.GetKind() == Target::TK_Direction)
    {
        // With the target at (10, 0, 0) and a direction of (2, 0, 0), the squad worships at (8, 0,
        // 0). Only the local copy changes; the running state below still gets the original target.
        worshipped.SetPosition(target.GetPosition() - direction.GetPosition());
    }
    SlotData request;
    if (useInitialPosition)
    {
        // Sends the place as it is at this moment, whereas the other branch passes the target
        // itself on.
        request.target.SetPosition(worshipped.GetPosition());
    }
    else
    {
        request.target = worshipped;
    }
    request.slotID = static_cast<int32_t>(formation->GetID());
    request.flag = moveToExit;
    if (const WorldCommand* pending = FindPendingSquadCommand(*squad, SCMD_Worship))
    {
        // The command counts as a repeat only if its data is of the worship kind, unpacks, and
        // agrees in target and slot ID. The move-to-exit flag is not compared.
        SlotData waiting;
        if (pending->GetCustomDataKind() == CustomDataKind::WorshipSlotData &&
            UnpackSlotData(*pending, waiting) && waiting.target == request.target &&
            waiting.slotID == request.slotID)
        {
            return nullptr;
        }
    }
    WorldCommand command(SCMD_Worship, WorldCommand::PT_Immediate, squad->GetOwnerID());
    command.AddReceiver(WorldCommandReceiver::RT_Squad, squad->GetID());
    if (!PackCustomData(command, request, CustomDataKind::WorshipSlotData))
    {
        return nullptr;
    }
    g_World->DoCommand(command);
    // The command has already been sent here, so null does not mean failure: there is just no
    // running state, and therefore nothing whose Stop would end the worship.
    if (moveToExit)
    {
        return nullptr;
    }
    return std::make_unique<WorshipActionState>(OwnerAsTarget(owner), target);
}

std::unique_ptr<Action> WorshipAction::RestoreRunning(const Target& owner, const Target& target,
                                                      fs::Chunky&) const
{
    // Owner and target are all the state needs, so nothing is read from the chunk.
    return std::make_unique<WorshipActionState>(owner, target);
}

WorshipActionState::WorshipActionState(const Target& owner, const Target& target)
    : ActionState(owner, target)
{
}

bool WorshipActionState::IsAlive() const
{
    return IsSquadInWorshipState(OwnerSquad(GetOwner()));
}

void WorshipActionState::Stop()
{
    Squad* squad = OwnerSquad(GetOwner());
    SquadStateWorship* worship = RunningWorship(squad);
    // Nothing to end, for instance when the squad has moved on to another state. Past this point
    // the squad and its controller are known to be non-null, since RunningWorship went through
    // both.
    if (worship == nullptr)
    {
        return;
    }
    worship->SetDone();
    SquadController* controller = squad->GetController();
    // A queued move already says where the squad goes next, and a second order to stand still
    // would compete with it.
    if (g_World == nullptr || controller->GetCommandQueue().IsQueued(SCMD_Move))
    {
        return;
    }
    Target standing;
    standing.SetSquad(*squad);
    Target here;
    // Going through a squad target yields the squad's own position, which is then sent as a fixed
    // point.
    here.SetPosition(standing.GetPosition());
    WorldCommand command(SCMD_Move, WorldCommand::PT_Immediate, squad->GetOwnerID());
    command.AddReceiver(WorldCommandReceiver::RT_Squad, squad->GetID());
    if (SetCommandSingleTargetData(command, here))
    {
        g_World->DoCommand(command);
    }
}

void WorshipActionState::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section =
        keyedCRCEntry::s_dictionary.GetKey("WorshipActionState");
    // The section must be popped again below, and target before owner is part of the checksum:
    // swapping them gives a different value for the same state.
    PushCRCSection(block, s_section);
    GetTarget().GetSyncToken(block);
    GetOwner().GetSyncToken(block);
    PopCRCSection(block);
}
