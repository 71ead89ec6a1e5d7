#pragma once

// Calls a reusable program, the "function" list of an action-instance blueprint, with its own
// environment: a copy of the caller's, "_executer" and "_target", then the "arguments". A call
// deeper than kMaxCallDepth is refused, which bounds programs that call themselves; guards
// bound visiting and gathering such programs.
//
//   <actions\functional\executors\call_instance> {
//       function = "action_instance\\strike",
//       arguments = { { key = { name = "amount" }, value = { value = <...> {...} } } },
//   }
//
// A "function" naming a blueprint of another type, or one without its action-instance bag, is
// a fatal error of the program's data (the database checks every required bag when it loads).

#include <cstdint>

#include "game/gamemod/simulation/actions/functional/contextmap.h"
#include "game/gamemod/simulation/actions/functional/executoraction.h"

class ActionInstanceBag;

namespace FunctionalActions
{
class CallInstance final : public ExecutorAction
{
public:
    static constexpr const char* kTemplatePath = "actions\\functional\\executors\\call_instance";
    static constexpr int32_t kMaxCallDepth = 256;

    bool Load(AttributesInterface& attributes) override;
    // Fetches the bag of the function's blueprint; false (the entry is dropped) without one.
    bool PostLoadValidate(const PropertyBagGroup& group) override;
    // Whether the bag is known.
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    bool VisitChildren(IActionInfoCallback& callback) const override;
    bool Gather(const ConstOwnerPointer& owner, int32_t queryKind, const ActionQueryOutput& output,
                int32_t mode) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    const PropertyBagGroup* function = nullptr;
    const ActionInstanceBag* bag = nullptr;
    NamedValueList arguments;

private:
    mutable bool m_visiting = false;
    mutable bool m_gathering = false;
};
}  // namespace FunctionalActions
