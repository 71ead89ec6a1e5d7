/*
 * Counts one use of an ability down in update ticks. DoActivate loads the counters and calls Start
 * at once, or leaves that to OnUpdate when there is a delay; OnUpdate calls Stop when the duration
 * runs out. The recharge sits in the container's timer or, without a container, in
 * m_rechargeTicks, and readers prefer the timer. Status, progress and caster status are computed
 * from these counters on request.
 */
#include "game/gamemod/simulation/abilities/timedability.h"

#include <cmath>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/debug/format.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/abilities/abilitycontainer.h"
#include "game/gamemod/simulation/abilities/abilityevent.h"
#include "game/gamemod/simulation/abilities/abilityowners.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

TimedAbility::~TimedAbility()
{
    // While this destructor's body runs, virtual calls still reach this class's overrides, such as
    // OnStop; in the base destructor they no longer would.
    Retire();
}

void TimedAbility::DoActivate()
{
    const AbilityBag& bag = GetBag();
    m_durationTicks = bag.duration;
    m_entityNeededTicks = bag.entityBusyTime;
    m_delayTicks = bag.initialDelay;
    const int32_t recharge = GetOwnerRechargeTicks();
    if (AbilityContainer* timers = GetTimerContainer())
    {
        // The recharge is set at the use, so it overlaps the delay. A negative value becomes 0
        // before the cast, which would otherwise wrap it to a huge count.
        timers->SetRecharge(GetBlueprint(), static_cast<uint32_t>(recharge > 0 ? recharge : 0));
    }
    else
    {
        m_rechargeTicks = static_cast<float>(recharge);
    }
    if (m_delayTicks == 0)
    {
        Start();
    }
}

void TimedAbility::OnUpdate()
{
    // Stays 0 when a timer container took the recharge, so this block counts only the ability's
    // own. The event goes out once, on the tick that reaches zero.
    if (m_rechargeTicks > 0.0f)
    {
        m_rechargeTicks -= GetRechargeStep(GetOwner(), GetBlueprint().GetID());
        if (m_rechargeTicks <= 0.0f)
        {
            // The step may overshoot. A negative rest must not stay: -1.5 would round up to -1,
            // and GetStatus and CanUse treat every nonzero value as still recharging.
            m_rechargeTicks = 0.0f;
            GameEventSys* events = GameEventSys::Instance();
            if (GetPlayer() != nullptr && events != nullptr)
            {
                events->SendEvent(AbilityEvent(AbilityEvent::kRecharged, GetPlayer(),
                                               GetBlueprint(), GetOwner(), GetTargets()));
            }
        }
    }
    // Counted before the delay's early return, so the caster's busy time runs from the use and not
    // from the start.
    if (m_entityNeededTicks > 0)
    {
        --m_entityNeededTicks;
    }
    if (m_delayTicks > 0)
    {
        if (--m_delayTicks == 0)
        {
            Start();
        }
        // The tick that ends the delay does not count towards the duration: with delay 2 and
        // duration 3, Start comes in the second update and Stop in the fifth.
        return;
    }
    // A duration of 0 fails the first test, so such an ability is not stopped from here.
    if (m_durationTicks > 0 && --m_durationTicks == 0)
    {
        Stop(false, false);
    }
}

// Drops what is left of the busy time too, but leaves the recharge alone: a stop does not shorten
// the wait, only OnRefund does.
void TimedAbility::OnStop(bool)
{
    m_delayTicks = 0;
    m_durationTicks = 0;
    m_entityNeededTicks = 0;
}

void TimedAbility::OnRefund()
{
    m_rechargeTicks = 0.0f;
    if (AbilityContainer* timers = GetTimerContainer())
    {
        timers->SetRecharge(GetBlueprint(), 0);
    }
}

int32_t TimedAbility::GetRemainingRecharge() const
{
    const AbilityContainer* timers = GetTimerContainer();
    const AbilityTimer* timer = timers != nullptr ? timers->FindTimer(GetBlueprint()) : nullptr;
    const float left = timer != nullptr ? timer->rechargeTicks : m_rechargeTicks;
    // Rounding up keeps a fraction visible: 0.25 ticks left read as 1, so the result is 0 only
    // once nothing is left.
    return static_cast<int32_t>(std::ceil(left));
}

int32_t TimedAbility::GetStatus() const
{
    // Running wins over recharging, since both usually overlap; kRecharging appears only after
    // every other counter and the start actions have ended.
    if (m_delayTicks > 0 || m_durationTicks > 0 || m_entityNeededTicks > 0 ||
        AreTargetStartActionsRunning())
    {
        return AbilityContainer::kActive;
    }
    return GetRemainingRecharge() != 0 ? AbilityContainer::kRecharging : AbilityContainer::kReady;
}

bool TimedAbility::CanUse(UseReasonList& reasons) const
{
    // The base result can be ignored because its reasons stay in the list, which the final empty()
    // reads. A list passed in with old entries would therefore count as a refusal.
    Ability::CanUse(reasons);
    if (GetStatus() == AbilityContainer::kActive)
    {
        reasons.push_back(AR_AlreadyActive);
    }
    if (GetRemainingRecharge() != 0)
    {
        reasons.push_back(AR_Recharging);
    }
    return reasons.empty();
}

float TimedAbility::GetRechargeProgress() const
{
    const AbilityContainer* timers = GetTimerContainer();
    if (const AbilityTimer* timer = timers != nullptr ? timers->FindTimer(GetBlueprint()) : nullptr)
    {
        // Share already recharged: with 10 of 40 ticks left, 1 - 10/40 gives 0.75. The zero test
        // avoids a division by zero.
        return timer->totalTicks == 0
                   ? 0.0f
                   : 1.0f - timer->rechargeTicks / static_cast<float>(timer->totalTicks);
    }
    const PropertyBagGroup* blueprint = &GetBlueprint();
    const AbilityContainer* shared = GetBag().sharedTimerPlayerWide
                                         ? FindPlayerAbilityContainer(GetPlayer())
                                         : GetSharedAbilityContainer(GetOwner());
    // Reached only without a timer for the blueprint. The first container still counting its
    // initial recharge answers; either may be null.
    for (const AbilityContainer* keeper : {timers, shared})
    {
        if (keeper != nullptr &&
            keeper->GetInitialRechargeState(blueprint) == AbilityContainer::kInitialCounting)
        {
            return keeper->GetInitialRechargeProgress(blueprint);
        }
    }
    const int32_t total = GetOwnerRechargeTicks();
    if (m_rechargeTicks != 0.0f && total != 0)
    {
        return 1.0f - m_rechargeTicks / static_cast<float>(total);
    }
    return 0.0f;
}

float TimedAbility::GetDurationProgress() const
{
    const int32_t duration = GetBag().duration;
    // Share still left, so it falls while the recharge progress rises: 30 of 120 ticks left give
    // 0.25. During the delay it stays at 1.
    return duration > 0 ? static_cast<float>(m_durationTicks) / static_cast<float>(duration) : 0.0f;
}

int32_t TimedAbility::GetCasterStatus() const
{
    const AbilityBag& bag = GetBag();
    const Target& first = GetTargets()[0];
    // Tested before range and counters, so an unconscious member in the first target's squad frees
    // the caster even while the ability runs.
    if (bag.unconsciousIgnore &&
        (first.GetKind() == Target::TK_Entity || first.GetKind() == Target::TK_Squad))
    {
        const Squad* squad = first.GetSquad();
        if (squad == nullptr && first.GetEntity() != nullptr)
        {
            squad = GetOwnerSquad(ConstOwnerPointer(first.GetEntity()));
        }
        if (squad != nullptr && IsAnySquadMemberUnconscious(squad))
        {
            return kCasterFree;
        }
    }
    if (bag.chaseTarget && !IsTargetInRange())
    {
        return kCasterCloseIn;
    }
    if (m_delayTicks > 0 || m_entityNeededTicks > 0 || m_durationTicks > 0 ||
        AreTargetStartActionsRunning())
    {
        return kCasterBusy;
    }
    return kCasterFree;
}

void TimedAbility::AppendDebugString(std::string& text) const
{
    text +=
        db::Format("Timed: Delay(%d) Recharge(%s:%d) Dur(%d)\n", m_delayTicks,
                   GetBag().globalRecharge ? "G" : "L", GetRemainingRecharge(), m_durationTicks);
}

void TimedAbility::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section =
        keyedCRCEntry::s_dictionary.GetKey("Type: Timed Ability");
    static const Dictionary::Key s_delay = keyedCRCEntry::s_dictionary.GetKey("m_DelayTicks");
    static const Dictionary::Key s_recharge = keyedCRCEntry::s_dictionary.GetKey("m_RechargeTicks");
    static const Dictionary::Key s_duration = keyedCRCEntry::s_dictionary.GetKey("m_DurationTicks");
    static const Dictionary::Key s_busy = keyedCRCEntry::s_dictionary.GetKey("m_EntityNeededTicks");
    Ability::GetSyncToken(block);
    PushCRCSection(block, s_section);
    AddCRCValues(block, CRCField{s_delay, m_delayTicks}, CRCField{s_recharge, m_rechargeTicks},
                 CRCField{s_duration, m_durationTicks}, CRCField{s_busy, m_entityNeededTicks});
    PopCRCSection(block);
}
