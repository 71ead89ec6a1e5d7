#pragma once

// Shows the target, an entity or each member of a squad in member order, in the colour scheme
// (chapter) named by "chapter_name". The simulation keeps nothing of it: the scheme goes as a
// record through the presentation hand-off (AnimatorDispatch), whose receiving side looks the
// name up (an unknown name gives the first default scheme) and colours the entity's actor.
//
//   <actions\functional\actions\misc\set_team_colour> { target = <types\actions\key> {...},
//       chapter_name = "vendrake_tide" }

#include <cstddef>
#include <memory>
#include <string>

#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/actions/functional/value.h"

namespace FunctionalActions
{
class SetTeamColourAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath =
        "actions\\functional\\actions\\misc\\set_team_colour";
    static constexpr size_t kMaxChapterNameLength = 128;
    // The standard scheme of race 1.
    static constexpr const char* kDefaultChapterName = "ordovar_iron_guard";

    bool Load(AttributesInterface& attributes) override;
    uint32_t GetExecutionMask() const override { return 2; }
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& given,
                                    const ActionExecuteContext& context) const override;

    ValuePtr target;
    std::string chapterName = kDefaultChapterName;
};
}  // namespace FunctionalActions
