/*
 * Compares the kind of owner with one configured type. The constructor maps the text to an enum
 * value by its position in a name table, and GetPrerequisiteOwnerType translates the engine's
 * owner kind into the same numbering, so the owner check is a plain comparison.
 */
#include "game/gamemod/simulation/prerequisites/executertypeprerequisite.h"

#include <array>
#include <string>

#include "engine/base/stringhelpers.h"
#include "engine/util/attrib/propreaders.h"

namespace
{
constexpr size_t kMaxTypeLength = 63;
// The order must match OwnerType, because the constructor casts the index of the matching name to
// the enum: "player" at index 2 becomes kPlayer.
constexpr std::array<const char*, 4> kTypeNames{"entity", "squad", "player", "invalid"};
}  // namespace

ExecuterTypePrerequisite::ExecuterTypePrerequisite(const AttributesInterface& attributes)
{
    std::string name;
    prop::GetStringWithDefault(attributes, "type_owner", "", kMaxTypeLength, name);
    for (size_t i = 0; i < kTypeNames.size(); ++i)
    {
        if (ast::StringEqualNoCase(name.c_str(), kTypeNames[i]))
        {
            m_type = static_cast<OwnerType>(i);
            return;
        }
    }
    // Reached only when no name matched. m_type keeps its initial kInvalid, so the requirement
    // then holds for owners that are not an entity, squad or player, rather than for none.
    prop::Warning("ExecuterTypePrerequisite",
                  "WARNING: Unable to find OwnerType in ExecuterTypePrerequisite '%s'",
                  attributes.GetRelativeName().c_str());
}

bool ExecuterTypePrerequisite::IsSatisfiedByRecord(const PrerequisiteRecord&, int32_t,
                                                   std::vector<LocString>*) const
{
    return m_type == kSquad;
}

bool ExecuterTypePrerequisite::IsSatisfiedByOwner(const ConstOwnerPointer& owner,
                                                  const PropertyBagGroup*, int32_t,
                                                  PrerequisiteCaller) const
{
    return GetPrerequisiteOwnerType(owner) == m_type;
}

void ExecuterTypePrerequisite::GetFailureText(LocString& out, const ConstOwnerPointer&) const
{
    out.Clear();
}

ExecuterTypePrerequisite::OwnerType GetPrerequisiteOwnerType(const ConstOwnerPointer& owner)
{
    switch (owner.GetKind())
    {
        case OwnerPointer::OP_Entity:
            return ExecuterTypePrerequisite::kEntity;
        case OwnerPointer::OP_Squad:
            return ExecuterTypePrerequisite::kSquad;
        case OwnerPointer::OP_Player:
            return ExecuterTypePrerequisite::kPlayer;
        // Kinds without a name of their own share kInvalid, which the data can ask for as
        // "invalid".
        default:
            return ExecuterTypePrerequisite::kInvalid;
    }
}
