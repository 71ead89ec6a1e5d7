/*
 * Answers a requirement by comparing a random draw with a chance fixed at construction; the kind
 * of caller decides first whether a draw happens at all, and the failure text is empty.
 */
#include "game/gamemod/simulation/prerequisites/randomprerequisite.h"

#include "engine/corvane/world.h"
#include "engine/util/attrib/propreaders.h"
#include "engine/util/fourletterid.h"

RandomPrerequisite::RandomPrerequisite(const AttributesInterface& attributes)
{
    prop::GetFloatWithDefault(attributes, "chance", 0.0f, 1.0f, 0.0f, m_chance);
}

bool RandomPrerequisite::IsSatisfiedByRecord(const PrerequisiteRecord&, int32_t,
                                             std::vector<LocString>*) const
{
    return true;
}

bool RandomPrerequisite::IsSatisfiedByOwner(const ConstOwnerPointer&, const PropertyBagGroup*,
                                            int32_t, PrerequisiteCaller caller) const
{
    if (caller == PrerequisiteCaller::kPresentation)
    {
        return true;
    }
    // A chance of 0 fails before the draw, so it leaves the stream where it was and a draw of
    // exactly 0 cannot pass the <= below.
    if (!(m_chance > 0.0f) || g_World == nullptr)
    {
        return false;
    }
    return g_World->GetRand(FourLetterID("RPRQ")) <= m_chance;
}

void RandomPrerequisite::GetFailureText(LocString& out, const ConstOwnerPointer&) const
{
    out.Clear();
}
