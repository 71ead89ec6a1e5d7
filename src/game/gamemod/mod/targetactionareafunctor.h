#pragma once

// The area functor of targeted actions: keeps the living, spawned entities that the action's
// target validation accepts for its owner, and narrows the collision query to the player bits
// or entity classes the validation can accept at all.

#include <cstdint>

#include "engine/corvane/target/ownerpointer.h"
#include "game/gamemod/simulation/actions/areainfoutil.h"
#include "game/gamemod/simulation/queries/playerbits.h"

class TargetValidation;

class TargetActionAreaFunctor : public AreaInfoUtil::Functor
{
public:
    // Every player bit of the collision attributes, and every other bit.
    static constexpr uint32_t kAllPlayerBits = ::kAllPlayerBits;
    static constexpr uint32_t kStructureBits = 0x10u;
    static constexpr uint32_t kHealthBits = 0x2000u;
    static constexpr uint32_t kAllOtherBits = kAllNonPlayerBits;

    // The validation is not owned and must outlive the functor.
    TargetActionAreaFunctor(const ConstOwnerPointer& owner, const TargetValidation& validation)
        : m_validation(validation), m_owner(owner)
    {
    }

    // Alive and spawned, and the validation passes it for the owner.
    bool Accept(const Entity* entity) const override;
    // With an owner that has a player: its own bit, its allies' or its enemies' when the
    // validation is restricted to own, allied or enemy; then, whatever the owner, all player
    // bits for allied-or-enemy, the structure bit for is_building, the health bit for
    // has_health_ext, else every other bit. The first that holds decides.
    uint32_t GetQueryMask() const override;

private:
    const TargetValidation& m_validation;
    ConstOwnerPointer m_owner;
};
