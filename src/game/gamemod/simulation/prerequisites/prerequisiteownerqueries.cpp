/*
 * Supplies the facts about live owners that requirement checks ask for, such as levels, knockback
 * or upgrade counts. The methods here are fallback answers, mostly zero, false, null or no value,
 * and an object passed to Install takes the place of the default one in later calls to Instance.
 * The free functions at the end build on the queries and the world: one screens its arguments
 * before counting upgrades, the others turn an owner into its squad or entity, or a squad into its
 * members.
 */
#include "game/gamemod/simulation/prerequisites/prerequisiteownerqueries.h"

#include <atomic>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"

namespace
{
// Serves while nothing is installed, which lets Instance return a reference that callers need not
// test.
const PrerequisiteOwnerQueries kDefaultQueries;
// Atomic, so one thread may install while others read. The object is not owned; nothing here
// deletes it.
std::atomic<const PrerequisiteOwnerQueries*> g_installed{nullptr};
}  // namespace

int32_t PrerequisiteOwnerQueries::CountUpgrades(int32_t, const PropertyBagGroup&,
                                                const ConstOwnerPointer&, bool) const
{
    return 0;
}

std::optional<PrerequisiteOwnerQueries::LevelingPoints> PrerequisiteOwnerQueries::GetLevelingPoints(
    const ConstOwnerPointer&) const
{
    // No value differs from level 0: the hero level check fails without a value, while level 0
    // passes its default range of 0 to 0.
    return std::nullopt;
}

bool PrerequisiteOwnerQueries::IsMadeAvailable(const ConstOwnerPointer&,
                                               const PropertyBagGroup&) const
{
    return false;
}

std::optional<PrerequisiteOwnerQueries::HealthValues> PrerequisiteOwnerQueries::GetEntityHealth(
    const Entity&) const
{
    return std::nullopt;
}

std::optional<float> PrerequisiteOwnerQueries::GetSquadAvailableEnergy(const Squad&) const
{
    return std::nullopt;
}

std::optional<float> PrerequisiteOwnerQueries::GetSquadMaxEnergy(const Squad&) const
{
    return std::nullopt;
}

const SimVarCont* PrerequisiteOwnerQueries::GetSimVars(const ConstOwnerPointer&) const
{
    return nullptr;
}

bool PrerequisiteOwnerQueries::IsEntityUnderConstruction(const Entity&) const
{
    return false;
}

int32_t PrerequisiteOwnerQueries::CountQueuedSquads(const Player&, const PropertyBagGroup&) const
{
    return 0;
}

int32_t PrerequisiteOwnerQueries::GetGameTeamID(const Player& player) const
{
    // Puts each player in a team of their own, numbered by player id.
    return static_cast<int32_t>(player.GetID());
}

bool PrerequisiteOwnerQueries::IsEntityOwnedOrAllied(const Player&, const Entity&) const
{
    // Holds even for the player's own entities. The hostility default below is false as well, so
    // by default an entity is neither friend nor foe.
    return false;
}

bool PrerequisiteOwnerQueries::IsEntityHostileToPlayer(const Entity&, const Player&) const
{
    return false;
}

const Entity* PrerequisiteOwnerQueries::GetStrategicPointEntity(const Entity&) const
{
    return nullptr;
}

std::optional<int32_t> PrerequisiteOwnerQueries::GetEntityElement(const Entity&) const
{
    return std::nullopt;
}

int32_t PrerequisiteOwnerQueries::GetEntityCoverType(const Entity&) const
{
    const FamilyManager* families = FamilyManager::Instance();
    // The family number is used as an index, so the count must be greater than it, not equal.
    // Without a manager or that family the answer is -1.
    return families != nullptr && families->GetFamilyCount() > FamilyManager::kTypeCover
               ? families->GetFamily(FamilyManager::kTypeCover).defaultIndex
               : -1;
}

std::optional<int32_t> PrerequisiteOwnerQueries::GetEntityCamouflageState(const Entity&) const
{
    return std::nullopt;
}

bool PrerequisiteOwnerQueries::IsEntityInKnockback(const Entity&) const
{
    // While this default serves, NotInKnockbackPrerequisite passes for every owner.
    return false;
}

// Leaves the vector as it came, without clearing it, so a caller that reuses one keeps its old
// entries.
void PrerequisiteOwnerQueries::GetEntityWeapons(const Entity&, std::vector<const WeaponBag*>&) const
{
}

bool PrerequisiteOwnerQueries::EntityHasSetupWeapon(const Entity&) const
{
    return false;
}

bool PrerequisiteOwnerQueries::IsEntitySetupWeaponSetUp(const Entity&) const
{
    return false;
}

void PrerequisiteOwnerQueries::GetEntityWargear(const Entity&,
                                                std::vector<const PropertyBagGroup*>&) const
{
}

std::optional<int32_t> PrerequisiteOwnerQueries::GetSquadCeaseFire(const Squad&) const
{
    return std::nullopt;
}

PrerequisiteOwnerQueries::SquadActivity PrerequisiteOwnerQueries::GetSquadActivity(
    const Squad&) const
{
    return {};
}

bool PrerequisiteOwnerQueries::IsSquadInBuilding(const Squad&) const
{
    return false;
}

bool PrerequisiteOwnerQueries::IsPlayerHeroInSharedHold(const Player&) const
{
    return false;
}

const PropertyBagGroup* PrerequisiteOwnerQueries::GetPlayerRace(const Player&) const
{
    return nullptr;
}

std::optional<int32_t> PrerequisiteOwnerQueries::GetHeldSlotItemCount(const ConstOwnerPointer&,
                                                                      const PropertyBagGroup&) const
{
    return std::nullopt;
}

const PrerequisiteOwnerQueries& PrerequisiteOwnerQueries::Instance()
{
    // Loaded once into a local, so the pointer tested is the one dereferenced, even if Install
    // runs in between.
    const PrerequisiteOwnerQueries* installed = g_installed.load();
    return installed != nullptr ? *installed : kDefaultQueries;
}

void PrerequisiteOwnerQueries::Install(const PrerequisiteOwnerQueries* queries)
{
    // Null brings the defaults back. Only the pointer is stored, so the object must outlive both
    // its installation and the references taken from Instance.
    g_installed.store(queries);
}

int32_t CountUpgradesForOwner(int32_t scope, const PropertyBagGroup* upgrade,
                              const ConstOwnerPointer& owner, bool withInProgress)
{
    // The null test guards the dereference below. Scopes from 0 to kScopeTeam, both included, go
    // on to the query; another scope gives 0, the same answer as an owner without the upgrade.
    if (upgrade == nullptr || scope < 0 || scope > PrerequisiteOwnerQueries::kScopeTeam)
    {
        return 0;
    }
    return PrerequisiteOwnerQueries::Instance().CountUpgrades(scope, *upgrade, owner,
                                                              withInProgress);
}

const Squad* GetPrerequisiteOwnerSquad(const ConstOwnerPointer& owner)
{
    if (const Squad* squad = owner.GetSquad())
    {
        return squad;
    }
    const Entity* entity = owner.GetEntity();
    // The entity test must stay first, since the next one reads its squad id. An entity outside a
    // squad ends here without a lookup.
    if (entity == nullptr || entity->GetSquadID() == Squad::InvalidID || g_World == nullptr)
    {
        return nullptr;
    }
    return g_World->GetSquadFromID(entity->GetSquadID());
}

const Entity* GetPrerequisiteOwnerEntity(const ConstOwnerPointer& owner)
{
    // No fallback as in the squad lookup above: no member is picked to stand for a squad.
    return owner.GetEntity();
}

std::vector<const Entity*> GetPrerequisiteSquadMembers(const Squad& squad)
{
    std::vector<const Entity*> members;
    if (g_World == nullptr)
    {
        return members;
    }
    members.reserve(squad.GetMemberIDs().size());
    for (uint32_t id : squad.GetMemberIDs())
    {
        // Ids the world cannot resolve are dropped, so the result holds no null and may be shorter
        // than the id list: three ids with one unresolved give two entries, in the list's order.
        if (const Entity* entity = g_World->GetEntityFromID(id))
        {
            members.push_back(entity);
        }
    }
    return members;
}
