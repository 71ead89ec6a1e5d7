/*
 * Compares one configured formation element with the element of an owner entity. The constructor
 * turns the configured name into an id once, so an owner check is a lookup through the shared
 * owner queries and an integer comparison.
 */
#include "game/gamemod/simulation/prerequisites/elementprerequisite.h"

#include <string>

#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/prerequisites/prerequisiteownerqueries.h"
#include "game/gamemod/simulation/propertybags/formationbag.h"

namespace
{
constexpr size_t kMaxNameLength = 63;
}  // namespace

ElementPrerequisite::ElementPrerequisite(const AttributesInterface& attributes)
{
    std::string name;
    prop::GetStringWithDefault(attributes, "element", GetElementName(0), kMaxNameLength, name);
    // A negative id from the name lookup is raised to 0, so m_element is never negative.
    m_element = std::max<ElementID>(GetElementFromName(name), 0);
}

bool ElementPrerequisite::IsSatisfiedByRecord(const PrerequisiteRecord&, int32_t,
                                              std::vector<LocString>*) const
{
    return false;
}

bool ElementPrerequisite::IsSatisfiedByOwner(const ConstOwnerPointer& owner,
                                             const PropertyBagGroup*, int32_t,
                                             PrerequisiteCaller) const
{
    const Entity* entity = GetPrerequisiteOwnerEntity(owner);
    if (entity == nullptr)
    {
        return false;
    }
    // An absent element fails even when m_element is 0, so "no element" and element 0 stay
    // distinct.
    const auto element = PrerequisiteOwnerQueries::Instance().GetEntityElement(*entity);
    return element.has_value() && *element == m_element;
}

void ElementPrerequisite::GetFailureText(LocString& out, const ConstOwnerPointer&) const
{
    out.Clear();
}
