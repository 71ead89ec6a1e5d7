/*
 * Creates expendable actions from template paths, loads their settings and builds their
 * descriptions. CreateExpendableAction returns an object with default values, and a call to Load
 * then fills it from the current attribute table. Actions aimed at squads share one Load, which
 * reads the target and hands over to the class's LoadOwn; the others read everything in their own
 * Load. Descriptions that show amounts format the loaded values, so they are meaningful only after
 * loading.
 */
#include "game/gamemod/simulation/propertybags/expendableaction.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "engine/base/asciicase.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propgroupreaders.h"
#include "engine/localizer/localizer.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/prerequisites/levelingprerequisite.h"
#include "game/gamemod/simulation/propertybags/campaigndata.h"

namespace
{
constexpr size_t kMaxNameLength = 255;

// Indexed by attribute category, so the order must follow the numbers ParseAttributeCategory
// returns. The ids are deliberately not ascending: category 1 is 9106673 and category 3 is
// 9106671, and sorting them would show wrong names.
constexpr std::array<uint32_t, 5> kAttributeNameIDs = {9106670, 9106673, 9106672, 9106671, 9138598};

uint32_t ReadCategory(AttributesInterface& attributes)
{
    std::string text;
    prop::GetStringWithDefault(attributes, "attrib_points_category", "", kMaxNameLength, text);
    return ParseAttributeCategory(text);
}

int32_t ReadClampedInt(AttributesInterface& attributes, std::string_view key)
{
    int32_t value = 0;
    prop::GetIntWithDefault(attributes, key, 0, value);
    // Out-of-range values are pulled to the nearest limit without a message: 12000 becomes 10000
    // and -5 becomes 0.
    return std::clamp(value, 0, 10000);
}

// Each instance has the same signature, whatever class it creates, so all of them fit the one
// function pointer type used by the template table.
template <class Action>
std::unique_ptr<ExpendableAction> Make()
{
    return std::make_unique<Action>();
}
}  // namespace

void ExpendableActionWithTarget::Load(AttributesInterface& attributes)
{
    std::string text;
    prop::GetStringWithDefault(attributes, "expendable_target_type", "single_squad", kMaxNameLength,
                               text);
    // Any text other than "all_squads", a misspelt one included, selects the single squad.
    m_allSquads = base::EqualsNoCase(text, "all_squads");
    // No table is entered in between, so the action's own keys are read from the same table as the
    // target type.
    LoadOwn(attributes);
}

void AwardWargearExpendableAction::Load(AttributesInterface& attributes)
{
    if (!attributes.HasTable("squads"))
    {
        return;
    }
    attributes.EnterTable("squads");
    for (size_t i = 0; i < attributes.GetChildCount(); ++i)
    {
        attributes.EnterChild(i);
        const PropertyBagGroup* reward =
            prop::GetPropertyBagGroup(attributes, "reward", BGT_Wargear);
        const PropertyBagGroup* squad = prop::GetPropertyBagGroup(attributes, "sbp", BGT_Squad);
        // The id is the map key, so an entry whose squad does not resolve has nothing to be stored
        // under and is skipped.
        if (squad != nullptr)
        {
            // The reward is stored even when it is null. Such an entry still overrides an earlier
            // one for the same squad, and GetReward then answers as if the squad were not listed.
            m_rewards[squad->GetID()] = reward;
        }
        attributes.LeaveTable();
    }
    attributes.LeaveTable();
}

LocString AwardWargearExpendableAction::GetDescription() const
{
    return Localizer::GetString(9123296);
}

const PropertyBagGroup* AwardWargearExpendableAction::GetReward(
    const PropertyBagGroup* squadBlueprint) const
{
    // A null blueprint is mapped to the end iterator, so it shares the "not listed" result below.
    const auto at =
        squadBlueprint != nullptr ? m_rewards.find(squadBlueprint->GetID()) : m_rewards.end();
    return at != m_rewards.end() ? at->second : nullptr;
}

LocString BonusDiscretionaryPointsExpendableAction::GetDescription() const
{
    LocString out;
    Localizer::FormatText(out, 9123297, m_points);
    return out;
}

void BonusDiscretionaryPointsExpendableAction::LoadOwn(AttributesInterface& attributes)
{
    m_points = ReadClampedInt(attributes, "discretionary_points");
}

LocString BonusTraitsExpendAction::GetDescription() const
{
    LocString out;
    // Only categories 0 to 4 have a name; the size test keeps any other value from reading past
    // the table and leaves the name empty. The local also keeps the string alive while its text is
    // being formatted.
    const LocString category = m_category < kAttributeNameIDs.size()
                                   ? Localizer::GetString(kAttributeNameIDs[m_category])
                                   : LocString();
    Localizer::FormatText(out, 9123298, m_points, category.GetText());
    return out;
}

void BonusTraitsExpendAction::LoadOwn(AttributesInterface& attributes)
{
    m_points = ReadClampedInt(attributes, "bonus_points");
    m_category = ReadCategory(attributes);
}

LocString ResetSpentPointsExpendAction::GetDescription() const
{
    // A silent reset yields an empty string, so callers must cope with a description without text.
    return m_silent ? LocString() : Localizer::GetString(9128367);
}

void ResetSpentPointsExpendAction::LoadOwn(AttributesInterface& attributes)
{
    m_category = ReadCategory(attributes);
    prop::GetBoolWithDefault(attributes, "silent", false, m_silent);
}

LocString RewardXPExpendAction::GetDescription() const
{
    LocString out;
    // The cast drops the fraction for display only: 250.9 is shown as 250, while GetExperience
    // still returns 250.9.
    Localizer::FormatText(out, 9123303, static_cast<int32_t>(m_experience));
    return out;
}

void RewardXPExpendAction::LoadOwn(AttributesInterface& attributes)
{
    prop::GetFloatWithDefault(attributes, "xp_reward", 0.0f, m_experience);
    m_experience = std::clamp(m_experience, 0.0f, 10000.0f);
}

void AwardPlayerUpgradeExpendAction::Load(AttributesInterface& attributes)
{
    m_upgrade = prop::GetPropertyBagGroup(attributes, "upgrade", BGT_Upgrade);
}

LocString AwardPlayerUpgradeExpendAction::GetDescription() const
{
    return Localizer::GetString(9152934);
}

void AwardArmyBuilderUnlockExpendAction::Load(AttributesInterface& attributes)
{
    std::string text;
    prop::GetStringWithDefault(attributes, "armybuilder_category", "", kMaxNameLength, text);
    m_category = ModTuning::CampaignData::ParseArmyBuilderCategory(text);
}

LocString AwardArmyBuilderUnlockExpendAction::GetDescription() const
{
    return Localizer::GetString(9152933);
}

std::unique_ptr<ExpendableAction> CreateExpendableAction(std::string_view templatePath)
{
    using Creator = std::unique_ptr<ExpendableAction> (*)();
    // A new action class needs a line here, or its template is treated as unknown. The doubled
    // backslashes are single ones in the path that is compared.
    static constexpr std::pair<std::string_view, Creator> kTemplates[] = {
        {"wargear\\expendable_actions\\award_wargear_expend_action",
         &Make<AwardWargearExpendableAction>},
        {"wargear\\expendable_actions\\bonus_discretionary_points_expend_action",
         &Make<BonusDiscretionaryPointsExpendableAction>},
        {"wargear\\expendable_actions\\bonus_traits_expend_action", &Make<BonusTraitsExpendAction>},
        {"wargear\\expendable_actions\\reset_spent_points_expend_action",
         &Make<ResetSpentPointsExpendAction>},
        {"wargear\\expendable_actions\\reward_xp_expend_action", &Make<RewardXPExpendAction>},
        {"wargear\\expendable_actions\\award_player_upgrade_expend_action",
         &Make<AwardPlayerUpgradeExpendAction>},
        {"wargear\\expendable_actions\\award_armybuilder_unlock_expend_action",
         &Make<AwardArmyBuilderUnlockExpendAction>},
    };
    // A linear search, since the comparison ignores case; the first match creates the object,
    // which the caller then owns.
    for (const auto& [path, creator] : kTemplates)
    {
        if (base::EqualsNoCase(path, templatePath))
        {
            return creator();
        }
    }
    return nullptr;
}
