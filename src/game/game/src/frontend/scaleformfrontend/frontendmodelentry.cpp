/*
 * Runs the timed side of one stage model: a looping state machine, a queue of variables to set at
 * given times, and the reset of a select request. The state machine and the queue both end in
 * SetState on the entry's visual, and both move only when their owner steps them with elapsed
 * seconds. The queue asks the entry which weapon it wears before it fires, so the worn wargear
 * decides which variables reach the visual.
 */
#include "game/game/src/frontend/scaleformfrontend/frontendmodelentry.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <utility>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "game/gamemod/simulation/propertybags/wargear.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"

// ---------------------------------------------------------------------------------------------
// Requests and variables

void FrontEndAnimationRequest::Reset()
{
    duration = 0.0f;
    stateMachine = dca::Key::INVALID;
    nextState = dca::Key::INVALID;
    pending = false;
}

FrontEndAnimationStateMachine::FrontEndAnimationStateMachine(FrontEndModelVisual& visual)
    : m_visual(visual)
{
}

void FrontEndAnimationStateMachine::SetDurations(float first, float second, float third)
{
    m_first = first;
    m_second = second;
    m_third = third;
}

void FrontEndAnimationStateMachine::SetState(const FrontEndStateKeys* table, int32_t state,
                                             float time)
{
    m_state = state;
    m_remaining = time;
    // State and time are already stored at this point, so a missing table stops only the visual
    // change and the machine keeps its timing.
    if (table == nullptr || state < 0 || state >= FrontEndStateKeys::kStateCount)
    {
        return;
    }
    const dca::Key value = table->states[static_cast<size_t>(state)];
    if (value.IsValid())
    {
        m_visual.SetState(table->variable, value);
    }
}

void FrontEndAnimationStateMachine::Update(float seconds)
{
    if (m_state == kNone)
    {
        return;
    }
    m_remaining -= seconds;
    if (m_remaining > 0.0f)
    {
        return;
    }
    // A step makes one change at most, and the overshoot is not carried over: an intro left at
    // -0.1 starts idle with the whole first duration. With durations 5, 2 and 1 the intro is
    // followed by idle for 5 seconds, fidget for 1 and selected for 2, then idle for good.
    int32_t next = m_state;
    float time = m_remaining;
    switch (m_state)
    {
        case kIntro:
            next = kIdle;
            time = m_first;
            break;
        case kIdle:
            next = kFidget;
            time = m_third;
            break;
        case kFidget:
            next = kSelected;
            time = m_second;
            break;
        case kSelected:
            next = kIdle;
            time = kForever;
            break;
        // States such as 2 and 5 keep next equal to m_state, so no value is applied and the
        // remaining time just goes on falling below 0.
        default:
            break;
    }
    if (next != m_state)
    {
        SetState(m_table, next, time);
    }
}

ModelAnimationVariables::ModelAnimationVariables(FrontEndModelEntry& owner) : m_owner(owner) {}

void ModelAnimationVariables::Clear()
{
    m_elapsed = 0.0f;
    m_entries.clear();
}

void ModelAnimationVariables::Add(dca::Key variable, dca::Key value, float time, uint32_t mode)
{
    const Entry entry{variable, value, time, mode};
    if (time <= 0.0f)
    {
        Fire(entry);
        return;
    }
    m_entries.push_back(entry);
}

void ModelAnimationVariables::Advance(float seconds)
{
    m_elapsed += seconds;
    for (Entry& entry : m_entries)
    {
        // The test is strict: an entry for second 2 waits while the elapsed time is exactly 2 and
        // fires on the next step that passes it.
        if (entry.time < m_elapsed)
        {
            // Copied first: firing may not touch the list, but the entry is spent either way.
            const Entry fired = entry;
            // The largest float can no longer fall below the elapsed time, so the entry stays in
            // the list but cannot fire again before Clear empties it.
            entry.time = std::numeric_limits<float>::max();
            Fire(fired);
        }
    }
}

void ModelAnimationVariables::Fire(const Entry& entry)
{
    if (entry.mode != 0)
    {
        // The ranged weapon is preferred, so a model with both kinds counts as ranged and mode 2
        // (not melee) still fires. A model without a weapon passes whatever the mode.
        if (const WeaponBag* weapon = m_owner.PickWeapon(true))
        {
            const bool melee = weapon->isMelee;
            if ((melee && (entry.mode & kNotMelee) != 0) ||
                (!melee && (entry.mode & kNotRanged) != 0))
            {
                return;
            }
        }
    }
    if (entry.value.IsValid())
    {
        m_owner.GetVisual().SetState(entry.variable, entry.value);
    }
}

// ---------------------------------------------------------------------------------------------
// Model entries

void FrontEndModelEntry::Bounds::Reset()
{
    count = 0;
    std::fill(std::begin(extent), std::end(extent), kEmpty);
    last = 0.0f;
}

// The state machine binds to *m_visual, so the visual must not be null, and m_visual has to stay
// declared before m_stateMachine, as members are built in declaration order.
FrontEndModelEntry::FrontEndModelEntry(std::unique_ptr<FrontEndModelVisual> visual,
                                       const PropertyBagGroup* squadGroup)
    : m_visual(std::move(visual)),
      m_variables(std::make_unique<ModelAnimationVariables>(*this)),
      m_stateMachine(std::make_unique<FrontEndAnimationStateMachine>(*m_visual)),
      m_squadGroup(squadGroup)
{
    m_request.Reset();
}

FrontEndModelEntry::~FrontEndModelEntry() = default;

const WeaponBag* FrontEndModelEntry::PickWeapon(bool preferRanged) const
{
    const WeaponBag* ranged = nullptr;
    const WeaponBag* melee = nullptr;
    // The whole list is walked, so among several weapons of one kind the piece worn last wins.
    for (const WornWargear& worn : m_wargear)
    {
        const Wargear* wargear = worn.wargear;
        if (wargear == nullptr || wargear->kind != kWargearWeapon ||
            wargear->GetWeaponCount(m_squadGroup) == 0)
        {
            continue;
        }
        const PropertyBagGroup* blueprint = wargear->GetWeapon(m_squadGroup, 0);
        const WeaponBag* bag = blueprint != nullptr ? Query<WeaponBag>(*blueprint) : nullptr;
        if (bag == nullptr)
        {
            continue;
        }
        (bag->isMelee ? melee : ranged) = bag;
    }
    if (ranged != nullptr)
    {
        return preferRanged || melee == nullptr ? ranged : melee;
    }
    return melee;
}
