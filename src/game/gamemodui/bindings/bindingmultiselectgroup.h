#pragma once

// The row of eight mini portraits of the selection panel: a binding group of eight
// BindingMultiSelectPortrait children (indexes 0 to 7). It is active while the selection shows
// several squads the player may command, a single entity, or a building or transport holding
// one of the player's squads; it knows which mini portrait the pointer is over, so that an
// ability that targets can pick that squad. Panel slot 0. Main thread.

#include <cstdint>

#include "game/gamemodui/bindings/bindinggroup.h"

class Squad;

class BindingMultiSelectGroup : public BindingGroup
{
public:
    explicit BindingMultiSelectGroup(BindingHost* host);

    // Binding: true when, in this order, the single selected entity holds a squad of the
    // local player, an entity of a selected squad does, or the selection can be commanded and
    // is more than one squad or a single entity.
    bool IsActive(const BindingUpdateContext& context) override;

    // The world's squad of the mini portrait under the pointer; null when the pointer is over
    // none, the portrait stands for no squad or the squad is gone.
    Squad* GetHoveredSquad() const;

    int32_t GetHoveredIndex() const { return m_hoveredIndex; }
    // Set by the mini portraits as the pointer enters (their index) and leaves them (-1).
    void SetHoveredIndex(int32_t index) { m_hoveredIndex = index; }

private:
    int32_t m_hoveredIndex = -1;
};
