/*
 * Compares the health of a single entity with one bound. MeasuredEntity first picks that entity;
 * the owner check then reads its health, turns it into a fraction if asked and compares. Finding
 * no entity or no health fails the check under either cap, while records skip all of this and
 * pass.
 */
#include "game/gamemod/simulation/prerequisites/healthprerequisite.h"

#include <string>

#include "engine/base/stringhelpers.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/prerequisites/prerequisiteownerqueries.h"

namespace
{
constexpr size_t kMaxNameLength = 63;

// The entity whose health counts: the owner entity (for a strategic point secured by
// structures, the first of them), or a squad owner's first member.
const Entity* MeasuredEntity(const ConstOwnerPointer& owner)
{
    if (const Entity* entity = owner.GetEntity())
    {
        // A strategic point is measured by the structure the query returns; on null the owner
        // entity itself counts.
        const Entity* structure =
            PrerequisiteOwnerQueries::Instance().GetStrategicPointEntity(*entity);
        return structure != nullptr ? structure : entity;
    }
    const Squad* squad = owner.GetSquad();
    // The empty list has to be caught before front() below, which is undefined on an empty vector.
    if (squad == nullptr || squad->GetMemberIDs().empty() || g_World == nullptr)
    {
        return nullptr;
    }
    // Only the first member is looked up; if that gives null, the caller fails the check without
    // trying the others.
    return g_World->GetEntityFromID(squad->GetMemberIDs().front());
}
}  // namespace

HealthPrerequisite::HealthPrerequisite(const AttributesInterface& attributes)
{
    prop::GetFloatWithDefault(attributes, "level", 0.1f, m_level);
    std::string text;
    prop::GetStringWithDefault(attributes, "cap", "max", kMaxNameLength, text);
    m_minimum = ast::StringEqualNoCase(text.c_str(), "min");
    prop::GetStringWithDefault(attributes, "measure", "percent", kMaxNameLength, text);
    m_percent = ast::StringEqualNoCase(text.c_str(), "percent");
}

bool HealthPrerequisite::IsSatisfiedByRecord(const PrerequisiteRecord&, int32_t,
                                             std::vector<LocString>*) const
{
    return true;
}

bool HealthPrerequisite::IsSatisfiedByOwner(const ConstOwnerPointer& owner, const PropertyBagGroup*,
                                            int32_t, PrerequisiteCaller) const
{
    const Entity* entity = MeasuredEntity(owner);
    if (entity == nullptr)
    {
        return false;
    }
    const auto health = PrerequisiteOwnerQueries::Instance().GetEntityHealth(*entity);
    if (!health.has_value())
    {
        return false;
    }
    float value = health->health;
    if (m_percent)
    {
        // Written as a negation so that a NaN maximum fails too, along with 0 and negative ones.
        if (!(health->maxHealth > 0.0f))
        {
            return false;
        }
        value /= health->maxHealth;
    }
    // With the default level 0.1 and cap "max", 40 of 800 hit points give 0.05 and hold, while 200
    // of 800 give 0.25 and fail; cap "min" reverses both.
    return m_minimum ? value >= m_level : value <= m_level;
}

void HealthPrerequisite::GetFailureText(LocString& out, const ConstOwnerPointer&) const
{
    out.Clear();
}
