#pragma once

// What an expendable wargear item does when the campaign uses it up: award wargear,
// discretionary or bonus attribute points, experience, a player upgrade or an army-builder
// unlock, to one campaign squad or to all of them. Each entry of a wargear blueprint's
// "expendable_actions" names one of seven templates:
//
//   expendable_actions = {
//       <wargear\expendable_actions\reward_xp_expend_action> {
//           expendable_target_type = "all_squads", xp_reward = 250 },
//   }
//
// An unknown template creates nothing and the entry is skipped.

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/localizer/locstring.h"

class AttributesInterface;
class CampaignProgress;
class PropertyBagGroup;
struct CampaignSquadRecord;

class ExpendableAction
{
public:
    virtual ~ExpendableAction() = default;

    virtual void Load(AttributesInterface& attributes) = 0;
    virtual void Execute(CampaignProgress& state, CampaignSquadRecord& squad) const = 0;
    virtual LocString GetDescription() const = 0;
    virtual bool IsAvailable(const CampaignProgress&) const { return true; }
};

// The action of a template path (compared ignoring case); null for an unknown path.
std::unique_ptr<ExpendableAction> CreateExpendableAction(std::string_view templatePath);

// Uses up a wargear item: every available expendable action runs in order against the squad;
// when none ran, every squad not exempt from deployment gains the item's experience.
void DestroyWargear(CampaignProgress& state, const PropertyBagGroup& wargear,
                    CampaignSquadRecord& squad, float experience);
