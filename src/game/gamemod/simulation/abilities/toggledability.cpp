/*
 * Flips the ability's actions at each activation and starts the recharge belonging to the new
 * state. That recharge lives only in the timer container; GetRechargeProgress turns it into a
 * fraction, with 1 for full, from which CanUse decides and GetStatus partly does.
 */
#include "game/gamemod/simulation/abilities/toggledability.h"

#include "game/gamemod/simulation/abilities/abilitycontainer.h"
#include "game/gamemod/simulation/abilities/abilityowners.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"

ToggledAbility::~ToggledAbility()
{
    Retire();
}

void ToggledAbility::DoActivate()
{
    int32_t ticks = 0;
    if (!AreActionsRunning())
    {
        Start();
        ticks = GetBag().toggledRechargeOn;
    }
    else
    {
        Stop(false, false);
        ticks = GetBag().toggledRechargeOff;
    }
    StartRecharge(ticks);
}

void ToggledAbility::OnStop(bool)
{
    // Gives a stop that does not come from DoActivate the same recharge as switching off by use.
    StartRecharge(GetBag().toggledRechargeOff);
}

void ToggledAbility::StartRecharge(int32_t ticks) const
{
    // Zero or less leaves a timer already running untouched, and keeps a negative count out of the
    // unsigned cast.
    if (ticks <= 0)
    {
        return;
    }
    if (AbilityContainer* timers = GetTimerContainer())
    {
        timers->SetRecharge(GetBlueprint(), static_cast<uint32_t>(ticks));
    }
}

float ToggledAbility::GetRechargeProgress() const
{
    const AbilityContainer* timers = GetTimerContainer();
    if (const AbilityTimer* timer = timers != nullptr ? timers->FindTimer(GetBlueprint()) : nullptr)
    {
        return timer->totalTicks == 0
                   ? 0.0f
                   : 1.0f - timer->rechargeTicks / static_cast<float>(timer->totalTicks);
    }
    // Without a timer, only an initial recharge still counting can hold the ability back; every
    // other case below reads as full.
    const AbilityContainer* shared = nullptr;
    if (GetBag().sharedTimerPlayerWide)
    {
        shared = FindPlayerAbilityContainer(GetPlayer());
        if (shared == nullptr)
        {
            return 1.0f;
        }
    }
    else
    {
        shared = GetSharedAbilityContainer(GetOwner());
    }
    if (shared != nullptr &&
        shared->GetInitialRechargeState(&GetBlueprint()) == AbilityContainer::kInitialCounting)
    {
        return shared->GetInitialRechargeProgress(&GetBlueprint());
    }
    return 1.0f;
}

int32_t ToggledAbility::GetStatus() const
{
    return AreActionsRunning() || GetRechargeProgress() < 1.0f ? AbilityContainer::kActive
                                                               : AbilityContainer::kReady;
}

bool ToggledAbility::CanUse(UseReasonList& reasons) const
{
    // The exact comparison works: 0 of 40 ticks left give exactly 1, while 1 tick left gives 0.975
    // and a refusal.
    if (GetRechargeProgress() == 1.0f)
    {
        return true;
    }
    reasons.push_back(AR_Recharging);
    return false;
}
