/*
 * Searches a sphere around the owner for an entity that belongs to a wanted side. The owner check
 * finds a centre and an owning player, collects hits from the collision system, drops the owner
 * and its squad, and stops at the first hit that the owner queries accept. Records are not tested
 * against the world and simply pass. An owner of the wrong type fails and is reported through a
 * process-wide set of blueprint names.
 */
#include "game/gamemod/simulation/prerequisites/unitnearbyprerequisite.h"

#include <mutex>
#include <optional>
#include <set>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/prerequisites/prerequisiteownerqueries.h"

namespace
{
// A starting capacity for the hit list, not a limit on the number of hits.
constexpr size_t kExpectedResults = 256;

// The error for an owner of the wrong type, once per blueprint and process.
void ReportBadOwner(const std::string& source)
{
    static std::mutex mutex;
    static std::set<std::string> reported;
    {
        // The lock covers just the shared set; its block ends before the log call, so other
        // threads do not wait on logging.
        std::lock_guard<std::mutex> lock(mutex);
        if (!reported.insert(source).second)
        {
            return;
        }
    }
    dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, source.c_str(),
                          "Invalid owner pointer type! A unit-nearby requirement is checked for "
                          "an owner that is neither entity nor squad; it fails.");
}

// The centre of the squad's members; none without a member in the world.
std::optional<Math::Vector3f> SquadCentre(const Squad& squad)
{
    Math::Vector3f sum{0.0f, 0.0f, 0.0f};
    size_t count = 0;
    // Uses g_World without a test, so the caller must have made sure that a world exists. Ids
    // without an entity are left out of both sum and count: members at x 0 and 10 plus one missing
    // id give 10 / 2 = 5.
    for (uint32_t id : squad.GetMemberIDs())
    {
        if (const Entity* member = g_World->GetEntityFromID(id))
        {
            sum = sum + member->GetPosition();
            ++count;
        }
    }
    // Guards the division below against a count of 0.
    if (count == 0)
    {
        return std::nullopt;
    }
    return sum * (1.0f / static_cast<float>(count));
}
}  // namespace

UnitNearbyPrerequisite::UnitNearbyPrerequisite(const AttributesInterface& attributes)
    : m_source(attributes.GetRelativeName())
{
    prop::GetBoolWithDefault(attributes, "allied", false, m_allied);
    prop::GetBoolWithDefault(attributes, "enemy", false, m_enemy);
    prop::GetFloatWithDefault(attributes, "distance", 50.0f, m_distance);
    prop::GetBoolWithDefault(attributes, "ignore_entities_without_squads", false,
                             m_ignoreEntitiesWithoutSquads);
}

bool UnitNearbyPrerequisite::IsSatisfiedByRecord(const PrerequisiteRecord&, int32_t,
                                                 std::vector<LocString>*) const
{
    return true;
}

bool UnitNearbyPrerequisite::IsSatisfiedByOwner(const ConstOwnerPointer& owner,
                                                const PropertyBagGroup*, int32_t,
                                                PrerequisiteCaller) const
{
    // Comes before the flag test, so an owner of the wrong type is reported even when neither flag
    // is set.
    if (owner.GetKind() != OwnerPointer::OP_Entity && owner.GetKind() != OwnerPointer::OP_Squad)
    {
        ReportBadOwner(m_source);
        return false;
    }
    if ((!m_allied && !m_enemy) || g_World == nullptr)
    {
        return false;
    }
    const Entity* self = owner.GetEntity();
    const Squad* squad = GetPrerequisiteOwnerSquad(owner);
    const Player* player = owner.GetOwningPlayer();
    std::optional<Math::Vector3f> centre;
    // An entity owner is measured from its own position, even when it belongs to a squad; the
    // average over members is for squad owners.
    if (self != nullptr)
    {
        centre = self->GetPosition();
    }
    else if (squad != nullptr)
    {
        centre = SquadCentre(*squad);
    }
    // No centre means, for example, a squad with no member in the world. The player is needed too,
    // because both side tests compare against it.
    if (!centre.has_value() || player == nullptr)
    {
        return false;
    }
    // hits refers to the vector held by scratchHits, so scratchHits must stay alive until the loop
    // has finished.
    CollisionSystem::ScratchHits scratchHits;
    std::vector<CollisionSystem::Hit>& hits = *scratchHits;
    hits.reserve(kExpectedResults);
    g_World->GetCollisionSystem().QueryEntities(Math::Spheref{*centre, m_distance}, kQueryFlags,
                                                hits, nullptr);
    const PrerequisiteOwnerQueries& queries = PrerequisiteOwnerQueries::Instance();
    for (const CollisionSystem::Hit& hit : hits)
    {
        const Entity* entity = hit.entity;
        // self is null for a squad owner, where the squad id comparison does the excluding
        // instead. That comparison needs the null test, as an entity owner may have no squad.
        if (entity == nullptr || entity == self ||
            (squad != nullptr && entity->GetSquadID() == squad->GetID()) ||
            (m_ignoreEntitiesWithoutSquads && entity->GetSquadID() == Squad::InvalidID))
        {
            continue;
        }
        // With both flags set either side is enough, while an entity that neither query accepts
        // does not count.
        if ((m_allied && queries.IsEntityOwnedOrAllied(*player, *entity)) ||
            (m_enemy && queries.IsEntityHostileToPlayer(*entity, *player)))
        {
            return true;
        }
    }
    return false;
}

void UnitNearbyPrerequisite::GetFailureText(LocString& out, const ConstOwnerPointer&) const
{
    out.Clear();
}
