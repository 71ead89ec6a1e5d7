/*
 * Tests one simulation variable against a fixed value, a player id or the validity of a stored
 * target. The constructor resolves the variable and comparison names once, so later checks work
 * with indices only. Both checks then just find a table and leave the decision to Compare: the
 * owner check picks the table by scope, while the record check uses the record's table whatever
 * the scope.
 */
#include "game/gamemod/simulation/prerequisites/simvarprerequisite.h"

#include <array>
#include <string>

#include "engine/base/stringhelpers.h"
#include "engine/corvane/player.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/prerequisites/prerequisiteownerqueries.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/simvarcont.h"

namespace
{
constexpr size_t kMaxNameLength = 255;
// The order must match the Comparison enum, because the constructor casts the index found here:
// "greater" is at index 3, which is kGreater.
constexpr std::array<const char*, 8> kComparisonNames{"equal",
                                                      "less",
                                                      "less_or_equal",
                                                      "greater",
                                                      "greater_or_equal",
                                                      "not_equal",
                                                      "target_value_is_valid",
                                                      "target_value_is_invalid"};
}  // namespace

SimVarPrerequisite::SimVarPrerequisite(Scope scope, const AttributesInterface& attributes)
    : m_scope(scope)
{
    prop::GetFloatWithDefault(attributes, "value", 0.0f, m_value);
    std::string text;
    prop::GetStringWithDefault(attributes, "comparison", "equal", kMaxNameLength, text);
    // Set before the search so that a misspelt name never holds. A missing attribute is different:
    // it reads as "equal". Letter case is ignored.
    m_comparison = kUnknown;
    for (size_t i = 0; i < kComparisonNames.size(); ++i)
    {
        if (ast::StringEqualNoCase(text.c_str(), kComparisonNames[i]))
        {
            m_comparison = static_cast<Comparison>(i);
        }
    }
    prop::GetStringWithDefault(attributes, "sim_variable", "", kMaxNameLength, text);
    // The name is looked up only here, so the families must be loaded before the requirement is
    // built. If the manager, the family or the name is missing, the index stays -1 and Compare
    // fails.
    const FamilyManager* families = FamilyManager::Instance();
    if (families != nullptr && !text.empty() &&
        families->GetFamilyCount() > static_cast<size_t>(FamilyManager::kSimVariable))
    {
        m_variable = FindFamilyTypeIndex(families->GetFamily(FamilyManager::kSimVariable), text);
    }
}

bool SimVarPrerequisite::Compare(const SimVarCont& table, float value) const
{
    // This has to precede the cast, which would turn -1 into 4294967295. It also makes the "target
    // is invalid" test fail, not hold, when there is no variable.
    if (m_variable < 0)
    {
        return false;
    }
    const auto key = static_cast<uint32_t>(m_variable);
    if (m_comparison == kTargetValid || m_comparison == kTargetInvalid)
    {
        // A variable without a stored target keeps TK_None and so counts as invalid:
        // kTargetInvalid holds for it and kTargetValid does not.
        Target::Kind kind = Target::TK_None;
        for (const auto& [variable, target] : table.targets)
        {
            if (variable == key)
            {
                kind = target.GetKind();
            }
        }
        const bool valid = kind != Target::TK_None && kind != Target::TK_Invalid;
        return m_comparison == kTargetValid ? valid : !valid;
    }
    // A variable the table does not list is compared as 0, so "less_or_equal" with a value of 5
    // holds for it and "greater" with 5 does not. If a key were listed twice, the last entry would
    // count.
    float current = 0.0f;
    for (const auto& [variable, stored] : table.values)
    {
        if (variable == key)
        {
            current = stored;
        }
    }
    switch (m_comparison)
    {
        case kEqual:
            return current == value;
        case kLess:
            return current < value;
        case kLessOrEqual:
            return current <= value;
        case kGreater:
            return current > value;
        case kGreaterOrEqual:
            return current >= value;
        case kNotEqual:
            return current != value;
        default:
            return false;
    }
}

bool SimVarPrerequisite::IsSatisfiedByRecord(const PrerequisiteRecord& record, int32_t reasonFilter,
                                             std::vector<LocString>*) const
{
    // The mask is compared as a whole, so a requirement that has other reasons besides usage is
    // still checked against the record.
    if (GetReasonMask() == kReasonUsage && reasonFilter == kReasonDisplay)
    {
        return true;
    }
    return record.simVars != nullptr && Compare(*record.simVars, m_value);
}

bool SimVarPrerequisite::IsSatisfiedByOwner(const ConstOwnerPointer& owner, const PropertyBagGroup*,
                                            int32_t, PrerequisiteCaller) const
{
    if (owner.GetKind() == OwnerPointer::OP_None)
    {
        return false;
    }
    const PrerequisiteOwnerQueries& queries = PrerequisiteOwnerQueries::Instance();
    // The table stays null if the scope yields none, and the requirement then fails, whatever the
    // comparison.
    const SimVarCont* table = nullptr;
    float value = m_value;
    switch (m_scope)
    {
        case kOwn:
            table = queries.GetSimVars(owner);
            break;
        case kEntity:
            table = queries.GetSimVars(ConstOwnerPointer(owner.GetEntity()));
            break;
        case kSquad:
            table = queries.GetSimVars(ConstOwnerPointer(GetPrerequisiteOwnerSquad(owner)));
            break;
        case kPlayer:
            table = queries.GetSimVars(ConstOwnerPointer(owner.GetOwningPlayer()));
            break;
        case kEntityIsPlayerID:
        {
            table = queries.GetSimVars(ConstOwnerPointer(owner.GetEntity()));
            const Player* player = owner.GetOwningPlayer();
            // In this scope the blueprint's "value" is not used. An owner without a player is
            // compared with 0.
            value = player != nullptr ? static_cast<float>(player->GetID()) : 0.0f;
            break;
        }
    }
    return table != nullptr && Compare(*table, value);
}

void SimVarPrerequisite::GetFailureText(LocString& out, const ConstOwnerPointer&) const
{
    // With the text empty, the list builders leave this requirement out unless it has a UI name,
    // which GetRequirementText prefers.
    out.Clear();
}
