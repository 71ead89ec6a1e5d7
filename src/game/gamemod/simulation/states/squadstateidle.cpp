#include "game/gamemod/simulation/states/squadstateidle.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/world.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/combathelpers.h"
#include "game/gamemod/simulation/gameeventsys.h"
#include "game/gamemod/simulation/holdqueries.h"
#include "game/gamemod/simulation/modgameevents.h"
#include "game/gamemod/simulation/queryhelpers.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/squadstateweapontransition.h"
#include "game/gamemod/simulation/weaponrecord.h"

namespace
{
uint32_t Now()
{
    return g_World != nullptr ? g_World->GetTick() : 0;
}
}  // namespace

SquadStateIdle::SquadStateIdle(SquadController& controller)
    : ModSquadState(controller, kStateID, "SquadStateIdle"),
      m_destinationFormation(controller.GetSquad()),
      m_processor(false, false, controller)
{
    m_processor.AddState(&m_combat);
    m_processor.AddState(&m_destinationFormation);
    m_combat.SetEnabled(false);
    m_destinationFormation.SetEnabled(false);
    AddInternalState(
        STATE_IDLE, 0, IK_Plain, [this](const Event& event) { return OnIdle(event); },
        "STATE_IDLE");
    AddInternalState(
        STATE_WEAPONTRANSITION, SSID_WeaponTransition, IK_Nested,
        [this](const Event& event) { return OnWeaponTransition(event); }, "STATE_WEAPONTRANSITION");
}

std::unique_ptr<BaseState> SquadStateIdle::Create(SquadController& controller)
{
    return std::make_unique<SquadStateIdle>(controller);
}

bool SquadStateIdle::AcceptsCommand(const WorldCommand* /*command*/) const
{
    return true;
}

bool SquadStateIdle::HandleCommand(const WorldCommand& command, bool queued)
{
    auto* nested = dynamic_cast<ModState*>(GetActiveSubstate());
    return nested != nullptr && nested->HandleCommand(command, queued);
}

int32_t SquadStateIdle::Begin(const WorldCommand* /*command*/)
{
    m_tickStart = Now();
    m_idleTarget.Reset();
    return STATE_IDLE;
}

bool SquadStateIdle::ShouldSetUpWeapons() const
{
    const Squad* squad = &GetSquad();
    if (!SquadHasSetupWeapon(squad) || !CanSquadFireWithoutSetup(squad, false, true))
    {
        return false;
    }
    if (IsSquadInHold(squad))
    {
        return true;
    }
    const bool longIdle = Now() - m_tickStart > kAutomaticSetupTicks;
    for (const Entity* member : GetSquadMembers(squad, true))
    {
        const WeaponRecord* weapon = GetEntitySetupWeapon(member);
        if (weapon != nullptr &&
            (weapon->IsAlwaysSetup() || (weapon->AllowsAutomaticSetup() && longIdle)))
        {
            return true;
        }
    }
    return false;
}

void SquadStateIdle::SendIdleReport() const
{
    const Squad& squad = GetSquad();
    const Player* owner =
        g_World != nullptr ? g_World->GetPlayerFromID(squad.GetOwnerID()) : nullptr;
    GameEventSys* events = GameEventSys::Instance();
    if (owner == nullptr || events == nullptr)
    {
        return;
    }
    constexpr int32_t kQuietWindow = static_cast<int32_t>(kIdleReportPeriod) - 1;
    if (WasSquadAttackedWithin(&squad, kQuietWindow) || DidSquadAttackWithin(&squad, kQuietWindow))
    {
        return;
    }
    events->SendEvent(
        SquadIdleGameEvent(owner, squad.GetID(), static_cast<int32_t>(Now() - m_tickStart)));
}

int32_t SquadStateIdle::IdleDecide(bool /*coverFlag*/)
{
    if (IsExitRequested())
    {
        return END_STATE;
    }
    if ((Now() - m_tickStart) % kIdleReportPeriod == kIdleReportPeriod - 1)
    {
        SendIdleReport();
    }
    if (!IsAnySquadMemberAliveAndSpawned(&GetSquad()) && GetSquad().GetMemberCount() > 0)
    {
        return GetCurrentState() == STATE_IDLE ? NO_TRANSITION : STATE_IDLE;
    }
    if (ShouldSetUpWeapons())
    {
        return STATE_WEAPONTRANSITION;
    }
    // The fights of an idle squad and its cover come with the squad combat state.
    return NO_TRANSITION;
}

int32_t SquadStateIdle::OnIdle(const Event& event)
{
    switch (event.type)
    {
        case SEV_Update:
            return IdleDecide(true);
        case SEV_ExitRequested:
            return END_STATE;
        default:
            return NO_TRANSITION;
    }
}

int32_t SquadStateIdle::OnWeaponTransition(const Event& event)
{
    switch (event.type)
    {
        case SEV_Enter:
        {
            auto* transition =
                dynamic_cast<SquadStateWeaponTransition*>(QIState(SSID_WeaponTransition));
            if (transition != nullptr)
            {
                transition->SelectWeaponTransition(SquadStateWeaponTransition::MODE_ToAttack);
            }
            return NO_TRANSITION;
        }
        case SEV_News:
            if (!event.done)
            {
                return NO_TRANSITION;
            }
            return IsExitRequested() ? END_STATE : STATE_IDLE;
        default:
            return NO_TRANSITION;
    }
}

void SquadStateIdle::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_tickStart = keyedCRCEntry::s_dictionary.GetKey("Tick Start");
    static const Dictionary::Key s_lastCover =
        keyedCRCEntry::s_dictionary.GetKey("Last Cover Search");
    static const Dictionary::Key s_x = keyedCRCEntry::s_dictionary.GetKey("Cover Facing x");
    static const Dictionary::Key s_y = keyedCRCEntry::s_dictionary.GetKey("Cover Facing y");
    static const Dictionary::Key s_z = keyedCRCEntry::s_dictionary.GetKey("Cover Facing z");
    PushCRCSection(block, GetSectionKey());
    GetCoreSyncToken(block);
    m_processor.GetSyncToken(block);
    AddCRCValue(block, s_tickStart, m_tickStart);
    AddCRCValue(block, s_lastCover, m_lastCoverSearch);
    m_coverTarget.GetSyncToken(block);
    AddCRCValue(block, s_x, m_coverFacing.x);
    AddCRCValue(block, s_y, m_coverFacing.y);
    AddCRCValue(block, s_z, m_coverFacing.z);
    m_idleTarget.GetSyncToken(block);
    PopCRCSection(block);
}
