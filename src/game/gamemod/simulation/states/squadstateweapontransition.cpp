#include "game/gamemod/simulation/states/squadstateweapontransition.h"

#include "engine/util/crc/synccheck.h"

SquadStateWeaponTransition::SquadStateWeaponTransition(SquadController& controller)
    : ModSquadState(controller, kStateID, "SquadStateWeaponTransition")
{
    AddInternalState(
        IS_Transition, 0, IK_Plain, [this](const Event& event) { return OnTransition(event); },
        "Transition");
}

std::unique_ptr<BaseState> SquadStateWeaponTransition::Create(SquadController& controller)
{
    return std::make_unique<SquadStateWeaponTransition>(controller);
}

int32_t SquadStateWeaponTransition::Start(bool setUp)
{
    m_setUp = setUp;
    BaseState::Enter(nullptr);
    return GetCurrentState();
}

int32_t SquadStateWeaponTransition::OnTransition(const Event& event)
{
    if (event.type == SEV_Update || event.type == SEV_ExitRequested)
    {
        return CountMembersInTransition() == 0 || event.type == SEV_ExitRequested ? END_STATE
                                                                                  : NO_TRANSITION;
    }
    return NO_TRANSITION;
}

uint32_t SquadStateWeaponTransition::CountMembersInTransition() const
{
    // No weapon needs setting up before the weapons exist.
    return 0;
}

void SquadStateWeaponTransition::GetStateSyncValues(CRCBlock& block) const
{
    static const Dictionary::Key s_setUp = keyedCRCEntry::s_dictionary.GetKey("SetUp");
    AddCRCValue(block, s_setUp, m_setUp);
}
