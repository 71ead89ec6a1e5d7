#pragma once

// Decides which requirements take part in a composed requirement text and, for screens that
// describe requirements their own way, supplies those texts. The front end's predicate takes
// the kinds a player can act on (expressions, squad types, upgrades, wargear tags) and uses
// each requirement's own display text.

#include <cstdint>
#include <vector>

#include "engine/corvane/target/ownerpointer.h"
#include "engine/localizer/locstring.h"

class Prerequisite;

class RequirementsTextPredicate
{
public:
    virtual ~RequirementsTextPredicate() = default;

    // Whether the requirement takes part in the text.
    virtual bool Accepts(const Prerequisite& requirement) const = 0;
    // Whether GetText supplies the texts (else each requirement's display text is used).
    virtual bool HasOwnText() const = 0;
    virtual LocString GetText(const Prerequisite& requirement,
                              const ConstOwnerPointer& owner) const = 0;
};

// The kinds the front-end screens mention: binary and unary expressions, squad types,
// upgrades, squad type with upgrade and wargear tags. Shared by every screen's predicate.
bool IsFrontendRequirementKind(uint32_t kindBit);

// The front end's predicate: the kinds above, with their display texts.
const RequirementsTextPredicate& GetFrontendRequirementsTextPredicate();

// The campaign screens' predicate: the same kinds; a squad-type requirement (alone or inside a
// squad-type-and-upgrade requirement) names only the listed types that the player's campaign
// squads have (SquadTypePrerequisite::GetRestrictedTypeText); any other its display text.
class CampaignFrontendRequirementsTextPredicate final : public RequirementsTextPredicate
{
public:
    // The squad-type ids of the player's campaign squads.
    explicit CampaignFrontendRequirementsTextPredicate(std::vector<int32_t> squadTypes);

    bool Accepts(const Prerequisite& requirement) const override;
    bool HasOwnText() const override { return true; }
    LocString GetText(const Prerequisite& requirement,
                      const ConstOwnerPointer& owner) const override;

    const std::vector<int32_t>& GetSquadTypes() const { return m_squadTypes; }

private:
    std::vector<int32_t> m_squadTypes;
};
