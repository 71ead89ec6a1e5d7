#pragma once

// Picks the best member of a group by a weighted sum of priorities: the distance or squared
// distance to a reference target of the environment, or a simulation variable of the member.
// Members are scored in group order and only a strictly greater score wins, so ties go to the
// first in group order; a score not above -1e10 (or NaN) never wins.
//
//   <types\actions\value_expressions\targets\select_target> {
//       targets = <types\actions\key> { name = "_targets" },
//       priorities = { { weight = -1, priority = <types\priorities\distance> {
//                          position_target = { name = "it" } } } },
//   }

#include <cstdint>
#include <string>
#include <vector>

#include "game/gamemod/simulation/actions/functional/expression.h"

namespace FunctionalActions
{
class SelectTarget final : public Expression
{
public:
    enum PriorityKind : int32_t
    {
        PK_Distance = 0,
        PK_DistanceSquared = 1,
        PK_HasSimVariable = 2,
    };
    struct Priority
    {
        int32_t kind = PK_Distance;
        float weight = 0.0f;
        Dictionary::Key reference;  // the distance kinds' reference variable
        int32_t simVariable = -1;
    };

    bool Load(AttributesInterface& attributes) override;
    ValuePtr Evaluate(const ContextMap& environment) const override;
    void AppendDebugString(std::string& text) const override { text += "SelectTarget()"; }

    const std::vector<Priority>& GetPriorities() const { return m_priorities; }

private:
    float Score(const Target& candidate, const ContextMap& environment) const;

    ValuePtr m_targets;
    std::vector<Priority> m_priorities;
};

// The group a squad's controller keeps of its close allies or close enemies, copied; an empty
// entity group for anything that is not an entity or squad target with such a controller.
//
//   <types\actions\value_expressions\targets\get_close_enemies> { for_squad = <...> {...} }
class CloseUnitsExpression final : public Expression
{
public:
    explicit CloseUnitsExpression(bool enemies) : m_enemies(enemies) {}

    bool Load(AttributesInterface& attributes) override;
    ValuePtr Evaluate(const ContextMap& environment) const override;
    void AppendDebugString(std::string& text) const override;

private:
    bool m_enemies;
    ValuePtr m_squad;
};
}  // namespace FunctionalActions
