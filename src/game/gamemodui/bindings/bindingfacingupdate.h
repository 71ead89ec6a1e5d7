#pragma once

// The facing arc: while one unit whose weapon fires only within limited angles (a set-up
// weapon, a structure's turret) is selected and stands still, an area-outline arrow on the
// ground shows its heading, range and firing angles. It goes while the unit moves, hunkers
// down or belongs to an enemy, and comes back when it stops. Widgetless; the outline lives in
// the host's area-outline list. Main thread.

#include <cstdint>

#include "game/gamemodui/bindings/binding.h"

class AreaOutlineArrow;
class Entity;
struct FacingArc;

class BindingFacingUpdate : public Binding
{
public:
    // Angles at or beyond a right angle are drawn just inside it.
    static constexpr float kAngleLimit = 89.0f;

    explicit BindingFacingUpdate(BindingHost* host);

    // Binding
    // The single selected entity, else the sub-selection's (or the survival hero's) first
    // unit, decides whether the arc shows and for whom.
    void Update(const BindingUpdateContext& context) override;

    // The arc of a weapon with its angles kept within the limit.
    static FacingArc ClampArc(const FacingArc& arc);

    uint32_t GetArcOwnerId() const { return m_arcOwnerId; }
    // The current outline; null while none shows.
    const AreaOutlineArrow* GetArcOutline() const;

private:
    void ShowArcFor(const Entity& entity);
    void RemoveArc();
    // Null when the outline has left the list (the list was emptied at teardown).
    AreaOutlineArrow* LiveOutline() const;

    uint32_t m_arcOwnerId = 0;
    AreaOutlineArrow* m_arcOutline = nullptr;
};
