#pragma once

// The command button of one ability: the ability's blueprint group, the owners that have it
// (entities, squads or players, one button however many there are) and whether the game is a
// survival game. It shows the ability's icon and tooltip in its slot; the ability-button
// manager fills the fields every frame. Its sort key puts the ability group's number in the
// low 16 bits, so that abilities of one preferred slot keep one order. Main thread.

#include <cstdint>
#include <vector>

#include "engine/corvane/target/ownerpointer.h"
#include "game/gamemodui/bindings/bindingcommandbutton.h"

class PropertyBagGroup;

class BindingAbilityButton : public BindingCommandButton
{
public:
    using Owners = std::vector<ConstOwnerPointer>;

    BindingAbilityButton(int32_t slot, BindingHost* host, const char* format);

    // BindingCommandButton: preferred slot high, the ability group's number low.
    uint32_t GetSortKey() const override;

    // Binding: the button of the slot with the ability's icon and tooltip texts.
    bool Bind() override;

    // Fields the manager sets
    const PropertyBagGroup* GetAbility() const { return m_ability; }
    // A change of ability forgets what the button showed of the last one.
    void SetAbility(const PropertyBagGroup* ability);
    const Owners& GetOwners() const { return m_owners; }
    void SetOwners(const Owners& owners) { m_owners = owners; }
    bool IsBastion() const { return m_bastion; }
    void SetBastion(bool bastion) { m_bastion = bastion; }

private:
    const PropertyBagGroup* m_ability = nullptr;
    Owners m_owners;
    bool m_bastion = false;
};
