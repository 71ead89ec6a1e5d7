/*
 * Turns prerequisite lists into localized text for the player, along two paths. The display path
 * asks each requirement for its text and joins the results; BuildRequirementListText and
 * BuildBinaryRequirementText call each other, so nested expressions are built from the inside out.
 * The failure path checks a stored record, and BuildRequirementFailureTexts and
 * BuildBinaryFailureTexts recurse in the same way, passing along a text list and two squad-type
 * flags by reference. Those flags make list order matter: an unmet squad type silences only
 * wargear tags that come after it.
 */
#include "game/gamemod/simulation/prerequisites/requirementtexts.h"

#include <algorithm>
#include <string>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/debug/content.h"
#include "engine/localizer/localizer.h"
#include "game/gamemod/simulation/prerequisites/binaryexprprerequisite.h"
#include "game/gamemod/simulation/prerequisites/prerequisitekind.h"
#include "game/gamemod/simulation/prerequisites/prerequisiteownerqueries.h"
#include "game/gamemod/simulation/prerequisites/requirementstextpredicate.h"
#include "game/gamemod/simulation/prerequisites/squadtypeandupgradeprerequisite.h"
#include "game/gamemod/simulation/prerequisites/unaryexprprerequisite.h"

namespace
{
constexpr uint32_t kRequirementsTextID = 38070;
constexpr uint32_t kSeparatorID = 38071;
constexpr uint32_t kContinuationID = 38072;
constexpr uint32_t kOrWordID = 9108513;
constexpr uint32_t kListJoinerID = 9108499;
constexpr uint32_t kAndFormatID = 38081;
constexpr uint32_t kNeitherSquadTypeID = 9105436;
constexpr uint32_t kWargearTagMetID = 9108624;
constexpr uint32_t kWargearTagUnmetID = 9108625;
constexpr size_t kJoinCapacity = 1024;

void AppendAll(std::vector<LocString>& out, const std::vector<LocString>& texts)
{
    out.insert(out.end(), texts.begin(), texts.end());
}

// The texts of `set` joined by the separator and one space.
std::u16string JoinTexts(const std::vector<LocString>& set, const std::u16string& separator)
{
    std::u16string joined;
    for (size_t i = 0; i < set.size(); ++i)
    {
        if (i > 0)
        {
            joined += separator;
            joined += u' ';
        }
        joined += set[i].GetText();
    }
    return joined;
}

// The "or" case without squad types: one combined text from the two sides' failure texts.
void AppendEitherSide(std::vector<LocString>& out, std::vector<LocString> left,
                      std::vector<LocString> right)
{
    if (right.empty())
    {
        AppendAll(out, left);
        return;
    }
    if (left.empty())
    {
        AppendAll(out, right);
        return;
    }
    // std::set_difference needs both ranges sorted by the comparison it is given. With left {B, A}
    // and right {C, B} this leaves left {A, B} and rightOnly {C}, so B is named once, before the
    // "or" word.
    SortUniqueTexts(left);
    SortUniqueTexts(right);
    std::vector<LocString> rightOnly;
    std::set_difference(right.begin(), right.end(), left.begin(), left.end(),
                        std::back_inserter(rightOnly), LocStringLess);
    // The right side says nothing the left does not, so there is no alternative to word; the left
    // texts go out as separate entries, sorted and without repeats.
    if (rightOnly.empty())
    {
        AppendAll(out, left);
        return;
    }
    const std::u16string separator = Localizer::GetString(kSeparatorID).GetText();
    std::u16string combined = JoinTexts(left, separator);
    combined += u' ';
    combined += Localizer::GetString(kOrWordID).GetText();
    combined += u' ';
    combined += JoinTexts(rightOnly, separator);
    out.emplace_back(combined);
}

// An "and" lets both sides write straight into the caller's list, since every failure counts. An
// "or" collects each side in a list of its own, because it must know whether one side alone came
// out without texts before it reports anything.
void BuildBinaryFailureTexts(const BinaryExprPrerequisite& binary, const PrerequisiteRecord& record,
                             uint32_t excludedKinds, int32_t reasonFilter,
                             std::vector<LocString>& out, bool& seen, bool& met)
{
    // Each side gets fresh flags, so a squad type on the left does not silence wargear tags on the
    // right.
    bool leftSeen = false;
    bool leftMet = false;
    bool rightSeen = false;
    bool rightMet = false;
    if (binary.GetOperation() == BinaryExprPrerequisite::kAnd)
    {
        BuildRequirementFailureTexts(binary.GetLeft(), record, excludedKinds, reasonFilter, &out,
                                     leftSeen, leftMet);
        BuildRequirementFailureTexts(binary.GetRight(), record, excludedKinds, reasonFilter, &out,
                                     rightSeen, rightMet);
        // The caller's flags are overwritten, not merged: an expression without squad types sets
        // `seen` back to false for the entries that follow it in the caller's list.
        seen = leftSeen || rightSeen;
        met = leftMet || rightMet;
        return;
    }
    // An unknown operation adds no text and leaves the caller's flags as they were.
    if (binary.GetOperation() != BinaryExprPrerequisite::kOr)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, "",
                              "unknown operation");
        return;
    }
    std::vector<LocString> left;
    std::vector<LocString> right;
    const bool leftEmpty = BuildRequirementFailureTexts(binary.GetLeft(), record, excludedKinds,
                                                        reasonFilter, &left, leftSeen, leftMet);
    const bool rightEmpty = BuildRequirementFailureTexts(binary.GetRight(), record, excludedKinds,
                                                         reasonFilter, &right, rightSeen, rightMet);
    seen = leftSeen || rightSeen;
    met = leftMet || rightMet;
    // With a squad type on both sides, only the side whose type is met is worth explaining, as the
    // other is about a different squad. If neither is met, one general text replaces both sides'
    // texts. If both are met, or the met side wrote no text, the code below decides.
    if (leftSeen && rightSeen)
    {
        if (!rightMet && leftMet && !left.empty())
        {
            AppendAll(out, left);
            return;
        }
        if (!leftMet && !rightMet)
        {
            out.push_back(Localizer::GetString(kNeitherSquadTypeID));
            return;
        }
        if (!leftMet && rightMet && !right.empty())
        {
            AppendAll(out, right);
            return;
        }
    }
    // A side without texts has nothing unmet to report, so the "or" as a whole reports nothing.
    // This also covers a side whose entries were all skipped by the kind or reason filter.
    if (leftEmpty || rightEmpty)
    {
        return;
    }
    AppendEitherSide(out, std::move(left), std::move(right));
}

void AppendFormatted(std::vector<LocString>& out, uint32_t formatID, const LocString& text)
{
    LocString formatted;
    Localizer::FormatText(formatted, formatID, text);
    out.push_back(std::move(formatted));
}
}  // namespace

bool LocStringLess(const LocString& a, const LocString& b)
{
    // char16_t compares as an unsigned value.
    return a.GetText() < b.GetText();
}

void SortUniqueTexts(std::vector<LocString>& texts)
{
    // std::unique drops only neighbouring repeats, so the sort has to come first. The original
    // list order is lost.
    std::sort(texts.begin(), texts.end(), LocStringLess);
    texts.erase(std::unique(texts.begin(), texts.end(),
                            [](const LocString& a, const LocString& b)
                            { return a.GetText() == b.GetText(); }),
                texts.end());
}

void GetRequirementText(LocString& out, const Prerequisite& requirement,
                        const ConstOwnerPointer& owner)
{
    // A UI name wins over the kind's own description, so `owner` matters only for the fallback.
    if (!requirement.GetUIName().IsEmpty())
    {
        out = requirement.GetUIName();
        return;
    }
    requirement.GetFailureText(out, owner);
}

void BuildPrerequisiteListText(const PrerequisiteList& list, const ConstOwnerPointer& owner,
                               LocString& out)
{
    const std::u16string separator = Localizer::GetString(kSeparatorID).GetText();
    std::u16string joined;
    for (const auto& requirement : list)
    {
        if (requirement == nullptr)
        {
            continue;
        }
        LocString text;
        GetRequirementText(text, *requirement, owner);
        if (text.IsEmpty())
        {
            continue;
        }
        // The separator is written before a text, and only once something has been joined, so
        // skipped entries leave no stray separators: "A", "" and "B" give A, separator, space, B.
        if (!joined.empty())
        {
            joined += separator;
            joined += u' ';
        }
        joined += text.GetText();
    }
    out = LocString(joined);
}

void BuildRequirementListText(const PrerequisiteList& list, LocString& out,
                              const ConstOwnerPointer& owner,
                              const RequirementsTextPredicate* predicate)
{
    const std::u16string joiner = Localizer::GetString(kListJoinerID).GetText();
    // The text already in `out` is kept as a prefix, but `first` tracks only this call's entries,
    // so no joiner follows the prefix: with "X" in `out`, the entries "A" and "B" give "XA", the
    // joiner, then "B".
    std::u16string joined(out.GetText());
    bool first = true;
    for (const auto& requirement : list)
    {
        if (requirement == nullptr || (predicate != nullptr && !predicate->Accepts(*requirement)))
        {
            continue;
        }
        LocString text;
        // Binary expressions are handled before the predicate is asked for its own text, so the
        // predicate is passed down and applied to the entries on each side instead.
        if (requirement->GetKindBit() == PK_BinaryExpr)
        {
            const auto& binary = static_cast<const BinaryExprPrerequisite&>(*requirement);
            BuildBinaryRequirementText(text, binary.GetOperation(), owner, binary.GetLeft(),
                                       binary.GetRight(), predicate);
        }
        else if (predicate != nullptr && predicate->HasOwnText())
        {
            text = predicate->GetText(*requirement, owner);
        }
        else
        {
            GetRequirementText(text, *requirement, owner);
        }
        // This also drops a binary expression with an unknown operation and text on both sides,
        // for which `text` stays empty.
        if (text.IsEmpty())
        {
            continue;
        }
        if (!first)
        {
            joined += u' ';
            joined += joiner;
            joined += u' ';
        }
        joined += text.GetText();
        first = false;
    }
    out = LocString(joined);
}

void BuildBinaryRequirementText(LocString& out, int32_t operation, const ConstOwnerPointer& owner,
                                const PrerequisiteList& left, const PrerequisiteList& right,
                                const RequirementsTextPredicate* predicate)
{
    LocString leftText;
    LocString rightText;
    BuildRequirementListText(left, leftText, owner, predicate);
    BuildRequirementListText(right, rightText, owner, predicate);
    // One side may be empty because the predicate rejected its entries; returning the other alone
    // avoids a dangling "and" or separator. If both are empty, `out` becomes empty.
    if (leftText.IsEmpty())
    {
        out = rightText;
        return;
    }
    if (rightText.IsEmpty())
    {
        out = leftText;
        return;
    }
    if (operation == BinaryExprPrerequisite::kAnd)
    {
        Localizer::FormatText(out, kAndFormatID, leftText, rightText);
    }
    else if (operation == BinaryExprPrerequisite::kOr)
    {
        std::u16string joined(leftText.GetText());
        joined += Localizer::GetString(kSeparatorID).GetText();
        joined += u' ';
        joined += rightText.GetText();
        out = LocString(joined);
    }
}

PrerequisiteList FilterPrerequisiteList(const PrerequisiteList& list,
                                        const RequirementsTextPredicate* predicate)
{
    // Without a predicate the list is returned as it is, null entries included; with one, null
    // entries are dropped.
    if (predicate == nullptr)
    {
        return list;
    }
    PrerequisiteList kept;
    for (const auto& requirement : list)
    {
        if (requirement != nullptr && predicate->Accepts(*requirement))
        {
            kept.push_back(requirement);
        }
    }
    return kept;
}

void BuildRequirementsText(const RequirementVector& requirements, LocString& out,
                           const ConstOwnerPointer& owner)
{
    // Clearing first means `out` stays empty when no requirement has a text, since the frame
    // string is applied only to a non-empty join.
    out.Clear();
    if (requirements.empty())
    {
        return;
    }
    const std::u16string separator = Localizer::GetString(kSeparatorID).GetText();
    const std::u16string mark = Localizer::GetString(kContinuationID).GetText();
    std::u16string buffer;
    for (const Prerequisite* requirement : requirements)
    {
        if (requirement == nullptr)
        {
            continue;
        }
        LocString text;
        GetRequirementText(text, *requirement, owner);
        if (text.IsEmpty())
        {
            continue;
        }
        // Room for the mark is counted with every text, so the mark still fits after the last
        // accepted one. With 1,000 units in the buffer, a separator of 1 and a mark of 3, a text
        // of 19 gives 1,023 and is taken, while one of 20 gives 1,024 and ends the join. The
        // separator is counted even for the first text.
        if (buffer.size() + separator.size() + text.Length() + mark.size() >= kJoinCapacity)
        {
            // If the very first text is too long, the mark alone becomes the buffer. Later,
            // shorter texts are not tried.
            if (buffer.size() + mark.size() < kJoinCapacity)
            {
                buffer += mark;
            }
            break;
        }
        if (!buffer.empty())
        {
            // Unlike the other joins here, no space is added after the separator.
            buffer += separator;
        }
        buffer += text.GetText();
    }
    if (!buffer.empty())
    {
        Localizer::FormatText(out, kRequirementsTextID, buffer);
    }
}

void CollectUnmetRequirements(const PrerequisiteList& list, const PropertyBagGroup* blueprint,
                              const ConstOwnerPointer& owner, RequirementVector& out, int32_t limit)
{
    // Without a blueprint this shortcut is skipped and the entries are checked one by one.
    if (blueprint != nullptr &&
        PrerequisiteOwnerQueries::Instance().IsMadeAvailable(owner, *blueprint))
    {
        return;
    }
    for (const auto& requirement : list)
    {
        if (requirement == nullptr)
        {
            continue;
        }
        // The limit counts what the vector already held: with 2 entries on entry and a limit of 3,
        // at most one is added. A limit of 0, or a negative one other than -1, adds none.
        if (limit != -1 && out.size() >= static_cast<size_t>(std::max(limit, 0)))
        {
            return;
        }
        if (!requirement->IsSatisfiedByOwner(owner, blueprint, Prerequisite::kReasonUsage,
                                             PrerequisiteCaller::kPresentation))
        {
            // The vector holds plain pointers and owns nothing, so it must not outlive the
            // requirements.
            out.push_back(requirement.get());
        }
    }
}

// The flags are not reset here, so callers must initialize them. The answer looks at the whole
// text list, including entries present before the call, so it speaks for this list of requirements
// only when `texts` starts empty, as it does for the sides of an "or".
bool BuildRequirementFailureTexts(const PrerequisiteList& list, const PrerequisiteRecord& record,
                                  uint32_t excludedKinds, int32_t reasonFilter,
                                  std::vector<LocString>* texts, bool& squadTypeSeen,
                                  bool& squadTypeMet)
{
    if (texts == nullptr)
    {
        return false;
    }
    for (const auto& requirement : list)
    {
        if (requirement == nullptr || (requirement->GetKindBit() & excludedKinds) != 0 ||
            !requirement->AppliesTo(reasonFilter))
        {
            continue;
        }
        switch (requirement->GetKindBit())
        {
            case PK_BinaryExpr:
                BuildBinaryFailureTexts(static_cast<const BinaryExprPrerequisite&>(*requirement),
                                        record, excludedKinds, reasonFilter, *texts, squadTypeSeen,
                                        squadTypeMet);
                break;
            case PK_SquadType:
                squadTypeSeen = true;
                // The latest squad type in the list decides the flag, replacing an earlier result.
                squadTypeMet = requirement->IsSatisfiedByRecord(record, reasonFilter, texts);
                break;
            case PK_SquadTypeAndUpgrade:
            {
                const auto* both =
                    dynamic_cast<const SquadTypeAndUpgradePrerequisite*>(requirement.get());
                // The squad half is checked by itself because the result for the whole requirement
                // would not tell which half failed. A missing squad type counts as seen but not
                // met.
                squadTypeSeen = true;
                squadTypeMet = both != nullptr && both->squadType != nullptr &&
                               both->squadType->IsSatisfiedByRecord(record, reasonFilter, texts);
                requirement->IsSatisfiedByRecord(record, reasonFilter, texts);
                break;
            }
            // Here a wargear tag is reported when the record does meet it, the reverse of the
            // plain tag case below. Children of other kinds add nothing.
            case PK_UnaryExpr:
                for (const auto& child :
                     static_cast<const UnaryExprPrerequisite&>(*requirement).GetChildren())
                {
                    // The check's own texts go to a scratch list that is thrown away, because the
                    // tag is worded by the format string below instead.
                    std::vector<LocString> scratch;
                    if (child == nullptr || child->GetKindBit() != PK_WargearTag ||
                        !child->IsSatisfiedByRecord(record, reasonFilter, &scratch) ||
                        (squadTypeSeen && !squadTypeMet))
                    {
                        continue;
                    }
                    LocString text;
                    GetRequirementText(text, *child, ConstOwnerPointer());
                    if (!text.IsEmpty())
                    {
                        AppendFormatted(*texts, kWargearTagMetID, text);
                    }
                }
                break;
            case PK_WargearTag:
            {
                std::vector<LocString> scratch;
                // A tag is left out once an earlier squad type has failed, since the squad itself
                // is then the obstacle. With no squad type seen so far, the tag is reported.
                if (!requirement->IsSatisfiedByRecord(record, reasonFilter, &scratch) &&
                    (!squadTypeSeen || squadTypeMet))
                {
                    LocString text;
                    // Only a record is at hand in this path, so the text is asked for with an
                    // empty owner.
                    GetRequirementText(text, *requirement, ConstOwnerPointer());
                    if (!text.IsEmpty())
                    {
                        AppendFormatted(*texts, kWargearTagUnmetID, text);
                    }
                }
                break;
            }
            default:
                // The result is ignored; the call is made for the failure texts the requirement
                // may add to the list.
                requirement->IsSatisfiedByRecord(record, reasonFilter, texts);
                break;
        }
    }
    return texts->empty();
}
