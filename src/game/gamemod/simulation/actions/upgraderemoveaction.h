#pragma once

// Takes an upgrade out of the target's upgrade container ("actions\ability\upgrade_remove"): the
// container its "owner_type" names for the target (an entity's, a squad's or the player's) loses
// the first completed copy. What the upgrade did is not undone here.
//
//   <actions\ability\upgrade_remove> { upgrade = "upgrade\vendrake\tempered_plates" },

#include <cstddef>
#include <string>

#include "game/gamemod/simulation/actions/core/actioninfo.h"

class UpgradeContainer;

class UpgradeRemoveAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\upgrade_remove";
    static constexpr size_t kMaxNameLength = 256;

    // "upgrade" (text, default empty); always true.
    bool Load(AttributesInterface& attributes) override;
    uint32_t GetExecutionMask() const override { return 2; }
    // The upgrade exists and the target's container holds it.
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    std::string upgrade;

private:
    const PropertyBagGroup* FindUpgrade() const;
    UpgradeContainer* FindContainer(const Target& target) const;
};
