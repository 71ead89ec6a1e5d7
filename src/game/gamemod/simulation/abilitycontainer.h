#pragma once

// The abilities an entity, a squad or a player holds: each ability blueprint once, with the
// ticks before it may first be used and whether it runs. A clear while the container is being
// updated waits for the end of the update. Simulation thread.
//
// Using abilities, their recharge and their targets arrive with the abilities themselves
// behind this interface.

#include <cstdint>
#include <vector>

class PropertyBagGroup;

class AbilityContainer
{
public:
    struct Ability
    {
        const PropertyBagGroup* blueprint = nullptr;
        int32_t delay = 0;  // ticks before the first use
        bool active = false;
    };

    // False (nothing added) for no blueprint or one held already.
    bool AddAbility(const PropertyBagGroup* blueprint, int32_t initialDelay);
    bool HasAbility(const PropertyBagGroup* blueprint) const;
    // The state of the held ability: 0 while it runs or waits for its next use, 1 when it is
    // ready; -1 when it is not held.
    int32_t GetAbilityState(const PropertyBagGroup* blueprint) const;
    // Its entry, or null when it is not held.
    Ability* FindAbility(const PropertyBagGroup* blueprint);
    const std::vector<Ability>& GetAbilities() const { return m_abilities; }
    // Removes every ability, deactivating running ones first when asked; during an update
    // the clear happens at its end.
    void Clear(bool deactivate);

    // The update's bracket: a clear asked for inside it is carried out by EndUpdate.
    void BeginUpdate() { m_updating = true; }
    void EndUpdate();
    bool IsClearDeferred() const { return m_clearDeferred; }

private:
    void ClearNow(bool deactivate);

    std::vector<Ability> m_abilities;  // in the order added
    bool m_updating = false;
    bool m_clearDeferred = false;
    bool m_deactivateDeferred = false;
};
