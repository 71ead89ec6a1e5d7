/*
 * Holds a short list of abilities, searched linearly by blueprint pointer, and postpones clears
 * requested during an update. Between BeginUpdate and EndUpdate, Clear only records the request,
 * so code walking the list keeps its entries; EndUpdate then empties it.
 */
#include "game/gamemod/simulation/abilitycontainer.h"

#include <algorithm>

bool AbilityContainer::AddAbility(const PropertyBagGroup* blueprint, int32_t initialDelay)
{
    if (blueprint == nullptr || HasAbility(blueprint))
    {
        return false;
    }
    // A negative delay is stored as 0, so the ability is ready at once.
    m_abilities.push_back({blueprint, std::max(initialDelay, 0), false});
    return true;
}

bool AbilityContainer::HasAbility(const PropertyBagGroup* blueprint) const
{
    return std::any_of(m_abilities.begin(), m_abilities.end(),
                       [blueprint](const Ability& a) { return a.blueprint == blueprint; });
}

int32_t AbilityContainer::GetAbilityState(const PropertyBagGroup* blueprint) const
{
    const auto found =
        std::find_if(m_abilities.begin(), m_abilities.end(),
                     [blueprint](const Ability& a) { return a.blueprint == blueprint; });
    if (found == m_abilities.end())
    {
        return -1;
    }
    return found->active || found->delay > 0 ? 0 : 1;
}

AbilityContainer::Ability* AbilityContainer::FindAbility(const PropertyBagGroup* blueprint)
{
    const auto found =
        std::find_if(m_abilities.begin(), m_abilities.end(),
                     [blueprint](const Ability& a) { return a.blueprint == blueprint; });
    // Points into the vector: an AddAbility that reallocates, or a clear, invalidates it, so it
    // must not be kept.
    return found != m_abilities.end() ? &*found : nullptr;
}

void AbilityContainer::Clear(bool deactivate)
{
    if (m_updating)
    {
        m_clearDeferred = true;
        // One request to deactivate is enough: Clear(true) followed by Clear(false) still
        // deactivates.
        m_deactivateDeferred = m_deactivateDeferred || deactivate;
        return;
    }
    ClearNow(deactivate);
}

void AbilityContainer::EndUpdate()
{
    m_updating = false;
    if (m_clearDeferred)
    {
        // Both flags are reset so the next update starts without a pending clear. Abilities added
        // after the request are removed as well.
        const bool deactivate = m_deactivateDeferred;
        m_clearDeferred = false;
        m_deactivateDeferred = false;
        ClearNow(deactivate);
    }
}

void AbilityContainer::ClearNow(bool deactivate)
{
    if (deactivate)
    {
        for (Ability& ability : m_abilities)
        {
            ability.active = false;
        }
    }
    m_abilities.clear();
}
