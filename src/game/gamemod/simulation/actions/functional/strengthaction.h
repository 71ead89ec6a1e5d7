#pragma once

// What the functional actions that change a unit's strength by an amount share: the "target"
// operand (default "it") and the "amount".

#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/actions/functional/value.h"

namespace FunctionalActions
{
class StrengthAction : public ActionInfo
{
public:
    // "target" (default "it") and "amount".
    bool Load(AttributesInterface& attributes) override;

    ValuePtr target;
    ValuePtr amount;
};
}  // namespace FunctionalActions
