#pragma once

// Applies modifiers whose values the functional environment gives: each entry of "modifiers" is
// a modifier definition (as in blueprint modifier lists) with a "value" operand resolved when
// the action runs; entries whose value does not resolve to a number are left out. Permanent
// modifiers join the world's applied list; the others stay while the returned state runs (it is
// returned even when no entry resolved).
//
//   <actions\functional\actions\misc\apply_modifiers> { target = <types\actions\key> {...},
//       permanent = false, modifiers = { { name = "modifiers\entity_modifiers\...",
//           application_type = "apply_to_entity", usage_type = "multiplication",
//           value = <types\actions\key> {...} } } }

#include <memory>
#include <string>
#include <vector>

#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/actions/functional/value.h"
#include "game/gamemod/simulation/modifiers/modifier.h"

namespace FunctionalActions
{
// One entry of "modifiers": the definition without its value, and the value operand.
struct FunctionalModifierEntry
{
    std::string name;
    Modifier::Definition definition;
    ValuePtr value;
};

class ApplyModifiersAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath =
        "actions\\functional\\actions\\misc\\apply_modifiers";
    static constexpr size_t kMaxNameLength = 256;

    // "target", "permanent" (default false) and the "modifiers" entries (a refused entry is
    // reported and left out).
    bool Load(AttributesInterface& attributes) override;
    uint32_t GetExecutionMask() const override { return 2; }
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& given,
                                    const ActionExecuteContext& context) const override;

    ValuePtr target;
    bool permanent = false;
    std::vector<FunctionalModifierEntry> entries;
    std::string source;  // the blueprint's relative name, for the modifiers made at run time
};
}  // namespace FunctionalActions
