/*
 * Applies one expendable action to the campaign. Execute first settles the three award kinds,
 * which change the state's inventory or player upgrades, then passes the remaining kinds to
 * ExecuteOnSquad, for the given squad or for the campaign's deployable ones. IsAvailable asks the
 * same lookup that Execute uses for an army-builder unlock, so the two agree as long as the state
 * does not change in between.
 */
#include "game/gamemod/campaign/expendableactions.h"

#include <string_view>

#include "engine/base/asciicase.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/util/dictionary.h"
#include "game/gamemod/campaign/campaignmission.h"
#include "game/gamemod/campaign/campaignsquad.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/campaignutil.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/expendableaction.h"

namespace
{
// What one action does to one squad.
void ExecuteOnSquad(const ExpendableAction& action, CampaignState& state, CampaignSquad& squad)
{
    // The casts below are unchecked, so the kind must match the action's class. A kind without a
    // case leaves the squad as it is.
    switch (action.GetKind())
    {
        case ExpendableAction::Kind_BonusDiscretionaryPoints:
            // Adds to what the squad already holds: 2 points plus a grant of 3 store 5.
            squad.SetAdditionalDiscretionaryPoints(
                squad.GetAdditionalDiscretionaryPoints() +
                static_cast<const BonusDiscretionaryPointsExpendableAction&>(action).GetPoints());
            break;
        case ExpendableAction::Kind_BonusTraits:
        {
            const auto& traits = static_cast<const BonusTraitsExpendAction&>(action);
            const uint32_t category = traits.GetCategory();
            // The category is unsigned here, so a -1 arrives as 4294967295 and is refused as well.
            if (category >= AttributePoints::kCategoryCount)
            {
                break;
            }
            AttributePoints bonus = squad.GetAdditionalBonusAttributePoints();
            bonus.Add(category, traits.GetPoints());
            // The raised bonus is stored first, so that setting the spent points again to their
            // present value and recomputing the total both run against the new bonus.
            squad.SetAdditionalBonusAttributePoints(bonus);
            squad.SetAttributePoints(category,
                                     static_cast<int32_t>(squad.GetSpentAttributePoints(category)));
            squad.RecomputeTotalAttributePoints();
            break;
        }
        case ExpendableAction::Kind_ResetSpentPoints:
        {
            const uint32_t category =
                static_cast<const ResetSpentPointsExpendAction&>(action).GetCategory();
            if (category < AttributePoints::kCategoryCount)
            {
                squad.SetAttributePoints(category, 0);
            }
            break;
        }
        case ExpendableAction::Kind_RewardXP:
            state.AwardExperience(squad.GetEffectiveBlueprint(),
                                  static_cast<const RewardXPExpendAction&>(action).GetExperience(),
                                  true);
            break;
        default:
            break;
    }
}
}  // namespace

void ExpendableAction::Execute(CampaignState& state, CampaignSquad& squad) const
{
    switch (GetKind())
    {
        case Kind_AwardWargear:
            if (const PropertyBagGroup* reward =
                    static_cast<const AwardWargearExpendableAction&>(*this).GetReward(
                        squad.GetEffectiveBlueprint()))
            {
                state.AddInventory(WargearItemEntry{reward, true, false});
            }
            return;
        case Kind_AwardPlayerUpgrade:
            if (const PropertyBagGroup* upgrade =
                    static_cast<const AwardPlayerUpgradeExpendAction&>(*this).GetUpgrade())
            {
                state.AddPlayerUpgrade(upgrade);
            }
            return;
        case Kind_AwardArmyBuilderUnlock:
            if (const PropertyBagGroup* unlock = FindNextArmyBuilderUnlock(
                    state,
                    static_cast<const AwardArmyBuilderUnlockExpendAction&>(*this).GetCategory()))
            {
                state.AddPlayerUpgrade(unlock);
            }
            return;
        default:
            break;
    }
    // The award kinds have returned by now, and whatever is left is taken to derive from
    // ExpendableActionWithTarget. A new kind without a target needs its own returning case above,
    // or this cast is invalid.
    if (!static_cast<const ExpendableActionWithTarget&>(*this).IsForAllSquads())
    {
        ExecuteOnSquad(*this, state, squad);
        return;
    }
    for (int32_t i = 0; i < state.GetSquadCount(); ++i)
    {
        CampaignSquad* each = state.GetSquad(i);
        // The squad passed in has no special place in this loop: it is served only if the state
        // lists it and it passes the same test.
        if (each != nullptr && each->GetEffectiveBlueprint() != nullptr &&
            !each->IsSkippedByDeployment())
        {
            ExecuteOnSquad(*this, state, *each);
        }
    }
}

bool ExpendableAction::IsAvailable(const CampaignState& state) const
{
    if (GetKind() == Kind_AwardArmyBuilderUnlock)
    {
        return FindNextArmyBuilderUnlock(
                   state,
                   static_cast<const AwardArmyBuilderUnlockExpendAction&>(*this).GetCategory()) !=
               nullptr;
    }
    return true;
}

const PropertyBagGroup* FindNextArmyBuilderUnlock(const CampaignState& state, int32_t category)
{
    const PropertyBagGroup* race = state.GetRaceBlueprint();
    // A campaign without a race has no key to look up, so it has no next unlock and IsAvailable
    // answers false.
    return race != nullptr ? GetNextArmyCategoryReward(&state, GetCampaignRaceKey(race), category)
                           : nullptr;
}
