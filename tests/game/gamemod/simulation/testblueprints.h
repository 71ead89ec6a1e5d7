#pragma once

// Blueprints built in code for the tests: each PropertyBagGroup made here carries the bag keys
// and bag values given to it, answered through BlueprintAccess while the object lives.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "game/gamemod/simulation/blueprintaccess.h"

namespace simtest
{
class TestBlueprints : public BlueprintAccess
{
public:
    TestBlueprints() { BlueprintAccess::SetInstance(this); }
    ~TestBlueprints() override { BlueprintAccess::SetInstance(nullptr); }
    TestBlueprints(const TestBlueprints&) = delete;
    TestBlueprints& operator=(const TestBlueprints&) = delete;

    // A blueprint of the group type (0: entities) carrying the bags.
    const PropertyBagGroup* Make(const std::string& name, const std::vector<std::string>& bags,
                                 int32_t groupType = 0)
    {
        m_groups.push_back(std::make_unique<PropertyBagGroup>(
            name, name, groupType, static_cast<uint32_t>(m_groups.size() + 1)));
        m_groups.back()->SetLoadComplete();
        m_bags[name] = std::set<std::string>(bags.begin(), bags.end());
        return m_groups.back().get();
    }
    void SetValue(const PropertyBagGroup* blueprint, const std::string& bag,
                  const std::string& field, float value)
    {
        m_values[{blueprint->GetFilename(), bag, field}] = value;
    }
    void SetTuning(const std::string& bag, const std::string& field, float value)
    {
        m_values[{"", bag, field}] = value;
    }

    void SetIndexList(const PropertyBagGroup* blueprint, const std::string& bag,
                      const std::string& field, std::vector<int32_t> list)
    {
        m_lists[{blueprint->GetFilename(), bag, field}] = std::move(list);
    }
    void SetNamedBlueprint(const PropertyBagGroup* blueprint, const std::string& bag,
                           const std::string& field, const PropertyBagGroup* named)
    {
        m_named[{blueprint->GetFilename(), bag, field}] = named;
    }
    void SetSquadLoadout(const PropertyBagGroup* blueprint, SquadLoadout loadout)
    {
        m_loadouts[blueprint->GetFilename()] = std::move(loadout);
    }
    void SetTurnPlan(const PropertyBagGroup* blueprint, const TurnPlan& plan)
    {
        m_turnPlans[blueprint->GetFilename()] = plan;
    }
    void SetPostureLocomotion(const PropertyBagGroup* blueprint, const PostureLocomotionTable& bag)
    {
        m_postureTables[blueprint->GetFilename()] = bag;
    }

    bool HasBag(const PropertyBagGroup* blueprint, std::string_view key) const override
    {
        if (blueprint == nullptr)
        {
            return false;
        }
        auto at = m_bags.find(blueprint->GetFilename());
        return at != m_bags.end() && at->second.count(std::string(key)) > 0;
    }
    float GetValue(const PropertyBagGroup* blueprint, std::string_view bag, std::string_view field,
                   float fallback) const override
    {
        if (!HasBag(blueprint, bag))
        {
            return fallback;
        }
        return Find(blueprint->GetFilename(), bag, field, fallback);
    }
    float GetTuningValue(std::string_view bag, std::string_view field,
                         float fallback) const override
    {
        return Find("", bag, field, fallback);
    }

    std::vector<int32_t> GetIndexList(const PropertyBagGroup* blueprint, std::string_view bag,
                                      std::string_view field) const override
    {
        if (!HasBag(blueprint, bag))
        {
            return {};
        }
        auto at = m_lists.find({blueprint->GetFilename(), std::string(bag), std::string(field)});
        return at != m_lists.end() ? at->second : std::vector<int32_t>{};
    }
    const PropertyBagGroup* GetNamedBlueprint(const PropertyBagGroup* blueprint,
                                              std::string_view bag,
                                              std::string_view field) const override
    {
        if (!HasBag(blueprint, bag))
        {
            return nullptr;
        }
        auto at = m_named.find({blueprint->GetFilename(), std::string(bag), std::string(field)});
        return at != m_named.end() ? at->second : nullptr;
    }
    SquadLoadout GetSquadLoadout(const PropertyBagGroup* blueprint) const override
    {
        auto at =
            blueprint != nullptr ? m_loadouts.find(blueprint->GetFilename()) : m_loadouts.end();
        return at != m_loadouts.end() ? at->second : SquadLoadout{};
    }
    TurnPlan GetTurnPlan(const PropertyBagGroup* blueprint) const override
    {
        auto at =
            blueprint != nullptr ? m_turnPlans.find(blueprint->GetFilename()) : m_turnPlans.end();
        return at != m_turnPlans.end() ? at->second : TurnPlan{};
    }

    const PostureLocomotionTable* GetPostureLocomotion(
        const PropertyBagGroup* blueprint) const override
    {
        auto at = blueprint != nullptr ? m_postureTables.find(blueprint->GetFilename())
                                       : m_postureTables.end();
        return at != m_postureTables.end() ? &at->second : nullptr;
    }

private:
    using ValueKey = std::tuple<std::string, std::string, std::string>;
    float Find(const std::string& name, std::string_view bag, std::string_view field,
               float fallback) const
    {
        auto at = m_values.find({name, std::string(bag), std::string(field)});
        return at != m_values.end() ? at->second : fallback;
    }

    std::vector<std::unique_ptr<PropertyBagGroup>> m_groups;
    std::map<std::string, std::set<std::string>> m_bags;
    std::map<ValueKey, float> m_values;
    std::map<std::string, TurnPlan> m_turnPlans;
    std::map<std::string, PostureLocomotionTable> m_postureTables;
    std::map<ValueKey, std::vector<int32_t>> m_lists;
    std::map<std::string, SquadLoadout> m_loadouts;
    std::map<ValueKey, const PropertyBagGroup*> m_named;
};
}  // namespace simtest
