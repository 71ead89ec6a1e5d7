/*
 * Chooses a weapon transition and starts it in one call: SelectWeaponTransition sets the weapons'
 * mode, leaves its choice in m_selected and enters the state, whose Begin reads the choice back.
 * The update handlers then decide when the state ends.
 */
#include "game/gamemod/simulation/states/squadstateweapontransition.h"

#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"

SquadStateWeaponTransition::SquadStateWeaponTransition(SquadController& controller)
    : ModSquadState(controller, kStateID, "SquadStateWeaponTransition")
{
    AddInternalState(
        STATE_HEAVYWEAPON_TOATTACK, 0, IK_Plain,
        [this](const Event& event) { return OnToAttack(event); }, "STATE_HEAVYWEAPON_TOATTACK");
    AddInternalState(
        STATE_HEAVYWEAPON_FROMATTACK, 0, IK_Plain,
        [this](const Event& event) { return OnFromAttack(event); }, "STATE_HEAVYWEAPON_FROMATTACK");
}

std::unique_ptr<BaseState> SquadStateWeaponTransition::Create(SquadController& controller)
{
    return std::make_unique<SquadStateWeaponTransition>(controller);
}

int32_t SquadStateWeaponTransition::SelectWeaponTransition(int32_t mode)
{
    const Squad* squad = &GetSquad();
    int32_t selected = NO_TRANSITION;
    if (SquadHasSetupWeapon(squad))
    {
        // OnFromAttack ends on this same test, so a squad that is already packed gets no pack-up
        // transition.
        const bool packed = CanSquadFireWithoutSetup(squad, false, true);
        if (mode == MODE_ToAttack && packed)
        {
            SetSquadSetupWeaponsMode(GetSquad(), 1, 0);
            selected = STATE_HEAVYWEAPON_TOATTACK;
        }
        else if (mode == MODE_FromAttack && !packed)
        {
            SetSquadSetupWeaponsMode(GetSquad(), 0, 0);
            selected = STATE_HEAVYWEAPON_FROMATTACK;
        }
    }
    if (selected == NO_TRANSITION)
    {
        return NO_TRANSITION;
    }
    // The choice is held only across Enter. Clearing it afterwards makes a later Begin that did
    // not come from here answer NO_TRANSITION.
    m_selected = selected;
    BaseState::Enter(nullptr);
    m_selected = NO_TRANSITION;
    // The answer comes from the state itself, so an Enter that leaves it inactive reports
    // NO_TRANSITION.
    return IsActive() ? GetCurrentState() : NO_TRANSITION;
}

int32_t SquadStateWeaponTransition::Begin(const WorldCommand* /*command*/)
{
    return m_selected;
}

int32_t SquadStateWeaponTransition::OnToAttack(const Event& event)
{
    return event.type == SEV_Update ? END_STATE : NO_TRANSITION;
}

int32_t SquadStateWeaponTransition::OnFromAttack(const Event& event)
{
    if (event.type == SEV_Update && CanSquadFireWithoutSetup(&GetSquad(), false, true))
    {
        return END_STATE;
    }
    return NO_TRANSITION;
}
