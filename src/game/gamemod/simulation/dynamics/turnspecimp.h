#pragma once

// One turning rule of an entity's turning behaviour: whether the entity turns on the
// spot for a turn of `angle` radians. Kinds 4 and 6 also depend on the entity: never while its
// moving extension does not permit reversing, always within kRecentCombatTicks of its (or its
// squad's) last combat, never when the caller's flag is set; then, for every kind, exactly
// when the angle is at most the threshold.

#include <cstdint>

#include "engine/corvane/target/constentitypointer.h"
#include "game/gamemod/simulation/propertybags/turnplan.h"

class TurnSpecImp
{
public:
    // Within this many ticks of combat the entity counts as just in combat.
    static constexpr uint32_t kRecentCombatTicks = 50;

    TurnSpecImp(const TurnPlan::Entry& entry, const Entity& entity);
    virtual ~TurnSpecImp();

    virtual bool ShouldTurn(float angle, bool flag) const;

    int32_t GetKind() const { return m_kind; }
    // The plan entry's two values, for the turning behaviour.
    float GetValue1() const { return m_value1; }
    float GetValue2() const { return m_value2; }

private:
    int32_t m_kind;
    float m_value1;
    float m_value2;
    float m_angleThreshold;
    ConstEntityPointer m_entity;
};
