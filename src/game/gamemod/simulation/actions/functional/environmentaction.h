#pragma once

// Opens an environment of named variables and runs its lists in it: a copy of the caller's
// environment, "_executer" and "_target", then the "context" assignments (which may use those
// and earlier entries). Its state lasts while any child runs, or until its duration ends.
//
//   <actions\functional\action_environment> {
//       context = { { key = { name = "amount" }, value = { value = <...> {...} } } },
//       duration = 0,
//       operations = { ... }, subactions = { ... },
//   }

#include <cstdint>
#include <memory>

#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/actions/functional/contextmap.h"

class EnvironmentAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\functional\\action_environment";

    bool Load(AttributesInterface& attributes) override;
    bool PostLoadValidate(const PropertyBagGroup& group) override;
    bool VisitChildren(IActionInfoCallback& callback) const override;
    bool Gather(const ConstOwnerPointer& owner, int32_t queryKind, const ActionQueryOutput& output,
                int32_t mode) const override;
    // Always an EnvironmentActionState, updated once.
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    int32_t durationTicks = 0;  // 0: no limit
    FunctionalActions::NamedValueList context;
    ActionList operations;
    ActionList subactions;
};
