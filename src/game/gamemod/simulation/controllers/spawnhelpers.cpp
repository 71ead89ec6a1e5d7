/*
 * Turns a squad blueprint's unit list into entities on the map, and answers some blueprint and
 * cost queries beside that. SpawnSquadAt runs the whole path: it looks for room, makes the members
 * and their squad, then places and spawns them. SpawnSquadInFormation joins at the placing step
 * with a squad that already exists. Members stay unspawned until PlaceSquadInFormation, which
 * takes up those without the spawned flag, so creation and placement can happen at different
 * times. The functions keep no state here beyond the set of problems already traced.
 */
#include "game/gamemod/simulation/controllers/spawnhelpers.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/world.h"
#include "engine/debug/fatal.h"
#include "engine/debug/trace.h"
#include "game/gamemod/simulation/dynamics/flightdynamics.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/squadformationext.h"
#include "game/gamemod/simulation/formation/formationplacement.h"
#include "game/gamemod/simulation/player/playerunitarrivals.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/propertybags/costextinfo.h"
#include "game/gamemod/simulation/propertybags/squadloadoutextinfo.h"
#include "game/gamemod/simulation/propertybags/squadreinforceextinfo.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

namespace
{
// A squared length, so a vector shorter than 0.001 counts as having no direction.
constexpr float kMinFacingSquared = 1.0e-6f;
// FindSquadSpawnPoint and FindSpawnablePosition accept the position unsearched for this class.
constexpr int32_t kNoSizeClass = -1;

const char* NameOf(const PropertyBagGroup* blueprint)
{
    return blueprint != nullptr ? blueprint->GetFilename().c_str() : "(none)";
}

// A content problem of a blueprint, traced the first time only.
void TraceOnce(const PropertyBagGroup* blueprint, const char* text)
{
    // Keyed by blueprint and text together, so a second, different problem of the same blueprint
    // is still told. The set lives as long as the program and has no lock, so calls must stay on
    // one thread.
    static std::set<std::pair<const PropertyBagGroup*, std::string>> s_told;
    if (s_told.insert({blueprint, text}).second)
    {
        // The text is passed as an argument because a percent sign in a blueprint's file name
        // would otherwise be read as a format.
        dbTracef("%s", text);
    }
}

void TraceBrokenList(const PropertyBagGroup* squadBlueprint)
{
    const std::string text = std::string("Squad blueprint ") + NameOf(squadBlueprint) +
                             " has an empty or broken unit list";
    TraceOnce(squadBlueprint, text.c_str());
}

// A list is usable when its first entry has a type, no entry has a negative count and the typed
// entries offer at least one slot. A typed entry of 2/4 (num/max) and an untyped one of 0/3 give 4
// slots; the untyped entry adds none, but a negative count in it still breaks the list.
bool IsBroken(const SquadLoadout& loadout)
{
    // The empty test must come first, since front() of an empty list is undefined.
    if (loadout.empty() || loadout.front().entityBlueprint == nullptr)
    {
        return true;
    }
    int32_t slots = 0;
    for (const SquadLoadoutEntry& entry : loadout)
    {
        if (entry.num < 0 || entry.max < 0)
        {
            return true;
        }
        slots += entry.entityBlueprint != nullptr ? entry.max : 0;
    }
    return slots <= 0;
}

// "max" summed over the entries that have a type.
int32_t MaximumSize(const SquadLoadout& loadout)
{
    int32_t size = 0;
    for (const SquadLoadoutEntry& entry : loadout)
    {
        size += entry.entityBlueprint != nullptr ? entry.max : 0;
    }
    return size;
}

// The unit's moving size class: 1 with "moving_ext" (the stand-in movement has the one class).
// The size class of a unit: the pass type it paths with (kNoSizeClass for one that does not move).
int32_t SizeClassOf(const PropertyBagGroup* entityBlueprint)
{
    return GroundDynamicsUtils::GetBlueprintPathingLayer(entityBlueprint);
}

// The unit vector of (x, z), or `fallback` when it is (nearly) zero.
bool Normalise(float x, float z, Math::Vector2f& out)
{
    const float squared = x * x + z * z;
    // Tested before the division. `out` stays untouched here, so each caller picks its own
    // fallback on false. For (3, 4) the square is 25, the length 5 and the result (0.6, 0.8).
    if (squared < kMinFacingSquared)
    {
        return false;
    }
    const float length = std::sqrt(squared);
    out = {x / length, z / length};
    return true;
}
}  // namespace

float GroundHeightAt(float x, float z)
{
    return g_World != nullptr
               ? g_World->GetCollisionSystem().QueryTerrainHeight(x, z, CollisionSystem::QT_All)
               : 0.0f;
}

// ---- members ----

Math::Matrix43f GetEntityPlacement(const Entity& entity)
{
    return entity.GetTransform();
}

Entity* CreateEntityOnGround(const PropertyBagGroup* blueprint, uint32_t player,
                             const Math::Vector3f& position)
{
    if (g_World == nullptr)
    {
        return nullptr;
    }
    return g_World->CreateEntity(blueprint, player,
                                 {position.x, GroundHeightAt(position.x, position.z), position.z});
}

// Goes over the loadout in two passes. With entries A 1/1 and B 3/6 (num/max) and a limit of 6,
// the first pass makes one A and three B, and the fill rounds add two more B. A limit of 2 ends
// after one A and one B, and a limit of 0 runs the first pass alone.
Squad* CreateSquadEntities(const Math::Vector2f* position, uint32_t player,
                           const PropertyBagGroup* squadBlueprint, int32_t countLimit,
                           const SquadLoadout& loadout)
{
    if (g_World == nullptr || loadout.empty() || loadout.front().entityBlueprint == nullptr)
    {
        return nullptr;
    }
    if (countLimit < 0 || IsBroken(loadout))
    {
        TraceBrokenList(squadBlueprint);
        return nullptr;
    }
    const float x = position != nullptr ? position->x : 0.0f;
    const float z = position != nullptr ? position->y : 0.0f;
    const Math::Vector3f ground{x, GroundHeightAt(x, z), z};
    // Without a limit `remaining` counts down below zero, so it means something only together with
    // this flag.
    const bool limited = countLimit > 0;
    int32_t remaining = countLimit;
    std::vector<Entity*> members;
    // Makes one unspawned member and counts it off the limit only when the world returned one. A
    // member without a controller is traced but kept.
    auto make = [&](const PropertyBagGroup* blueprint)
    {
        Entity* entity = g_World->CreateEntity(blueprint, player, ground);
        if (entity == nullptr)
        {
            return false;
        }
        if (entity->GetController() == nullptr)
        {
            dbTracef("MOD -- WARNING:  Adding entity (%s) without controller to a squad!!!",
                     NameOf(blueprint));
        }
        members.push_back(entity);
        --remaining;
        return true;
    };
    for (const SquadLoadoutEntry& entry : loadout)
    {
        for (int32_t i = 0; i < entry.num && entry.entityBlueprint != nullptr; ++i)
        {
            // The break leaves this entry only, so after a failed creation the following entries
            // still get their turn.
            if ((limited && remaining <= 0) || !make(entry.entityBlueprint))
            {
                break;
            }
        }
    }
    if (limited && remaining > 0)
    {
        std::vector<int32_t> spare;
        spare.reserve(loadout.size());
        for (const SquadLoadoutEntry& entry : loadout)
        {
            // An entry whose num exceeds its max has no spare room rather than a negative one.
            // Untyped entries get 0, so the fill rounds never call make without a blueprint.
            spare.push_back(entry.entityBlueprint != nullptr ? std::max(entry.max - entry.num, 0)
                                                             : 0);
        }
        bool added = true;
        // Each round gives an entry at most one member, which spreads the extra places over the
        // list in order. A round that adds nothing ends the loop; without that test it would spin
        // forever once the spare room ran out before the limit.
        while (remaining > 0 && added)
        {
            added = false;
            for (size_t i = 0; i < loadout.size() && remaining > 0; ++i)
            {
                if (spare[i] > 0 && make(loadout[i].entityBlueprint))
                {
                    --spare[i];
                    added = true;
                }
            }
        }
    }
    // Tested before the squad is made, so no squad is created without members.
    if (members.empty())
    {
        return nullptr;
    }
    Squad* squad = g_World->CreateSquad(squadBlueprint, player);
    if (squad == nullptr)
    {
        // No squad will hold these members, so they are deleted again instead of staying behind in
        // the world.
        for (Entity* entity : members)
        {
            g_World->DeleteEntity(entity->GetID());
        }
        return nullptr;
    }
    for (Entity* entity : members)
    {
        squad->AddEntity(*entity);
    }
    // Sent after the last AddEntity, so listeners find the full membership.
    FinishSquadCreation(*squad);
    return squad;
}

void FinishSquadCreation(Squad& squad)
{
    if (SquadController* controller = squad.GetController())
    {
        controller->SendEvent(SimEvent(SimEvent::SE_CreationFinished));
    }
}

Squad* CreateSquadUnplaced(const PropertyBagGroup* squadBlueprint, uint32_t player)
{
    const SquadLoadout loadout = BlueprintAccess::Instance().GetSquadLoadout(squadBlueprint);
    // The 0 means no limit: each typed entry is asked for its num, and the spare room up to max
    // stays unused.
    return loadout.empty() ? nullptr
                           : CreateSquadEntities(nullptr, player, squadBlueprint, 0, loadout);
}

// ---- search ----

bool FindSquadSpawnPoint(int32_t count, int32_t searchSize, const Math::Vector3f& position,
                         const Math::Vector3f& facingPoint, int32_t sizeClass, Math::Vector2f& out)
{
    // Set first because it is both the centre of each search and the answer of the early return.
    // It changes only on success, so after a failure it still holds the position.
    out = {position.x, position.z};
    if (sizeClass == kNoSizeClass || count <= 1)
    {
        return true;
    }
    int32_t size = searchSize;
    if (size == 0)
    {
        // A squad of 4 tries the sizes 5, 3 and 1; one of 8 starts at 7.
        size = count <= 2 ? 3 : (count < 5 ? 5 : 7);
    }
    // The larger sizes come first, so a cramped point is taken only when no roomier one was found.
    for (; size > 0; size -= 2)
    {
        Math::Vector2f found;
        if (GroundDynamicsUtils::FindNearestPassablePoint(out, {facingPoint.x, facingPoint.z},
                                                          sizeClass, size, nullptr, found))
        {
            out = found;
            return true;
        }
    }
    return false;
}

bool FindEntitySpawnPoint(const Math::Vector3f& facingPoint,
                          const PropertyBagGroup* entityBlueprint, const Math::Vector3f& position,
                          int32_t sizeClass, Math::Vector3f& out)
{
    // A separate result keeps `out` unchanged on failure, which FindSpawnablePosition and
    // PlaceSquadInFormation rely on.
    Math::Vector2f found;
    if (!GroundDynamicsUtils::FindNearestPassablePoint(
            {position.x, position.z}, {facingPoint.x, facingPoint.z}, sizeClass,
            GroundDynamicsUtils::GetBlueprintPathSize(entityBlueprint), nullptr, found))
    {
        return false;
    }
    // The height is the one passed in, not the ground's at the found point; PlaceSquadInFormation
    // looks the ground up again afterwards.
    out = {found.x, position.y, found.y};
    return true;
}

bool CheckSquadSpawnSpace(const PropertyBagGroup* squadBlueprint, const Math::Vector3f& position,
                          const Math::Vector3f& facingPoint, bool withDirection,
                          Math::Vector2f& out)
{
    // Room is judged by the blueprint's own loadout at its maximum size, whatever loadout and
    // count limit SpawnSquadAt then creates from.
    const SquadLoadout loadout = BlueprintAccess::Instance().GetSquadLoadout(squadBlueprint);
    if (IsBroken(loadout))
    {
        TraceBrokenList(squadBlueprint);
        return false;
    }
    const PropertyBagGroup* first = loadout.front().entityBlueprint;
    int32_t sizeClass = SizeClassOf(first);
    if (sizeClass == kNoSizeClass)
    {
        const std::string text = std::string("Squad blueprint ") + NameOf(squadBlueprint) +
                                 " contains a unit that doesn't have a moving_ext";
        TraceOnce(squadBlueprint, text.c_str());
        // With kNoSizeClass the position would be accepted unsearched; class 0 makes squads of two
        // or more look for a passable point.
        sizeClass = 0;
    }
    // With a direction the search starts at the first unit's footprint; a 0 lets
    // FindSquadSpawnPoint choose by squad size.
    const int32_t searchSize = withDirection ? GroundDynamicsUtils::GetBlueprintPathSize(first) : 0;
    return FindSquadSpawnPoint(MaximumSize(loadout), searchSize, position, facingPoint, sizeClass,
                               out);
}

// ---- placement ----

std::vector<Math::Vector2f> FormationSlots(int32_t count, const Math::Vector2f& centre,
                                           const Math::Vector2f& facing, float spacing)
{
    std::vector<Math::Vector2f> slots;
    if (count <= 0)
    {
        return slots;
    }
    // Finds the smallest square that holds everyone, in whole numbers, so no rounding of a square
    // root can cost a column. Five members give 3 columns: a front row of 3 and a second row of 2.
    int32_t columns = 1;
    while (columns * columns < count)
    {
        ++columns;
    }
    // The facing turned by a quarter: (0, 1) gives (1, 0).
    const Math::Vector2f right{facing.y, -facing.x};
    slots.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t row = i / columns;
        // Only the last row can be short, and its own length centres it. With 5 members and a
        // spacing of 2, the front row stands at -2, 0 and 2 across and the second at -1 and 1.
        const int32_t inRow = std::min(columns, count - row * columns);
        const float across =
            (static_cast<float>(i % columns) - static_cast<float>(inRow - 1) * 0.5f) * spacing;
        const float back = static_cast<float>(row) * spacing;
        slots.push_back({centre.x + right.x * across - facing.x * back,
                         centre.y + right.y * across - facing.y * back});
    }
    return slots;
}

void LiftFlyerToItsInitialHeight(Entity& entity)
{
    EntityController* controller = entity.GetController();
    EntityDynamics* dynamics = controller != nullptr ? controller->GetDynamics() : nullptr;
    const FlightExtInfo* flight =
        entity.GetBlueprint() != nullptr ? QueryFlightExtInfo(*entity.GetBlueprint()) : nullptr;
    // The type test is what makes the cast below valid. Everything that does not fly returns
    // unchanged, so the placement can call this for each member it spawns.
    if (dynamics == nullptr || dynamics->GetDynamicsType() != EntityDynamics::DT_Flight ||
        flight == nullptr)
    {
        return;
    }
    static_cast<FlightDynamics*>(dynamics)->SetHeightAboveTerrain(flight->initialHeight);
}

namespace
{
// The slots of the members about to spawn around `at` facing `facing`: the squad's formation
// places them by elements, on points they can reach from `at` and off each other's footprints;
// a squad without a formation bag stands in rows.
std::vector<Math::Vector2f> LayOutSpawnSlots(const Squad& squad,
                                             const std::vector<Entity*>& unspawned,
                                             const Math::Vector2f& at, const Math::Vector2f& facing)
{
    const SquadFormationExt* formationExt = SquadFormationExt::OfSquad(&squad);
    const FormationBag* formation =
        formationExt != nullptr ? formationExt->GetFormation() : nullptr;
    if (formation == nullptr)
    {
        // The widest member sets the spacing for all: at least 2, otherwise the largest path size
        // plus one, so a member of size 3 puts everyone 4 apart.
        float spacing = 2.0f;
        for (const Entity* member : unspawned)
        {
            spacing = std::max(
                spacing, static_cast<float>(GroundDynamicsUtils::GetEntityPathSize(member) + 1));
        }
        return FormationSlots(static_cast<int32_t>(unspawned.size()), at, facing, spacing);
    }
    FormationPlacement placement;
    PlaceNewGroupByElements(std::vector<const Entity*>(unspawned.begin(), unspawned.end()),
                            *formation, at, facing, placement);
    std::vector<Math::Vector2f> slots;
    slots.reserve(unspawned.size());
    // Read back in the order of `unspawned`, because the caller pairs slots and members by index.
    for (const Entity* member : unspawned)
    {
        slots.push_back(PlacedPointOf(placement, member->GetID(), at));
    }
    return slots;
}
}  // namespace

// Works in two steps: gather the unspawned members at the spawn point and lay out slots for all of
// them, then move and spawn the ones asked for. Members already spawned are neither moved nor
// given a slot, so a later call takes up just those an earlier subset left out.
void PlaceSquadInFormation(Squad& squad, const Math::Vector2f& at, const Math::Vector3f& position,
                           const Math::Vector3f& facingPoint, const std::vector<Entity*>* subset,
                           bool faceAlongSquad)
{
    const float height = GroundHeightAt(at.x, at.y);
    std::vector<Entity*> unspawned;
    for (Entity* member : GetSquadMembers(&squad, false))
    {
        if (!member->HasEntityFlag(Entity::EF_Spawned))
        {
            // Members outside the subset are moved too, and wait unspawned at this point.
            member->SetPosition({at.x, height, at.y});
            unspawned.push_back(member);
        }
    }
    Math::Vector2f facing{0.0f, 1.0f};
    // The squad faces from the position to the facing point. When the two coincide it faces from
    // the position to the spawn point found, and if those coincide as well, along +Z.
    if (!Normalise(facingPoint.x - position.x, facingPoint.z - position.z, facing))
    {
        if (!Normalise(at.x - position.x, at.y - position.z, facing))
        {
            facing = {0.0f, 1.0f};
        }
    }
    const std::vector<Math::Vector2f> slots = LayOutSpawnSlots(squad, unspawned, at, facing);
    for (size_t i = 0; i < unspawned.size(); ++i)
    {
        Entity& entity = *unspawned[i];
        // The slots were laid out for all unspawned members, so skipping one leaves its slot free
        // and shifts nobody else.
        if (subset != nullptr &&
            std::find(subset->begin(), subset->end(), &entity) == subset->end())
        {
            continue;
        }
        const Math::Vector2f slot = slots[i];
        Math::Vector3f place{slot.x, GroundHeightAt(slot.x, slot.y), slot.y};
        const int32_t sizeClass = SizeClassOf(entity.GetBlueprint());
        // Members without ground dynamics or without a size class take their slot as it is; the
        // others need a passable point near it.
        if (GroundDynamicsUtils::GetEntityGroundDynamics(&entity) != nullptr &&
            sizeClass != kNoSizeClass)
        {
            Math::Vector3f found;
            if (!FindEntitySpawnPoint(facingPoint, entity.GetBlueprint(), place, sizeClass, found))
            {
                dbTracef(
                    "Unable to find a spawn position for %s in its squad formation at <%f, %f>.  "
                    "Attempting to spawn at the center of the world.",
                    NameOf(entity.GetBlueprint()), static_cast<double>(slot.x),
                    static_cast<double>(slot.y));
                // Set before the second search, whose answer is not tested: if that fails too, the
                // member spawns at the origin.
                found = {0.0f, 0.0f, 0.0f};
                FindEntitySpawnPoint(facingPoint, entity.GetBlueprint(), {0.0f, 0.0f, 0.0f},
                                     sizeClass, found);
            }
            // The height is taken anew, since the point found can lie on higher or lower ground
            // than the slot.
            place = {found.x, GroundHeightAt(found.x, found.z), found.z};
        }
        Math::Vector2f heading{0.0f, 1.0f};
        // Measured from the final place, not from the slot. With faceAlongSquad a member looks
        // away from the spawn point, so one standing at (-2, 0) from it faces -X. One that stands
        // exactly on the reference point has no direction and gets +Z.
        const bool aimed =
            faceAlongSquad ? Normalise(place.x - at.x, place.z - at.y, heading)
                           : Normalise(facingPoint.x - place.x, facingPoint.z - place.z, heading);
        if (!aimed)
        {
            heading = {0.0f, 1.0f};
        }
        // Heading and position are set before SpawnEntity, so the member enters the world already
        // turned and in its place.
        entity.SetHeading({heading.x, 0.0f, heading.y});
        entity.SetPosition(place);
        g_World->SpawnEntity(entity, place);
        // The place has ground height for flyers too; this call is what raises them.
        LiftFlyerToItsInitialHeight(entity);
    }
    if (SquadController* controller = squad.GetController())
    {
        // Sent once after the loop, so a single recount covers all members spawned by this call.
        controller->SendEvent(SimEvent(SimEvent::SE_LoadoutRecount));
    }
}

Squad* SpawnSquadAt(const PropertyBagGroup* squadBlueprint, uint32_t player, int32_t countLimit,
                    const Math::Vector3f& position, const Math::Vector3f& facingPoint,
                    const Math::Vector2f* facingDirection, const SquadLoadout& loadout,
                    bool faceAlongSquad)
{
    if (g_World == nullptr || squadBlueprint == nullptr)
    {
        return nullptr;
    }
    // A missing formation bag is fatal here, while SpawnSquadInFormation merely returns false for
    // it.
    if (!BlueprintAccess::Instance().HasBag(squadBlueprint, "squad_formation_ext"))
    {
        dbFatalf("SIM -- Required PropertyBag is missing from group: '%s'",
                 squadBlueprint->GetFilename().c_str());
    }
    Math::Vector2f at;
    // Checked before anything is made, so a refusal leaves no entities to remove.
    if (!CheckSquadSpawnSpace(squadBlueprint, position, facingPoint, facingDirection != nullptr,
                              at))
    {
        return nullptr;
    }
    const Math::Vector2f origin{position.x, position.z};
    // The members are made at the requested position; the placement then moves them to `at`, the
    // point with room.
    Squad* squad = CreateSquadEntities(&origin, player, squadBlueprint, countLimit, loadout);
    if (squad == nullptr)
    {
        return nullptr;
    }
    Math::Vector3f facing = facingPoint;
    if (facingDirection != nullptr)
    {
        // The placement takes points, not directions, so the direction becomes a distant point:
        // from (10, 20) the direction (1, 0) gives (110, 20). At that distance members in
        // neighbouring slots turn almost parallel, unless faceAlongSquad decides their heading.
        facing = {position.x + 100.0f * facingDirection->x, position.y,
                  position.z + 100.0f * facingDirection->y};
    }
    PlaceSquadInFormation(*squad, at, position, facing, nullptr, faceAlongSquad);
    // Told last, when the members have been placed and spawned. SpawnSquadInFormation sends no
    // such notice.
    PlayerUnitArrivals::NotifySquadAdded(*squad);
    return squad;
}

bool SpawnSquadInFormation(Squad* squad, const Math::Vector3f& position,
                           const Math::Vector3f& facingPoint, bool checkPosition)
{
    if (squad == nullptr || squad->GetController() == nullptr || squad->GetMemberCount() == 0)
    {
        return false;
    }
    if (!BlueprintAccess::Instance().HasBag(squad->GetBlueprint(), "squad_formation_ext"))
    {
        return false;
    }
    // Without the check this point is used passable or not; ground members still search from their
    // own slots during placement.
    Math::Vector2f at{position.x, position.z};
    if (checkPosition)
    {
        const std::vector<Entity*> members = GetSquadMembers(squad, false);
        // The first member's class stands for the whole squad. An empty list gives kNoSizeClass,
        // which accepts the position.
        const int32_t sizeClass =
            members.empty() ? kNoSizeClass : SizeClassOf(members.front()->GetBlueprint());
        if (!FindSquadSpawnPoint(static_cast<int32_t>(squad->GetMemberCount()), 0, position,
                                 facingPoint, sizeClass, at))
        {
            return false;
        }
    }
    PlaceSquadInFormation(*squad, at, position, facingPoint, nullptr, false);
    return true;
}

void FindMovingSpawnPoint(const PropertyBagGroup* entityBlueprint, const Math::Vector3f& position,
                          const Math::Vector3f& facingPoint, Math::Vector3f& out)
{
    // The answer is dropped: a failed search leaves the position in `out`, and the caller cannot
    // tell it from a found point.
    FindSpawnablePosition(facingPoint, entityBlueprint, position, out);
}

bool FindSpawnablePosition(const Math::Vector3f& facingPoint,
                           const PropertyBagGroup* entityBlueprint, const Math::Vector3f& position,
                           Math::Vector3f& out)
{
    // Must be set first, because FindEntitySpawnPoint writes only on success and is skipped
    // altogether for units that do not move.
    out = position;
    const int32_t sizeClass = SizeClassOf(entityBlueprint);
    return sizeClass == kNoSizeClass ||
           FindEntitySpawnPoint(facingPoint, entityBlueprint, position, sizeClass, out);
}

Extension* GetSquadFormationExt(const Squad* squad)
{
    const SquadController* controller = squad != nullptr ? squad->GetController() : nullptr;
    return controller != nullptr ? controller->QI(SEXTID_Formation) : nullptr;
}

// ---- entity accessors ----

namespace
{
Extension* EntityExtension(const Entity* entity, int32_t id)
{
    const EntityController* controller = entity != nullptr ? entity->GetController() : nullptr;
    return controller != nullptr ? controller->QI(id) : nullptr;
}

// The entity's loaded entity blueprint, else null.
const PropertyBagGroup* EntityBlueprint(const Entity* entity)
{
    // An entity without a controller gives no blueprint here, even when it has one. The type and
    // load tests below keep the bag queries away from blueprints of another kind or still loading.
    const PropertyBagGroup* blueprint =
        entity != nullptr && entity->GetController() != nullptr ? entity->GetBlueprint() : nullptr;
    return blueprint != nullptr && blueprint->GetType() == BGT_Entity && blueprint->IsLoadComplete()
               ? blueprint
               : nullptr;
}

// The getter is a template argument, so each accessor below only names its bag and query. Getters
// take a reference, which is why null is filtered out before the call.
template <typename Bag, const Bag* (*Get)(const PropertyBagGroup&)>
const Bag* EntityBag(const Entity* entity)
{
    const PropertyBagGroup* blueprint = EntityBlueprint(entity);
    return blueprint != nullptr ? Get(*blueprint) : nullptr;
}
}  // namespace

Extension* GetEntityConstructionExt(const Entity* entity)
{
    return EntityExtension(entity, EXTID_Construction);
}

Extension* GetEntityProductionQueueExt(const Entity* entity)
{
    return EntityExtension(entity, EXTID_ProductionQueue);
}

const AbilityExtInfo* GetEntityAbilityExtInfo(const Entity* entity)
{
    return EntityBag<AbilityExtInfo, QueryAbilityExtInfo>(entity);
}

const EngineerExtInfo* GetEntityEngineerExtInfo(const Entity* entity)
{
    return EntityBag<EngineerExtInfo, QueryEngineerExtInfo>(entity);
}

const HoldExtInfo* GetEntityHoldExtInfo(const Entity* entity)
{
    return EntityBag<HoldExtInfo, QueryHoldExtInfo>(entity);
}

const ControlOverrideExtInfo* GetEntityControlOverrideExtInfo(const Entity* entity)
{
    return EntityBag<ControlOverrideExtInfo, QueryControlOverrideExtInfo>(entity);
}

const HealthExtInfo* GetEntityHealthExtInfo(const Entity* entity)
{
    return EntityBag<HealthExtInfo, QueryHealthExtInfo>(entity);
}

const EntityExtInfo* GetEntityEntityExtInfo(const Entity* entity)
{
    // The Require getter runs after EntityBag's null test, so a null entity gives null and not the
    // fatal.
    return EntityBag<EntityExtInfo, RequireEntityExtInfo>(entity);
}

// ---- costs ----

const PropertyBagGroup* GetSquadReinforceEBP(const PropertyBagGroup* squadBlueprint)
{
    if (squadBlueprint == nullptr)
    {
        return nullptr;
    }
    // Where this bag exists its answer is final, even a null one; the plain loadout is searched
    // only without it.
    if (const auto* loadout = QueryOfGroupType<SquadLoadoutExtInfo>(squadBlueprint))
    {
        return loadout->GetReinforceEBP();
    }
    for (const SquadLoadoutEntry& entry :
         BlueprintAccess::Instance().GetSquadLoadout(squadBlueprint))
    {
        if (entry.entityBlueprint != nullptr)
        {
            return entry.entityBlueprint;
        }
    }
    return nullptr;
}

ResourceAmount GetSquadReinforceCost(const PropertyBagGroup* squadBlueprint, const Player* player,
                                     const Squad* squad)
{
    // The squad modifiers of the reinforcement's requisition and power.
    constexpr uint32_t kReinforceRequisitionModifier = 22;
    constexpr uint32_t kReinforcePowerModifier = 23;
    const auto* reinforce = QueryOfGroupType<SquadReinforceExtInfo>(squadBlueprint);
    const PropertyBagGroup* unit =
        reinforce != nullptr ? GetSquadReinforceEBP(squadBlueprint) : nullptr;
    const CostExtInfo* cost = QueryOfGroupType<CostExtInfo>(unit);
    if (cost == nullptr)
    {
        return {};
    }
    ResourceAmount amount = cost->GetCostForPlayer(*unit, player);
    for (size_t kind = 0; kind < ResourceAmount::kKinds; ++kind)
    {
        // costPercentage is a plain factor applied to all resource kinds, while only the first two
        // go through the modifiers, and after this scaling. A requisition of 50 with a factor of
        // 0.5 enters its modifier as 25.
        amount[kind] *= reinforce->costPercentage;
    }
    // Without a squad the result is the scaled price for the player, with no squad modifiers in
    // it.
    if (squad != nullptr)
    {
        const BlueprintCostModifiers& modifiers = BlueprintCostModifiers::Instance();
        amount[0] = modifiers.ModifySquadValue(amount[0], squad, kReinforceRequisitionModifier);
        amount[1] = modifiers.ModifySquadValue(amount[1], squad, kReinforcePowerModifier);
    }
    return amount;
}
