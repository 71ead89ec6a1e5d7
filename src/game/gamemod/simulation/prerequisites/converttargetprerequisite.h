#pragma once

// Checks its list "sub_requirements" for another owner made from the owner: its entity, its
// squad or its player ("target_promotion"; "none", the default, keeps the owner). An owner
// without that part becomes the empty owner, which the list is then checked for.

#include "game/gamemod/simulation/prerequisites/cachedfailuretext.h"
#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/prerequisites/prerequisitekind.h"
#include "game/gamemod/simulation/prerequisites/targetkinds.h"

class ConvertTargetPrerequisite final : public PrerequisiteTempl<PK_ConvertTarget>
{
public:
    // The target kinds (targetkinds.h): the owner's entity, squad or player, or the owner.
    enum Promotion : int32_t
    {
        kEntity = TKD_Entity,
        kSquad = TKD_Squad,
        kPlayer = TKD_Player,
        kNone = TKD_Self,
    };

    // Reads "target_promotion" and the list "sub_requirements".
    explicit ConvertTargetPrerequisite(AttributesInterface& attributes);

    bool IsSatisfiedByRecord(const PrerequisiteRecord& record, int32_t reasonFilter,
                             std::vector<LocString>* texts) const override;
    bool IsSatisfiedByOwner(const ConstOwnerPointer& owner, const PropertyBagGroup* subject,
                            int32_t reasonFilter, PrerequisiteCaller caller) const override;
    // String 38070 with the texts of the list for the converted owner, built on the first
    // request and kept.
    void GetFailureText(LocString& out, const ConstOwnerPointer& owner) const override;

    // The owner the list is checked for (ConvertTarget).
    ConstOwnerPointer Convert(const ConstOwnerPointer& owner) const;

    Promotion GetPromotion() const { return m_promotion; }
    const PrerequisiteList& GetSubRequirements() const { return m_subRequirements; }

private:
    Promotion m_promotion = kNone;
    PrerequisiteList m_subRequirements;
    CachedFailureText m_failureText;
};
