#include "game/gamemod/simulation/propertybags/expendableaction.h"

#include <algorithm>
#include <array>
#include <map>
#include <string>

#include "engine/base/asciicase.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propgroupreaders.h"
#include "engine/debug/trace.h"
#include "engine/localizer/localizer.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/prerequisites/levelingprerequisite.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/campaigndata.h"
#include "game/gamemod/simulation/propertybags/campaignprogress.h"
#include "game/gamemod/simulation/propertybags/wargear.h"

namespace
{
constexpr size_t kMaxNameLength = 255;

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
    return std::clamp(value, 0, 10000);
}

class ExpendableActionWithTarget : public ExpendableAction
{
public:
    void Load(AttributesInterface& attributes) override
    {
        std::string text;
        prop::GetStringWithDefault(attributes, "expendable_target_type", "single_squad",
                                   kMaxNameLength, text);
        m_targetType = base::EqualsNoCase(text, "all_squads") ? 1 : 0;
        LoadOwn(attributes);
    }
    void Execute(CampaignProgress& state, CampaignSquadRecord& squad) const override
    {
        if (m_targetType == 0)
        {
            ExecuteOnSquad(state, squad);
            return;
        }
        for (CampaignSquadRecord& each : state.GetSquads())
        {
            if (each.GetEffectiveBlueprint() != nullptr && !each.IsSkippedByDeployment())
            {
                ExecuteOnSquad(state, each);
            }
        }
    }

protected:
    virtual void LoadOwn(AttributesInterface& attributes) = 0;
    virtual void ExecuteOnSquad(CampaignProgress& state, CampaignSquadRecord& squad) const = 0;

private:
    int32_t m_targetType = 0;
};

class AwardWargearExpendableAction final : public ExpendableAction
{
public:
    void Load(AttributesInterface& attributes) override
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
            if (squad != nullptr)
            {
                m_rewards[squad->GetID()] = reward;  // a later entry replaces an earlier one
            }
            attributes.LeaveTable();
        }
        attributes.LeaveTable();
    }
    void Execute(CampaignProgress& state, CampaignSquadRecord& squad) const override
    {
        const PropertyBagGroup* blueprint = squad.GetEffectiveBlueprint();
        auto at = blueprint != nullptr ? m_rewards.find(blueprint->GetID()) : m_rewards.end();
        if (at != m_rewards.end() && at->second != nullptr)
        {
            state.AddInventory({at->second, {1, 0, 0}});
        }
    }
    LocString GetDescription() const override { return Localizer::GetString(9123296); }

private:
    std::map<uint32_t, const PropertyBagGroup*> m_rewards;
};

class BonusDiscretionaryPointsExpendableAction final : public ExpendableActionWithTarget
{
public:
    LocString GetDescription() const override
    {
        LocString out;
        Localizer::FormatText(out, 9123297, m_points);
        return out;
    }

protected:
    void LoadOwn(AttributesInterface& attributes) override
    {
        m_points = ReadClampedInt(attributes, "discretionary_points");
    }
    void ExecuteOnSquad(CampaignProgress&, CampaignSquadRecord& squad) const override
    {
        squad.totalDiscretionaryPoints += m_points;
    }

private:
    int32_t m_points = 0;
};

class BonusTraitsExpendAction final : public ExpendableActionWithTarget
{
public:
    LocString GetDescription() const override
    {
        LocString out;
        const LocString category = m_category < kAttributeNameIDs.size()
                                       ? Localizer::GetString(kAttributeNameIDs[m_category])
                                       : LocString();
        Localizer::FormatText(out, 9123298, m_points, category.GetText());
        return out;
    }

protected:
    void LoadOwn(AttributesInterface& attributes) override
    {
        m_points = ReadClampedInt(attributes, "bonus_points");
        m_category = ReadCategory(attributes);
    }
    void ExecuteOnSquad(CampaignProgress& state, CampaignSquadRecord& squad) const override
    {
        if (m_category >= AttributePoints::kCategoryCount)
        {
            return;
        }
        squad.bonusPoints.Add(m_category, m_points);
        state.SetCategoryPoints(m_category, static_cast<int32_t>(squad.spentPoints.Get(m_category)),
                                squad);
    }

private:
    int32_t m_points = 0;
    uint32_t m_category = AttributePoints::kNone;
};

class ResetSpentPointsExpendAction final : public ExpendableActionWithTarget
{
public:
    LocString GetDescription() const override
    {
        return m_silent ? LocString() : Localizer::GetString(9128367);
    }

protected:
    void LoadOwn(AttributesInterface& attributes) override
    {
        m_category = ReadCategory(attributes);
        prop::GetBoolWithDefault(attributes, "silent", false, m_silent);
    }
    void ExecuteOnSquad(CampaignProgress& state, CampaignSquadRecord& squad) const override
    {
        state.SetCategoryPoints(m_category, 0, squad);
    }

private:
    uint32_t m_category = AttributePoints::kNone;
    bool m_silent = false;
};

class RewardXPExpendAction final : public ExpendableActionWithTarget
{
public:
    LocString GetDescription() const override
    {
        LocString out;
        Localizer::FormatText(out, 9123303, static_cast<int32_t>(m_experience));
        return out;
    }

protected:
    void LoadOwn(AttributesInterface& attributes) override
    {
        prop::GetFloatWithDefault(attributes, "xp_reward", 0.0f, m_experience);
        m_experience = std::clamp(m_experience, 0.0f, 10000.0f);
    }
    void ExecuteOnSquad(CampaignProgress& state, CampaignSquadRecord& squad) const override
    {
        state.AwardExperience(squad.GetEffectiveBlueprint(), m_experience, true);
    }

private:
    float m_experience = 0.0f;
};

class AwardPlayerUpgradeExpendAction final : public ExpendableAction
{
public:
    void Load(AttributesInterface& attributes) override
    {
        m_upgrade = prop::GetPropertyBagGroup(attributes, "upgrade", BGT_Upgrade);
    }
    void Execute(CampaignProgress& state, CampaignSquadRecord&) const override
    {
        if (m_upgrade != nullptr)
        {
            state.AddPlayerUpgrade(m_upgrade);
        }
    }
    LocString GetDescription() const override { return Localizer::GetString(9152934); }

private:
    const PropertyBagGroup* m_upgrade = nullptr;
};

class AwardArmyBuilderUnlockExpendAction final : public ExpendableAction
{
public:
    void Load(AttributesInterface& attributes) override
    {
        std::string text;
        prop::GetStringWithDefault(attributes, "armybuilder_category", "", kMaxNameLength, text);
        m_category = ModTuning::CampaignData::ParseArmyBuilderCategory(text);
    }
    void Execute(CampaignProgress& state, CampaignSquadRecord&) const override
    {
        if (const PropertyBagGroup* unlock = state.FindArmyBuilderUnlock(m_category))
        {
            state.AddPlayerUpgrade(unlock);
        }
    }
    bool IsAvailable(const CampaignProgress& state) const override
    {
        return state.FindArmyBuilderUnlock(m_category) != nullptr;
    }
    LocString GetDescription() const override { return Localizer::GetString(9152933); }

private:
    int32_t m_category = -1;
};

template <class Action>
std::unique_ptr<ExpendableAction> Make()
{
    return std::make_unique<Action>();
}
}  // namespace

std::unique_ptr<ExpendableAction> CreateExpendableAction(std::string_view templatePath)
{
    using Creator = std::unique_ptr<ExpendableAction> (*)();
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
    for (const auto& [path, creator] : kTemplates)
    {
        if (base::EqualsNoCase(path, templatePath))
        {
            return creator();
        }
    }
    return nullptr;
}

void DestroyWargear(CampaignProgress& state, const PropertyBagGroup& wargear,
                    CampaignSquadRecord& squad, float experience)
{
    const Wargear* bag = RequireWargear(wargear);
    bool ran = false;
    for (const std::unique_ptr<ExpendableAction>& action : bag->expendableActions)
    {
        if (action->IsAvailable(state))
        {
            action->Execute(state, squad);
            ran = true;
        }
    }
    if (!ran)
    {
        state.AwardExperience(nullptr, experience, true);
        dbTracef("CAMPAIGNSTATE: Awarded %.3f xp to each squad for destroying %s",
                 static_cast<double>(experience), wargear.GetFilename().c_str());
    }
}
