#pragma once

// The requirement chosen by its attributes rather than its template: a count or ratio of
// structures or squads, or a cap. Its counting comes with the action subsystem; until then it
// is read and stays unmet.

#include "game/gamemod/simulation/prerequisites/placeholderprerequisite.h"

class AttributesInterface;

class RatioPrerequisite final : public PlaceholderPrerequisite
{
public:
    explicit RatioPrerequisite(const char* source);

    // True when the current entry has the values that make it a ratio requirement.
    static bool IsRatioEntry(const AttributesInterface& attributes);
};
