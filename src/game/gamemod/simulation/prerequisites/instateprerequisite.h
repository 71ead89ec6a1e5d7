#pragma once

// Whether the owner is healed (health at its maximum) or injured. An entity owner without
// health fails both; a squad is healed when every member is (an empty squad is) and injured
// when any member is not healed or has no health; a player fails; other owners hold. With no
// state named the requirement always holds.

#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/prerequisites/prerequisitekind.h"

class InStatePrerequisite final : public PrerequisiteTempl<PK_InState>
{
public:
    enum Mode : int32_t
    {
        kHealed = 0,
        kInjured = 1,
        kAny = 2,
    };

    // Reads "healed" and "injured" (false); both give injured, neither any (each with a warning).
    explicit InStatePrerequisite(const AttributesInterface& attributes);

    bool IsSatisfiedByRecord(const PrerequisiteRecord& record, int32_t reasonFilter,
                             std::vector<LocString>* texts) const override;
    bool IsSatisfiedByOwner(const ConstOwnerPointer& owner, const PropertyBagGroup* subject,
                            int32_t reasonFilter, PrerequisiteCaller caller) const override;
    void GetFailureText(LocString& out, const ConstOwnerPointer& owner) const override;

    Mode GetMode() const { return m_mode; }

private:
    Mode m_mode = kAny;
};
