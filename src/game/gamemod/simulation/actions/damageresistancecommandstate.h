#pragma once

// A timed damage resistance: it lives until its end tick and takes the resistance back from the
// entities the target stands for when it stops (members that joined since lose resistance they
// never got, members that left keep theirs).

#include <cstdint>

#include "game/gamemod/simulation/actions/actioncommand.h"

class PropertyBagGroup;

class DamageResistanceCommandState final : public ActionCommand
{
public:
    DamageResistanceCommandState(const Target& owner, const Target& target, float amount,
                                 const PropertyBagGroup* damageType, uint32_t endTick);

    void Stop() override;
    // True while the game tick is below the end tick.
    bool Update() override;
    const char* GetName() const override { return "DamageResistanceCommandState"; }

    uint32_t GetEndTick() const { return m_endTick; }

private:
    float m_amount;
    const PropertyBagGroup* m_damageType;
    uint32_t m_endTick;
};
