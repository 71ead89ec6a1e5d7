#pragma once

// The area search of the functional language: the units inside an area around the executer
// (as an entity group, or a squad group of their squads), or a grid of points over the area.
// Units are listed in ascending entity id (the order of the area search), so the result never
// depends on memory or query order.
//
//   <types\actions\value_expressions\targets\collect_targets> {
//       area_info = { area_type = "circle", radius = <...> {...}, ... },
//       executer = <types\actions\key> { name = "_target" },
//       filter = <types\filters\collect_targets_units_info> {
//           exclude_self = true, prefer_squads = false, entity_type_to_choose = "",
//           target_info = <types\targets\enemy> {} },
//   }

#include <cstdint>
#include <memory>
#include <string>

#include "game/gamemod/simulation/actions/functional/expression.h"

struct AreaInfo;
class PropertyBagGroup;
class TargetValidation;

namespace FunctionalActions
{
class CollectTargets final : public Expression
{
public:
    enum FilterKind : int32_t
    {
        FK_Units = 0,
        FK_Points = 1,
        FK_None = 2,
    };

    CollectTargets();
    ~CollectTargets() override;

    bool Load(AttributesInterface& attributes) override;
    // Invalid for an executer without a position (none, direction, player, not a target), an
    // unknown area kind or no filter; an empty group for a units filter without validation.
    ValuePtr Evaluate(const ContextMap& environment) const override;
    void AppendDebugString(std::string& text) const override;

private:
    ValuePtr EvaluateUnits(const Target& executer, const Math::Vector3f& centre,
                           const Math::Vector3f& heading, const ::AreaInfo& area) const;

    int32_t m_areaKind = 3;
    ValuePtr m_radiusInner;
    ValuePtr m_radius;
    ValuePtr m_angleLeft;
    ValuePtr m_angleRight;
    ValuePtr m_lineLength;
    ValuePtr m_executer;
    int32_t m_filterKind = FK_None;
    bool m_excludeSelf = false;
    bool m_preferSquads = false;
    const PropertyBagGroup* m_entityType = nullptr;
    std::unique_ptr<TargetValidation> m_validation;
    ValuePtr m_innerPointsCount;
    ValuePtr m_outerPointsCount;
    ValuePtr m_rowsCount;
};
}  // namespace FunctionalActions
