/*
 * Tests whether an owner or a record has an upgrade, and whether that upgrade's own requirements
 * hold as well. Load derives the scope from the template name and reads the limits and flags; the
 * owner check counts upgrades in that scope, the record check looks in the record's completed
 * list. Since an upgrade's requirements can name further upgrades, evaluation can return to where
 * it began. A per-thread stack stops that at run time, and UpgradeRequirementsComeBackTo finds
 * such loops by walking the requirement lists.
 */
#include "game/gamemod/simulation/prerequisites/upgradeprerequisite.h"

#include <algorithm>
#include <array>
#include <set>
#include <string>

#include "engine/base/stringhelpers.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propgroupreaders.h"
#include "engine/debug/content.h"
#include "engine/localizer/localizer.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/prerequisites/binaryexprprerequisite.h"
#include "game/gamemod/simulation/prerequisites/prerequisitekind.h"
#include "game/gamemod/simulation/prerequisites/prerequisiteownerqueries.h"
#include "game/gamemod/simulation/prerequisites/squadtypeandupgradeprerequisite.h"
#include "game/gamemod/simulation/prerequisites/unaryexprprerequisite.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/requirementchecks.h"

namespace
{
constexpr uint32_t kFailureTextID = 9105441;

// The position in this array becomes the scope value passed to CountUpgradesForOwner: local 0,
// squad 1, player 2, team 3. Reordering the entries would change what loaded requirements count.
constexpr std::array<const char*, 4> kScopeTemplates = {
    "requirements\\required_local_upgrade",
    "requirements\\required_squad_upgrade",
    "requirements\\required_player_upgrade",
    "requirements\\required_team_upgrade",
};

// The requirements being evaluated on this thread, innermost last.
thread_local std::vector<const UpgradePrerequisite*> t_evaluating;

// Keeps t_evaluating in step with the call stack: the destructor removes the entry on every way
// out of the check. Marks must be destroyed in reverse order of creation, as pop_back removes
// whatever is last.
class EvaluationMark
{
public:
    explicit EvaluationMark(const UpgradePrerequisite* requirement)
    {
        t_evaluating.push_back(requirement);
    }
    ~EvaluationMark() { t_evaluating.pop_back(); }
    // A copy would push nothing but still pop, and so remove another requirement's entry.
    EvaluationMark(const EvaluationMark&) = delete;
    EvaluationMark& operator=(const EvaluationMark&) = delete;
};

// The Query form: a group without the bag (which the database refuses for upgrades) has no
// requirements and no name, and stops nothing.
const UpgradeBag* FindUpgradeBag(const PropertyBagGroup* upgrade)
{
    return upgrade != nullptr ? Query<UpgradeBag>(*upgrade) : nullptr;
}

// The result points into the upgrade's bag and is not a copy. Null means the group has no bag,
// which callers treat as having no requirements.
const PrerequisiteList* UpgradeRequirements(const PropertyBagGroup& upgrade)
{
    const UpgradeBag* bag = FindUpgradeBag(&upgrade);
    return bag != nullptr ? &bag->requirements : nullptr;
}

// Depth-first over the upgrades the list requires; `visited` holds group ids (all of type 5).
bool ListReaches(const PrerequisiteList& list, const PropertyBagGroup& target,
                 std::set<uint32_t>& visited)
{
    for (const auto& requirement : list)
    {
        // Null entries are skipped, which also covers a squad-type-and-upgrade requirement whose
        // upgrade part did not load.
        if (requirement == nullptr)
        {
            continue;
        }
        switch (requirement->GetKindBit())
        {
            case PK_BinaryExpr:
            {
                const auto& binary = static_cast<const BinaryExprPrerequisite&>(*requirement);
                if (ListReaches(binary.GetLeft(), target, visited) ||
                    ListReaches(binary.GetRight(), target, visited))
                {
                    return true;
                }
                break;
            }
            case PK_UnaryExpr:
                // A negated requirement still depends on its children, so "not" is followed like
                // any other link.
                if (ListReaches(
                        static_cast<const UnaryExprPrerequisite&>(*requirement).GetChildren(),
                        target, visited))
                {
                    return true;
                }
                break;
            case PK_SquadTypeAndUpgrade:
                // The upgrade part is wrapped in a one-element list so that the same walk handles
                // it. The squad type part names no upgrade and is left out.
                if (const auto* both =
                        dynamic_cast<const SquadTypeAndUpgradePrerequisite*>(requirement.get());
                    both != nullptr && ListReaches({both->squadUpgrade}, target, visited))
                {
                    return true;
                }
                break;
            case PK_Upgrade:
            {
                const PropertyBagGroup* next =
                    static_cast<const UpgradePrerequisite&>(*requirement).upgrade;
                if (next == nullptr)
                {
                    break;
                }
                // Must come before the visited test. The target's id is in visited from the start,
                // so the other order would take a return to the target for an upgrade already
                // handled and miss the loop.
                if (next == &target)
                {
                    return true;
                }
                const PrerequisiteList* nested = UpgradeRequirements(*next);
                // Each upgrade's list is entered at most once, which ends the walk on loops that
                // bypass the target. If A needs B, B needs C and C needs B, a search for A stops
                // at the second B and gives false; if C needed A, it would give true.
                if (visited.insert(next->GetID()).second && nested != nullptr &&
                    ListReaches(*nested, target, visited))
                {
                    return true;
                }
                break;
            }
            default:
                break;
        }
    }
    return false;
}
}  // namespace

// Walks the requirement lists without an owner, so it finds a loop whether or not the upgrades are
// held. An upgrade that requires itself directly counts as a loop.
bool UpgradeRequirementsComeBackTo(const PropertyBagGroup& upgrade)
{
    const PrerequisiteList* list = UpgradeRequirements(upgrade);
    std::set<uint32_t> visited{upgrade.GetID()};
    return list != nullptr && ListReaches(*list, upgrade, visited);
}

std::shared_ptr<UpgradePrerequisite> UpgradePrerequisite::Load(std::string_view templateName,
                                                               AttributesInterface& attributes)
{
    // A string_view need not end in a null character, and StringEqualNoCase is given C strings,
    // hence the copy.
    const std::string name(templateName);
    const auto found = std::find_if(kScopeTemplates.begin(), kScopeTemplates.end(),
                                    [&name](const char* scopeTemplate) {
                                        return ast::StringEqualNoCase(name.c_str(), scopeTemplate);
                                    });
    // Null tells the caller that the template is not one of the upgrade requirements; no error is
    // logged for it.
    if (found == kScopeTemplates.end())
    {
        return nullptr;
    }
    auto requirement = std::make_shared<UpgradePrerequisite>();
    // The distance from the start of the array is the scope:
    // "requirements\required_player_upgrade" is the third entry and gives 2.
    requirement->scope = static_cast<int32_t>(found - kScopeTemplates.begin());
    requirement->upgrade = prop::GetPropertyBagGroup(attributes, "upgrade_name", BGT_Upgrade);
    // Both limits are read with the bounds 0 and INT32_MAX. Left out, they become 1 and INT32_MAX,
    // so one upgrade is the default minimum and there is no practical maximum.
    prop::GetIntWithDefault(attributes, "min_completed", 0, INT32_MAX, 1,
                            requirement->minCompleted);
    prop::GetIntWithDefault(attributes, "max_completed", 0, INT32_MAX, INT32_MAX,
                            requirement->maxCompleted);
    prop::GetBoolWithDefault(attributes, "is_present", true, requirement->isPresent);
    prop::GetBoolWithDefault(attributes, "only_check_in_progress", false,
                             requirement->onlyCheckInProgress);
    prop::GetBoolWithDefault(attributes, "skip_upgrade_requirement_check", false,
                             requirement->skipUpgradeRequirementCheck);
    return requirement;
}

bool UpgradePrerequisite::IsSatisfiedByOwner(const ConstOwnerPointer& owner,
                                             const PropertyBagGroup*, int32_t reasonFilter,
                                             PrerequisiteCaller) const
{
    // Without an upgrade there is nothing to test, and the requirement counts as met whatever
    // isPresent says.
    if (upgrade == nullptr)
    {
        return true;
    }
    // Finding this object on the stack means that checking the upgrade's requirements has led back
    // here. Returning true ends the recursion and leaves the answer to the outer evaluation, whose
    // own count still applies.
    if (std::find(t_evaluating.begin(), t_evaluating.end(), this) != t_evaluating.end())
    {
        dbContent::LogMessage(dbContent::MT_Note, dbContent::CT_Blueprint,
                              upgrade->GetFilename().c_str(),
                              "UpgradePrerequisites (%s) has circular dependency (requirement "
                              "reason may need: display_and_usage_and_produce.",
                              upgrade->GetFilename().c_str());
        return true;
    }
    // Set after the search above, which would otherwise find this very call. It has to live until
    // the nested requirement checks are done.
    const EvaluationMark mark(this);
    bool condition = false;
    if (onlyCheckInProgress)
    {
        // The count with upgrades in progress minus the count without them leaves those in
        // progress: 3 - 2 = 1.
        const int32_t inProgress = CountUpgradesForOwner(scope, upgrade, owner, true) -
                                   CountUpgradesForOwner(scope, upgrade, owner, false);
        condition = InRange(inProgress) && CheckUpgradeRequirements(*upgrade, owner, reasonFilter);
    }
    else
    {
        // Upgrades in progress count when the requirement carries the produce reason but is being
        // checked for another one. With none completed and one in progress, the count is 1 under
        // such a filter and 0 under kReasonProduce.
        const bool withInProgress =
            (GetReasonMask() & kReasonProduce) != 0 && reasonFilter != kReasonProduce;
        const int32_t count = CountUpgradesForOwner(scope, upgrade, owner, withInProgress);
        // The upgrade's own requirements are looked at just when the count is in range, which
        // spares the recursion for an upgrade the owner lacks.
        condition = InRange(count) && (skipUpgradeRequirementCheck ||
                                       CheckUpgradeRequirements(*upgrade, owner, reasonFilter));
    }
    // isPresent false inverts the result: a count out of range makes condition false, and the
    // requirement is then met.
    return condition == isPresent;
}

bool UpgradePrerequisite::IsSatisfiedByRecord(const PrerequisiteRecord& record,
                                              int32_t reasonFilter,
                                              std::vector<LocString>* texts) const
{
    if (upgrade == nullptr)
    {
        return true;
    }
    // Upgrades are matched by blueprint pointer. The record is asked whether it holds the upgrade,
    // not how many times, so the limits and the scope play no part here.
    const bool holds = std::find(record.completedUpgrades.begin(), record.completedUpgrades.end(),
                                 upgrade) != record.completedUpgrades.end();
    // The answer for an upgrade the record lacks: met when it should be absent, failed when it
    // should be present.
    bool answer = !isPresent;
    if (holds)
    {
        const PrerequisiteList* list = UpgradeRequirements(*upgrade);
        // The nested check is not given texts, so a failure deeper down is reported under this
        // upgrade's name alone.
        const bool condition = skipUpgradeRequirementCheck || list == nullptr ||
                               CheckPrerequisiteListForRecord(*list, record, 0, reasonFilter);
        answer = condition == isPresent;
    }
    if (!answer)
    {
        AppendFailureText(texts);
    }
    return answer;
}

void UpgradePrerequisite::GetFailureText(LocString& out, const ConstOwnerPointer&) const
{
    const UpgradeBag* bag = FindUpgradeBag(upgrade);
    // An upgrade that is null or has no bag gives an empty text.
    out = bag != nullptr ? bag->ui.screenName : LocString();
}

void UpgradePrerequisite::AppendFailureText(std::vector<LocString>* texts) const
{
    if (texts == nullptr)
    {
        return;
    }
    LocString name;
    // An empty owner is enough because GetFailureText ignores that argument. Without a screen name
    // the formatted text is still appended, with an empty name in it.
    GetFailureText(name, ConstOwnerPointer());
    LocString text;
    Localizer::FormatText(text, kFailureTextID, name);
    texts->push_back(std::move(text));
}
