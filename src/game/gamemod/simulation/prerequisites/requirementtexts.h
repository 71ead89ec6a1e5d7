#pragma once

// The texts that tell a player which requirements are unmet: one requirement's text, a joined
// text of several, the failure texts of a list against a stored record, and the collection of
// the unmet requirements of a blueprint.

#include <cstdint>
#include <vector>

#include "game/gamemod/simulation/prerequisites/prerequisite.h"

class PropertyBagGroup;
class RequirementsTextPredicate;

using RequirementVector = std::vector<const Prerequisite*>;

// Orders two texts by their UTF-16 code units, the first difference deciding.
bool LocStringLess(const LocString& a, const LocString& b);

// The requirement's UI name, or, when that is empty, its kind's own description.
void GetRequirementText(LocString& out, const Prerequisite& requirement,
                        const ConstOwnerPointer& owner);

// The texts of every requirement of the list that has one, joined by the separator (string
// 38071) and a space.
void BuildPrerequisiteListText(const PrerequisiteList& list, const ConstOwnerPointer& owner,
                               LocString& out);

// The screens' text of a list: the requirements the predicate accepts (all without one), each
// by its display text, the predicate's own text when it has them, or, for a binary expression,
// BuildBinaryRequirementText; empty texts dropped, the rest joined by a space, the joiner
// (string 9108499) and a space. Appended to `out`.
void BuildRequirementListText(const PrerequisiteList& list, LocString& out,
                              const ConstOwnerPointer& owner,
                              const RequirementsTextPredicate* predicate);

// The screens' text of a binary expression: one side alone when the other is empty; "and"
// (operation 0) string 38081 with both sides, "or" (1) the sides around string 38071 and a
// space; any other operation leaves `out` as it was.
void BuildBinaryRequirementText(LocString& out, int32_t operation, const ConstOwnerPointer& owner,
                                const PrerequisiteList& left, const PrerequisiteList& right,
                                const RequirementsTextPredicate* predicate);

// The entries of the list the predicate accepts (the whole list without one).
PrerequisiteList FilterPrerequisiteList(const PrerequisiteList& list,
                                        const RequirementsTextPredicate* predicate);

// One text naming every requirement of the vector (string 38070 around the joined texts). The
// join holds at most 1,023 units; a text that does not fit ends it with the continuation mark.
void BuildRequirementsText(const RequirementVector& requirements, LocString& out,
                           const ConstOwnerPointer& owner);

// Appends the requirements of the list the owner does not meet (reason 1), at most `limit`
// entries in the vector (-1 unlimited); nothing when the owner's player has the blueprint made
// available outright.
void CollectUnmetRequirements(const PrerequisiteList& list, const PropertyBagGroup* blueprint,
                              const ConstOwnerPointer& owner, RequirementVector& out,
                              int32_t limit);

// Appends the texts explaining why the record fails the list; "or" expressions are merged into
// one text. `squadTypeSeen` and `squadTypeMet` tell whether a squad-type requirement was seen
// and met. Answers whether `texts` is empty afterwards (false without a text list).
bool BuildRequirementFailureTexts(const PrerequisiteList& list, const PrerequisiteRecord& record,
                                  uint32_t excludedKinds, int32_t reasonFilter,
                                  std::vector<LocString>* texts, bool& squadTypeSeen,
                                  bool& squadTypeMet);

// Sorts the texts (LocStringLess) and drops repeats.
void SortUniqueTexts(std::vector<LocString>& texts);
