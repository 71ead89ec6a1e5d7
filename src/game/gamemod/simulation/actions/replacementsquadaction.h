#pragma once

// While it runs, replaces every destroyed squad of the owner player's listed blueprints with a
// fresh squad of the same blueprint at the action's target (ReplacementSquadActionState).
//
//   <actions\ability\replacement_squad_action> { period = 60, maximum_replacements = 5,
//       squad_table = { squad_01 = "sbps\\rifle_line", squad_02 = "sbps\\scouts" } },
//
// "period" in seconds (0 to 1000, kept as ticks; 0: no time limit), "maximum_replacements"
// 0 to 2147483647 (default 100). The table is read "squad_01", "squad_02", ... while the keys
// exist; empty and unknown names are skipped.

#include <cstdint>
#include <memory>
#include <vector>

#include "game/gamemod/simulation/actions/core/actioninfo.h"

class PropertyBagGroup;

class ReplacementSquadAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\replacement_squad_action";
    static constexpr size_t kMaxNameLength = 255;
    // Keys "squad_01" to "squad_99".
    static constexpr int kMaxTableEntries = 99;

    bool Load(AttributesInterface& attributes) override;
    bool CheckTarget(const ConstOwnerPointer&, const Target&) const override { return true; }
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    int32_t periodTicks = 0;
    int32_t maximumReplacements = 100;
    std::vector<const PropertyBagGroup*> squadTable;
};
