/*
 * Casts one player ability through the host's command sender and waits for that order to finish.
 * The three constructors differ in the mode and the targets they store, and all register the same
 * single state, whose enter callback queues the order and whose update polls the sender's last
 * command. The stored targets stay as given: adjusting, scattering and jittering work on copies
 * made when the order is built.
 */
#include "game/gamemod/ai/aiplayerabilitytask.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/target/ownerpointer.h"
#include "game/gamemod/ai/aiabilitytargets.h"
#include "game/gamemod/ai/aicommand.h"
#include "game/gamemod/ai/aicommandsender.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"

namespace
{
// A missing host or player gives an empty owner pointer, so callers need no check of their own.
ConstOwnerPointer PlayerOwner(const AIPlayer* ai)
{
    const ModPlayer* player = ai != nullptr ? ai->GetPlayer() : nullptr;
    return player != nullptr ? ConstOwnerPointer(static_cast<const Player*>(player))
                             : ConstOwnerPointer();
}

float DistanceSquared(const Math::Vector3f& a, const Math::Vector3f& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}
}  // namespace

AIPlayerAbilityTask::AIPlayerAbilityTask(const PropertyBagGroup* ability, float priority,
                                         AIPlayer* owner)
    : AITask(owner, priority), m_ability(ability), m_mode(MODE_NoTarget)
{
    AddDoAbilityState();
}

AIPlayerAbilityTask::AIPlayerAbilityTask(const PropertyBagGroup* ability, const Target& target,
                                         float priority, AIPlayer* owner)
    : AITask(owner, priority), m_ability(ability), m_mode(MODE_SingleTarget), m_target(target)
{
    AddDoAbilityState();
}

AIPlayerAbilityTask::AIPlayerAbilityTask(const PropertyBagGroup* ability, const Target& target,
                                         float priority, AIPlayer* owner,
                                         const Target& secondTarget)
    : AITask(owner, priority),
      m_ability(ability),
      m_mode(MODE_DualTarget),
      m_target(target),
      m_secondTarget(secondTarget)
{
    AddDoAbilityState();
}

AIPlayerAbilityTask::~AIPlayerAbilityTask() = default;

void AIPlayerAbilityTask::AddDoAbilityState()
{
    Record record;
    record.id = STATE_DoAbility;
    // The callbacks capture the bare task pointer, so the record may not be used after this task
    // is gone.
    record.enter = [this](AITaskState&) { QueueAbilityCommand(); };
    record.update = [this](AITaskState&) { return UpdateDoAbility(); };
    record.getTacticClass = [](AITaskState&) { return kNoTacticClass; };
    record.canShuffle = [](AITaskState&) { return false; };
    // The view's length leaves out the terminator, so exactly 15 characters are copied; std::copy
    // checks no bounds, so a longer name must still fit the record's array.
    constexpr std::string_view kName = "STATE_DoAbility";
    std::copy(kName.begin(), kName.end(), record.name.begin());
    AddState(std::move(record));
}

void AIPlayerAbilityTask::AppendDebugSummary(std::string& text) const
{
    if (m_ability != nullptr)
    {
        text += "DoPlayerAbility:PBG: " + m_ability->GetFilename() + " \n";
    }
}

ResourceAmount AIPlayerAbilityTask::GetCost() const
{
    // The bag check also guards the use of the ability's id on the next line. Without a bag the
    // cost is empty.
    const AbilityBag* bag = QueryAIAbilityBag(m_ability);
    return bag != nullptr ? bag->GetCostForOwner(m_ability->GetID(), PlayerOwner(GetAIPlayer()))
                          : ResourceAmount{};
}

int32_t AIPlayerAbilityTask::TryStart(const ResourceAmount& available)
{
    const ResourceAmount cost = GetCost();
    // One kind that falls short is enough to wait; an equal amount passes. With 100 available, a
    // cost of 100 is ready and one of 101 is not.
    for (size_t kind = 0; kind < ResourceAmount::kKinds; ++kind)
    {
        if (cost[kind] > available[kind])
        {
            return SC_NotNow;
        }
    }
    return SC_Ready;
}

bool AIPlayerAbilityTask::IsStillValid()
{
    switch (m_mode)
    {
        case MODE_NoTarget:
            return true;
        case MODE_SingleTarget:
            return m_target.GetKind() != Target::TK_None &&
                   m_target.GetKind() != Target::TK_Invalid;
        case MODE_DualTarget:
            // Both targets must have a place, because the order is built from their positions: the
            // first as the spot, the second as the facing.
            return !IsPlacelessTargetKind(m_target.GetKind()) &&
                   !IsPlacelessTargetKind(m_secondTarget.GetKind());
        default:
            return false;
    }
}

void AIPlayerAbilityTask::QueueAbilityCommand()
{
    AIPlayer* ai = GetAIPlayer();
    AICommandSenderImp* sender = ai != nullptr ? ai->GetCommandSender() : nullptr;
    if (sender == nullptr)
    {
        return;
    }
    const AbilityBag* bag = QueryAIAbilityBag(m_ability);
    // Without a bag there is no range or target count to work with, so even a task with targets
    // sends the plain order.
    if (m_mode == MODE_NoTarget || bag == nullptr)
    {
        sender->AddCommand(std::make_unique<AICommand_PlayerAbility>(m_ability));
        return;
    }
    AICommand::TargetList targets{};
    // Must be set before the scatter, which takes this position as its centre.
    targets[0] = AdjustAbilityTarget(m_ability, m_target);
    // The further targets of an ability on several targets, around the first.
    ScatterAbilityTargets(*bag, targets, *ai, targets[0].GetPosition(),
                          bag->GetRange(PlayerOwner(ai)));
    if (m_mode == MODE_SingleTarget)
    {
        sender->AddCommand(std::make_unique<AICommand_PlayerAbility>(m_ability, targets));
        return;
    }
    AICommand::TargetList facings{};
    facings[0].SetPosition(m_secondTarget.GetPosition());
    // The order with a facing carries a place: any other kind of target is replaced by its
    // position at this moment.
    if (targets[0].GetKind() != Target::TK_Position)
    {
        targets[0].SetPosition(targets[0].GetPosition());
    }
    const Math::Vector3f first = targets[0].GetPosition();
    // Two equal points give no direction. With both at (10, 0, 5) the facing point becomes (11, 0,
    // 5).
    if (DistanceSquared(first, facings[0].GetPosition()) < kSameSpotSquared)
    {
        facings[0].SetPosition({first.x + 1.0f, first.y, first.z});
    }
    // Runs last, since it takes the finished facings too. The test for a positive count also keeps
    // a negative one from turning into a huge unsigned number.
    if (bag->numberOfTargets > 0)
    {
        JitterTargets(targets, static_cast<uint32_t>(bag->numberOfTargets), *ai, facings);
    }
    sender->AddCommand(std::make_unique<AICommand_PlayerAbility>(m_ability, targets, facings));
}

int32_t AIPlayerAbilityTask::UpdateDoAbility()
{
    AIPlayer* ai = GetAIPlayer();
    AICommandSenderImp* sender = ai != nullptr ? ai->GetCommandSender() : nullptr;
    AICommand* command = sender != nullptr ? sender->GetLastCommand() : nullptr;
    // With no command to poll, the order is queued again and looked at from the next update on.
    if (command == nullptr)
    {
        QueueAbilityCommand();
        return STATE_STAY;
    }
    if (!command->IsComplete(PlayerOwner(ai)))
    {
        return STATE_STAY;
    }
    // The command is whatever the sender holds last, not one this task remembered, so its type is
    // checked before the cast.
    const auto* cast = command->GetCommandType() == AICommand::AICT_PlayerAbility
                           ? static_cast<const AICommand_PlayerAbility*>(command)
                           : nullptr;
    // An order that completes without being taken up still ends the task but is left out of the
    // tally.
    if (cast != nullptr && cast->WasTakenUp() && !m_castCounted)
    {
        m_castCounted = true;
        ai->CountPlayerAbilityCast();
    }
    return STATE_DONE;
}
