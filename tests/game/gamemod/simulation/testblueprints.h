#pragma once

// Blueprints built in code for the tests: each PropertyBagGroup made here carries the bag keys
// and bag values given to it, answered through BlueprintAccess while the object lives. Lookups
// build no strings and find a blueprint's sheet once, so a benchmark that asks every step
// measures the simulation, not this stand-in.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"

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
        m_sheets[name].bags = std::set<std::string, std::less<>>(bags.begin(), bags.end());
        ForgetAnswers();
        return m_groups.back().get();
    }
    void SetValue(const PropertyBagGroup* blueprint, const std::string& bag,
                  const std::string& field, float value)
    {
        m_sheets[blueprint->GetFilename()].values[bag][field] = value;
        ForgetAnswers();
    }
    void SetTuning(const std::string& bag, const std::string& field, float value)
    {
        m_sheets[""].values[bag][field] = value;
        ForgetAnswers();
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
        return blueprint != nullptr && Ask(*blueprint, key, std::string_view()).hasBag;
    }
    float GetValue(const PropertyBagGroup* blueprint, std::string_view bag, std::string_view field,
                   float fallback) const override
    {
        if (blueprint == nullptr)
        {
            return fallback;
        }
        const Answer& answer = Ask(*blueprint, bag, field);
        return answer.hasBag && answer.value != nullptr ? *answer.value : fallback;
    }
    float GetTuningValue(std::string_view bag, std::string_view field,
                         float fallback) const override
    {
        auto at = m_sheets.find(std::string_view());
        return at != m_sheets.end() ? Find(at->second, bag, field, fallback) : fallback;
    }

    std::vector<int32_t> GetIndexList(const PropertyBagGroup* blueprint, std::string_view bag,
                                      std::string_view field) const override
    {
        if (!HasBag(blueprint, bag))
        {
            return {};
        }
        auto at = m_lists.find(LookupKey{blueprint->GetFilename(), bag, field});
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
        auto at = m_named.find(LookupKey{blueprint->GetFilename(), bag, field});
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
    using LookupKey = std::tuple<std::string_view, std::string_view, std::string_view>;
    // Orders stored keys and looked-up views alike, so a lookup copies no text.
    struct KeyLess
    {
        using is_transparent = void;
        template <typename A, typename B>
        bool operator()(const A& a, const B& b) const
        {
            return LookupKey(std::get<0>(a), std::get<1>(a), std::get<2>(a)) <
                   LookupKey(std::get<0>(b), std::get<1>(b), std::get<2>(b));
        }
    };
    template <typename Value>
    using ValueMap = std::map<ValueKey, Value, KeyLess>;
    // A file name's bags and values, by bag and then by field.
    struct Sheet
    {
        std::set<std::string, std::less<>> bags;
        std::map<std::string, std::map<std::string, float, std::less<>>, std::less<>> values;
    };
    using SheetMap = std::map<std::string, Sheet, std::less<>>;

    // The sheet of the blueprint's file name, found once per blueprint and then kept: sheets
    // are never removed, and a kept one is used only while its name is still the blueprint's.
    const Sheet* SheetOf(const PropertyBagGroup* blueprint) const
    {
        if (blueprint == nullptr)
        {
            return nullptr;
        }
        auto kept = m_sheetOf.find(blueprint);
        if (kept != m_sheetOf.end() && kept->second->first == blueprint->GetFilename())
        {
            return &kept->second->second;
        }
        auto at = m_sheets.find(blueprint->GetFilename());
        if (at == m_sheets.end())
        {
            return nullptr;
        }
        m_sheetOf[blueprint] = &*at;
        return &at->second;
    }
    // A read's answer, kept by where its texts lie (callers pass the same literals every step)
    // and used again only while the blueprint's name and both texts are still those asked;
    // every write forgets them all.
    struct Question
    {
        const PropertyBagGroup* blueprint;
        const char* bag;
        const char* field;
        bool operator==(const Question&) const = default;
    };
    struct QuestionHash
    {
        size_t operator()(const Question& q) const
        {
            const std::hash<const void*> hash;
            size_t value = hash(q.blueprint);
            value = value * 1000003u ^ hash(q.bag);
            return value * 1000003u ^ hash(q.field);
        }
    };
    struct Answer
    {
        std::string filename;
        std::string bag;
        std::string field;
        bool known = false;  // false until a first answer is written
        bool hasBag = false;
        const float* value = nullptr;  // null when the sheet has no such value
    };
    // The answers asked last, by a few bits of the question's hash, in front of m_answers
    // (whose nodes stay where they are), so a question asked every step seldom searches it.
    static constexpr size_t kRecentAnswers = 1024;  // the top 10 bits of a mixed hash
    struct RecentAnswer
    {
        Question question{};
        Answer* answer = nullptr;
    };
    void ForgetAnswers()
    {
        m_answers.clear();
        m_recent.fill(RecentAnswer{});
    }
    Answer& AnswerOf(const Question& question) const
    {
        const uint64_t mixed =
            static_cast<uint64_t>(QuestionHash()(question)) * 0x9E3779B97F4A7C15u;
        RecentAnswer& recent = m_recent[static_cast<size_t>(mixed >> 54)];  // 10 bits: 1024
        if (recent.answer == nullptr || !(recent.question == question))
        {
            recent = RecentAnswer{question, &m_answers[question]};
        }
        return *recent.answer;
    }
    const Answer& Ask(const PropertyBagGroup& blueprint, std::string_view bag,
                      std::string_view field) const
    {
        Answer& answer = AnswerOf(Question{&blueprint, bag.data(), field.data()});
        const auto same = [](const std::string& kept, std::string_view asked)
        {
            return kept.size() == asked.size() &&
                   std::char_traits<char>::compare(kept.data(), asked.data(), kept.size()) == 0;
        };
        if (answer.known && same(answer.bag, bag) && same(answer.field, field) &&
            same(answer.filename, blueprint.GetFilename()))
        {
            return answer;
        }
        answer.known = true;
        answer.filename = blueprint.GetFilename();
        answer.bag = bag;
        answer.field = field;
        const Sheet* sheet = SheetOf(&blueprint);
        answer.hasBag = sheet != nullptr && sheet->bags.find(bag) != sheet->bags.end();
        answer.value = nullptr;
        if (answer.hasBag && !field.empty())
        {
            auto fields = sheet->values.find(bag);
            if (fields != sheet->values.end())
            {
                auto at = fields->second.find(field);
                answer.value = at != fields->second.end() ? &at->second : nullptr;
            }
        }
        return answer;
    }
    static float Find(const Sheet& sheet, std::string_view bag, std::string_view field,
                      float fallback)
    {
        auto fields = sheet.values.find(bag);
        if (fields == sheet.values.end())
        {
            return fallback;
        }
        auto at = fields->second.find(field);
        return at != fields->second.end() ? at->second : fallback;
    }

    std::vector<std::unique_ptr<PropertyBagGroup>> m_groups;
    SheetMap m_sheets;
    // Searched only, never walked.
    mutable std::unordered_map<const PropertyBagGroup*, const SheetMap::value_type*> m_sheetOf;
    mutable std::unordered_map<Question, Answer, QuestionHash> m_answers;
    mutable std::array<RecentAnswer, kRecentAnswers> m_recent{};
    std::map<std::string, TurnPlan> m_turnPlans;
    std::map<std::string, PostureLocomotionTable> m_postureTables;
    ValueMap<std::vector<int32_t>> m_lists;
    std::map<std::string, SquadLoadout> m_loadouts;
    ValueMap<const PropertyBagGroup*> m_named;
};
}  // namespace simtest
