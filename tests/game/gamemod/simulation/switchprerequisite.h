#pragma once

// A requirement a test switches on and off: it holds while its switch is on, for owners and
// records alike.

#include <cstdint>
#include <vector>

#include "engine/localizer/locstring.h"
#include "game/gamemod/simulation/prerequisites/prerequisite.h"

namespace simtest
{
class SwitchPrerequisite final : public Prerequisite
{
public:
    explicit SwitchPrerequisite(bool on = false) : on(on) {}

    bool IsSatisfiedByRecord(const PrerequisiteRecord&, int32_t,
                             std::vector<LocString>*) const override
    {
        return on;
    }
    bool IsSatisfiedByOwner(const ConstOwnerPointer&, const PropertyBagGroup*, int32_t,
                            PrerequisiteCaller) const override
    {
        return on;
    }
    uint32_t GetKindBit() const override { return 0; }
    void GetFailureText(LocString&, const ConstOwnerPointer&) const override {}

    bool on = false;
};
}  // namespace simtest
