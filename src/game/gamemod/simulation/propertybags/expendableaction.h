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
// An unknown template creates nothing and the entry is skipped. The blueprints keep what the
// entries say; running them on a campaign belongs to the campaign model, which defines Execute
// and IsAvailable by the action's kind.

#include <cstdint>
#include <map>
#include <memory>
#include <string_view>

#include "engine/localizer/locstring.h"
#include "game/gamemod/simulation/propertybags/attributepoints.h"

class AttributesInterface;
class CampaignSquad;
class CampaignState;
class PropertyBagGroup;

class ExpendableAction
{
public:
    enum Kind : int32_t
    {
        Kind_AwardWargear = 0,
        Kind_BonusDiscretionaryPoints,
        Kind_BonusTraits,
        Kind_ResetSpentPoints,
        Kind_RewardXP,
        Kind_AwardPlayerUpgrade,
        Kind_AwardArmyBuilderUnlock,
    };

    virtual ~ExpendableAction() = default;

    virtual void Load(AttributesInterface& attributes) = 0;
    virtual Kind GetKind() const = 0;
    virtual LocString GetDescription() const = 0;

    // Defined by the campaign model (expendableactions.cpp).
    void Execute(CampaignState& state, CampaignSquad& squad) const;
    // Whether the action has anything to give the campaign; true unless its kind says otherwise.
    bool IsAvailable(const CampaignState& state) const;
};

// The four actions aimed at a squad: the one given ("single_squad", the default) or every
// squad the campaign may deploy ("all_squads").
class ExpendableActionWithTarget : public ExpendableAction
{
public:
    void Load(AttributesInterface& attributes) final;
    bool IsForAllSquads() const { return m_allSquads; }

protected:
    virtual void LoadOwn(AttributesInterface& attributes) = 0;

private:
    bool m_allSquads = false;
};

// "squads": per squad blueprint ("sbp") the wargear it is given ("reward"); a later entry for a
// squad replaces an earlier one.
class AwardWargearExpendableAction final : public ExpendableAction
{
public:
    void Load(AttributesInterface& attributes) override;
    Kind GetKind() const override { return Kind_AwardWargear; }
    LocString GetDescription() const override;
    // The reward for squads of the blueprint; null when none is listed.
    const PropertyBagGroup* GetReward(const PropertyBagGroup* squadBlueprint) const;

private:
    std::map<uint32_t, const PropertyBagGroup*> m_rewards;  // by squad blueprint id
};

// "discretionary_points" (0..10000): further points to spend.
class BonusDiscretionaryPointsExpendableAction final : public ExpendableActionWithTarget
{
public:
    Kind GetKind() const override { return Kind_BonusDiscretionaryPoints; }
    LocString GetDescription() const override;
    int32_t GetPoints() const { return m_points; }

protected:
    void LoadOwn(AttributesInterface& attributes) override;

private:
    int32_t m_points = 0;
};

// "bonus_points" (0..10000) in "attrib_points_category".
class BonusTraitsExpendAction final : public ExpendableActionWithTarget
{
public:
    Kind GetKind() const override { return Kind_BonusTraits; }
    LocString GetDescription() const override;
    int32_t GetPoints() const { return m_points; }
    uint32_t GetCategory() const { return m_category; }  // AttributePoints::kNone when unknown

protected:
    void LoadOwn(AttributesInterface& attributes) override;

private:
    int32_t m_points = 0;
    uint32_t m_category = AttributePoints::kNone;
};

// Gives back the points spent in "attrib_points_category"; "silent" hides its description.
class ResetSpentPointsExpendAction final : public ExpendableActionWithTarget
{
public:
    Kind GetKind() const override { return Kind_ResetSpentPoints; }
    LocString GetDescription() const override;
    uint32_t GetCategory() const { return m_category; }
    bool IsSilent() const { return m_silent; }

protected:
    void LoadOwn(AttributesInterface& attributes) override;

private:
    uint32_t m_category = AttributePoints::kNone;
    bool m_silent = false;
};

// "xp_reward" (0..10000) for every available squad of the target's blueprint.
class RewardXPExpendAction final : public ExpendableActionWithTarget
{
public:
    Kind GetKind() const override { return Kind_RewardXP; }
    LocString GetDescription() const override;
    float GetExperience() const { return m_experience; }

protected:
    void LoadOwn(AttributesInterface& attributes) override;

private:
    float m_experience = 0.0f;
};

// "upgrade": a player upgrade the campaign gains.
class AwardPlayerUpgradeExpendAction final : public ExpendableAction
{
public:
    void Load(AttributesInterface& attributes) override;
    Kind GetKind() const override { return Kind_AwardPlayerUpgrade; }
    LocString GetDescription() const override;
    const PropertyBagGroup* GetUpgrade() const { return m_upgrade; }

private:
    const PropertyBagGroup* m_upgrade = nullptr;
};

// "armybuilder_category": the next army-builder reward of the category the campaign lacks.
class AwardArmyBuilderUnlockExpendAction final : public ExpendableAction
{
public:
    void Load(AttributesInterface& attributes) override;
    Kind GetKind() const override { return Kind_AwardArmyBuilderUnlock; }
    LocString GetDescription() const override;
    int32_t GetCategory() const { return m_category; }  // 0..7, -1 unknown

private:
    int32_t m_category = -1;
};

// The action of a template path (compared ignoring case); null for an unknown path.
std::unique_ptr<ExpendableAction> CreateExpendableAction(std::string_view templatePath);
