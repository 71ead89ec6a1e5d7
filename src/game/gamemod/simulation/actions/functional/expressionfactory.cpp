/*
 * Maps the template name of a value table to a newly made expression object. CreateExpression
 * strips the common prefix, searches a constant table for the rest and calls the creation function
 * of the matching row. The small function templates give every class the same parameterless
 * signature, with constructor arguments fixed at compile time, so that plain function pointers fit
 * in the table.
 */
#include "game/gamemod/simulation/actions/functional/expressionfactory.h"

#include <functional>

#include "engine/base/asciicase.h"
#include "game/gamemod/simulation/actions/functional/collecttargets.h"
#include "game/gamemod/simulation/actions/functional/groupexpression.h"
#include "game/gamemod/simulation/actions/functional/operatorexpression.h"
#include "game/gamemod/simulation/actions/functional/selecttarget.h"
#include "game/gamemod/simulation/actions/functional/targetexpression.h"
#include "game/gamemod/simulation/actions/functional/valuegetter.h"

namespace FunctionalActions
{
namespace
{
// The trailing separator belongs to the prefix, so what remains of a full name starts directly
// with its group, as in "numeric\add". The length of this text is also the offset at which the
// remainder is cut.
constexpr std::string_view kPrefix = "types\\actions\\value_expressions\\";

// One row of the table. The creation function takes no arguments, so anything a constructor needs
// has to be part of the function's template arguments.
struct ExpressionTemplate
{
    const char* name;  // after the prefix
    std::shared_ptr<Expression> (*create)();
};

template <class Class>
std::shared_ptr<Expression> Make()
{
    return std::make_shared<Class>();
}
// One class serves several templates here: the kind chosen in the row tells the new object which
// empty value it stands for.
template <Value::Kind Kind>
std::shared_ptr<Expression> MakeEmpty()
{
    return std::make_shared<EmptyValueExpression>(Kind);
}
template <ValueGetter::Fact Fact>
std::shared_ptr<Expression> MakeGetter()
{
    return std::make_shared<ValueGetter>(Fact);
}
template <WeaponValueGetter::Fact Fact>
std::shared_ptr<Expression> MakeWeaponGetter()
{
    return std::make_shared<WeaponValueGetter>(Fact);
}
// The meaning of the flag belongs to the class. In the rows below, true selects enemies for
// CloseUnitsExpression, subtraction for PositionArithmetic, the difference for GroupSetExpression
// and the "get_target_sim_var" form for SimVariableGetter.
template <class Class, bool Flag>
std::shared_ptr<Expression> MakeFlagged()
{
    return std::make_shared<Class>(Flag);
}

// A new expression class can be reached from data only through a row here. Names are written
// without the prefix and must differ by more than case, because the search stops at the first
// match and a later duplicate would never be created.
constexpr ExpressionTemplate kTemplates[] = {
    {"numeric\\add", &Make<AddExpression>},
    {"numeric\\sub", &Make<SubtractExpression>},
    {"numeric\\mult", &Make<MultiplyExpression>},
    {"numeric\\div", &Make<DivideExpression>},
    {"numeric\\neg", &Make<NegateExpression>},
    {"numeric\\min", &Make<MinExpression>},
    {"numeric\\max", &Make<MaxExpression>},
    {"boolean\\and", &Make<AndExpression>},
    {"boolean\\or", &Make<OrExpression>},
    {"boolean\\not", &Make<NotExpression>},
    {"comparison\\eq", &Make<EqualExpression>},
    {"comparison\\gt", &Make<GreaterThanExpression>},
    {"comparison\\gte", &Make<GreaterThanEqualExpression>},
    {"comparison\\lt", &Make<LessThanExpression>},
    {"comparison\\lte", &Make<LessThanEqualExpression>},
    {"validation\\is_target_valid", &Make<IsValidTargetExpression>},
    {"targets\\collect_targets", &Make<CollectTargets>},
    {"targets\\get_close_allies", &MakeFlagged<CloseUnitsExpression, false>},
    {"targets\\get_close_enemies", &MakeFlagged<CloseUnitsExpression, true>},
    {"targets\\select_target", &Make<SelectTarget>},
    {"targets\\get_position_from_target", &Make<GetPositionFromTarget>},
    {"targets\\create_position", &Make<CreatePosition>},
    {"targets\\add_positions", &MakeFlagged<PositionArithmetic, false>},
    {"targets\\subtract_positions", &MakeFlagged<PositionArithmetic, true>},
    {"targets\\new_empty_entity_group", &MakeEmpty<Value::VK_EntityGroup>},
    {"targets\\new_empty_squad_group", &MakeEmpty<Value::VK_SquadGroup>},
    {"targets\\new_empty_positions_group", &MakeEmpty<Value::VK_PositionsGroup>},
    {"targets\\new_reset_target", &MakeEmpty<Value::VK_Target>},
    {"targets\\get_target_sim_var", &MakeFlagged<SimVariableGetter, true>},
    {"targets\\union", &MakeFlagged<GroupSetExpression, false>},
    {"targets\\difference", &MakeFlagged<GroupSetExpression, true>},
    {"getters\\get_energy", &MakeGetter<ValueGetter::GF_Energy>},
    {"getters\\get_health", &MakeGetter<ValueGetter::GF_Health>},
    {"getters\\get_health_max", &MakeGetter<ValueGetter::GF_MaxHealth>},
    {"getters\\get_health_regeneration", &MakeGetter<ValueGetter::GF_Regeneration>},
    {"getters\\get_health_last_damage", &MakeGetter<ValueGetter::GF_LastDamage>},
    {"getters\\get_squad", &MakeGetter<ValueGetter::GF_Squad>},
    {"getters\\get_squad_size", &MakeGetter<ValueGetter::GF_SquadSize>},
    {"getters\\get_squad_size_max", &MakeGetter<ValueGetter::GF_MaxSquadSize>},
    {"getters\\get_squad_size_default", &MakeGetter<ValueGetter::GF_DefaultSquadSize>},
    {"getters\\get_team_id", &MakeGetter<ValueGetter::GF_TeamID>},
    {"getters\\get_player_id", &MakeGetter<ValueGetter::GF_PlayerID>},
    {"getters\\get_player_from_id", &Make<GetPlayerFromID>},
    {"getters\\get_sim_var", &MakeFlagged<SimVariableGetter, false>},
    {"getters\\get_weapon_damage", &MakeWeaponGetter<WeaponValueGetter::WF_Damage>},
    {"getters\\get_weapon_armour_penetration",
     &MakeWeaponGetter<WeaponValueGetter::WF_ArmourPenetration>},
    {"getters\\get_armour_damage_mitigation",
     &MakeWeaponGetter<WeaponValueGetter::WF_ArmourMitigation>},
};
}  // namespace

// Ignores case in both the prefix and the remainder: "Types\Actions\Value_Expressions\Numeric\ADD"
// leaves "Numeric\ADD", which matches the first row and gives an AddExpression.
std::shared_ptr<Expression> CreateExpression(std::string_view templateName)
{
    // A name as long as the prefix or shorter has nothing left to look up, so it is refused before
    // any text is compared.
    if (templateName.size() <= kPrefix.size() ||
        !base::EqualsNoCase(templateName.substr(0, kPrefix.size()), kPrefix))
    {
        return nullptr;
    }
    const std::string_view name = templateName.substr(kPrefix.size());
    for (const ExpressionTemplate& entry : kTemplates)
    {
        if (base::EqualsNoCase(name, entry.name))
        {
            // Each call makes a new object, because an expression holds the operands of its own
            // table and two tables of the same template must not share them.
            return entry.create();
        }
    }
    return nullptr;
}
}  // namespace FunctionalActions
