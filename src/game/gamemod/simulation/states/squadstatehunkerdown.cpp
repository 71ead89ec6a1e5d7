/*
 * Wraps the idle squad state and adds a timed medkit order while a member lies unconscious. Begin
 * picks the single internal state, whose nested idle state runs alongside, and OnIdle reacts to
 * its news events: it ends the state, holds the countdown or steps it. When the countdown runs
 * out, OrderMedkit queues a squad command with the world, and the count restarts from
 * GetRevivalDelay.
 */
#include "game/gamemod/simulation/states/squadstatehunkerdown.h"

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/debug/content.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/combatinfo.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"

SquadStateHunkerDown::SquadStateHunkerDown(SquadController& controller)
    : ModSquadState(controller, kStateID, "SquadStateHunkerDown")
{
    AddInternalState(
        STATE_IDLE, SSID_Idle, IK_Nested, [this](const Event& event) { return OnIdle(event); },
        "STATE_IDLE");
}

std::unique_ptr<BaseState> SquadStateHunkerDown::Create(SquadController& controller)
{
    return std::make_unique<SquadStateHunkerDown>(controller);
}

bool SquadStateHunkerDown::AcceptsCommand(const WorldCommand* command) const
{
    if (command != nullptr && command->GetCommandID() != SCMD_HunkerDown)
    {
        return false;
    }
    return SquadHasHunkeringUnconsciousMember(&GetSquad());
}

bool SquadStateHunkerDown::HandleCommand(const WorldCommand& command, bool queued)
{
    auto* nested = dynamic_cast<ModState*>(GetActiveSubstate());
    return nested != nullptr && nested->HandleCommand(command, queued);
}

int32_t SquadStateHunkerDown::Begin(const WorldCommand* /*command*/)
{
    return STATE_IDLE;
}

// The value counts news events that reach the countdown in OnIdle. A delay of 0 orders the medkit
// on each of them, while a negative one never does, since OnIdle acts at exactly 0.
int32_t SquadStateHunkerDown::GetRevivalDelay()
{
    const ModTuning::CombatInfo* combat = GetCombatInfo();
    // The tuning's default: 3 seconds.
    constexpr int32_t kDefaultRevivalDelay = 30;
    return combat != nullptr ? combat->revivalDelay : kDefaultRevivalDelay;
}

bool SquadStateHunkerDown::OrderMedkit()
{
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    const PropertyBagGroup* medkit =
        groups != nullptr ? groups->GetGroup(PropertyBagGroupManager::CanonicalName(kMedkitAbility))
                          : nullptr;
    // A missing manager is handled like a missing blueprint. Each expiry of the countdown comes
    // through here again, hence the flag around the warning.
    if (medkit == nullptr)
    {
        if (!m_warnedMissingMedkit)
        {
            m_warnedMissingMedkit = true;
            dbContent::LogMessage(0, 2, kMedkitAbility,
                                  "MOD -- Ability blueprint %s is missing: squads hunker without "
                                  "the medkit",
                                  kMedkitAbility);
        }
        return false;
    }
    const Squad& squad = GetSquad();
    WorldCommand command(SCMD_Ability, WorldCommand::PT_Immediate, squad.GetOwnerID());
    command.AddReceiver(WorldCommandReceiver::RT_Squad, squad.GetID());
    AbilityIdData data;
    data.abilityID = medkit->GetID();
    if (PackCustomData(command, data) && g_World != nullptr)
    {
        g_World->QueueStepCommand(command);
    }
    // True says that the blueprint exists, not that a command was queued.
    return true;
}

int32_t SquadStateHunkerDown::OnIdle(const Event& event)
{
    switch (event.type)
    {
        case SEV_Enter:
            m_medkitCountdown = GetRevivalDelay();
            // The formation movement of the members stops with the squad's own move; an idle
            // squad has none running.
            return NO_TRANSITION;
        case SEV_News:
        {
            if (event.done || !IsAnySquadMemberUnconscious(&GetSquad()))
            {
                return END_STATE;
            }
            // With nobody awake the countdown is neither stepped nor reloaded, and goes on from
            // the same value once a member is conscious.
            if (!IsAnyEntityConscious(GetSquadMembers(&GetSquad(), false)))
            {
                return NO_TRANSITION;
            }
            // With a delay of 30, the 30th event that gets here brings the count to 0, and the
            // order goes out on that same event before 30 is loaded again.
            if (m_medkitCountdown > 0)
            {
                --m_medkitCountdown;
            }
            if (m_medkitCountdown == 0)
            {
                OrderMedkit();
                m_medkitCountdown = GetRevivalDelay();
            }
            return NO_TRANSITION;
        }
        default:
            return NO_TRANSITION;
    }
}
