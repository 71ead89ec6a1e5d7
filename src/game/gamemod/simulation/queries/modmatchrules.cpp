/*
 * Gives match-rule queries an answer whether or not a rule set is installed. Callers go through
 * ModMatchRules::Instance, which picks the installed object or a built-in default of the base
 * class. Most base methods return a fixed neutral result or do nothing; a few work from g_World,
 * such as the alliance test, the enemy mask and the hero list. An installed subclass replaces the
 * answers it overrides and inherits the others.
 */
#include "game/gamemod/simulation/queries/modmatchrules.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/world.h"
#include "game/gamemod/simulation/hold/playersharedholds.h"
#include "game/gamemod/simulation/queries/playerbits.h"
#include "game/gamemod/simulation/queries/unitclassifiers.h"

namespace
{
// A plain pointer that is never deleted here: whoever installs a rule set owns it and must keep it
// alive until another pointer or null is set.
const ModMatchRules* s_installed = nullptr;
}  // namespace

uint32_t ModMatchRules::GetGameType() const
{
    return 0;
}

bool ModMatchRules::IsOwnedOrAllied(uint32_t playerID, uint32_t ownerID) const
{
    // Equal ids succeed before the world is consulted, so a player owns its own things even when
    // there is no world or the id resolves to no player.
    if (playerID == ownerID)
    {
        return true;
    }
    if (g_World == nullptr)
    {
        return false;
    }
    const Player* player = g_World->GetPlayerFromID(playerID);
    const Player* owner = g_World->GetPlayerFromID(ownerID);
    // QueryRelationship takes references, so both null tests must come first; an unknown id counts
    // as not allied.
    return player != nullptr && owner != nullptr &&
           g_World->QueryRelationship(*player, *owner) == WorldBase::REL_Ally;
}

void ModMatchRules::AddResources(uint32_t, const ResourceAmount&) const {}

void ModMatchRules::ReservePopulation(uint32_t, const PopulationPair&) const {}

void ModMatchRules::ReserveSquad(uint32_t, const PropertyBagGroup&) const {}

// The base ReserveSquad records nothing, so there is no reservation to release and the answer is
// false.
bool ModMatchRules::ReleaseSquadReservation(uint32_t, const PropertyBagGroup&) const
{
    return false;
}

float ModMatchRules::GetPlayerHealthMultiplier(uint32_t) const
{
    // A factor of 1 leaves the health it is multiplied with unchanged.
    return 1.0f;
}

bool ModMatchRules::IsPlayerSelfInvulnerable(uint32_t) const
{
    return false;
}

void ModMatchRules::CheckRetreatingKillAchievement(uint32_t, const Entity&) const {}

void ModMatchRules::ApplyEntityTeamColours(const Entity&) const {}

void ModMatchRules::SuppressTeamColours(bool) const {}

void ModMatchRules::NotifySquadAdded(Squad&) const {}

bool ModMatchRules::GetPlayerStartingPosition(uint32_t, Math::Vector3f&) const
{
    // False tells the caller that the position argument was not written.
    return false;
}

uint8_t ModMatchRules::GetTerrainAttribute(float, float) const
{
    return 0;
}

bool ModMatchRules::CanPlayerControlEntity(uint32_t playerID, const Entity& entity) const
{
    return entity.GetOwnerID() == playerID;
}

bool ModMatchRules::AreCheatCommandsAllowed() const
{
    return false;
}

bool ModMatchRules::DoAllWeaponsAttackGround() const
{
    return false;
}

int32_t ModMatchRules::GetGameTeamID(uint32_t playerID) const
{
    // Each player forms a team of its own by default: player 1 is in team 1, player 2 in team 2,
    // whatever their relationship in the world.
    return static_cast<int32_t>(playerID);
}

float ModMatchRules::GetDamageReceivedMultiplier(uint32_t) const
{
    return 1.0f;
}

bool ModMatchRules::IsSquadInSharedHold(uint32_t playerID, const Squad& squad) const
{
    // The pool belongs to the player asked about, not to the squad's owner; without a world or a
    // pool the squad counts as outside.
    const PlayerSharedHolds* pool =
        g_World != nullptr ? PlayerSharedHolds::Of(g_World->GetPlayerFromID(playerID)) : nullptr;
    return pool != nullptr && pool->HasSharedHoldSquad(squad.GetID());
}

bool ModMatchRules::IsRetreatAllowed(uint32_t, uint32_t) const
{
    // The base DisableRetreat and EnableRetreat store nothing, so this stays true after either
    // call.
    return true;
}

void ModMatchRules::DisableRetreat(uint32_t, uint32_t) const {}

bool ModMatchRules::FindRetreatTarget(const Squad&, Target& target, bool) const
{
    // Reset even though nothing is found, so a target left from an earlier call cannot be taken
    // for a result.
    target.Reset();
    return false;
}

Target* ModMatchRules::GetCommonRallyTarget(uint32_t) const
{
    return nullptr;
}

Entity* ModMatchRules::FindAlliedReinforcePoint(uint32_t, const Math::Vector3f&,
                                                const PropertyBagGroup*) const
{
    return nullptr;
}

bool ModMatchRules::CanPlayerAfford(uint32_t, const ResourceAmount&) const
{
    // The base keeps no resource accounts, AddResources included, so a cost never blocks anything
    // here.
    return true;
}

void ModMatchRules::EnableRetreat(uint32_t, uint32_t) const {}

bool ModMatchRules::HasFogOfWarView(uint32_t) const
{
    return false;
}

void ModMatchRules::RevealAreaForTeam(uint32_t, float, float, float, int32_t, uint8_t) const {}

void ModMatchRules::RevealEntityForTeam(uint32_t, const Entity&, int32_t) const {}

void ModMatchRules::RevealSquadForTeam(uint32_t, const Squad&, int32_t) const {}

void ModMatchRules::UnrevealAreaForTeam(uint32_t, float, float, float, uint8_t) const {}

// Builds a mask with one bit per enemy by asking the relationship to each player in the world. If
// players 2 and 3 are enemies, the result is GetPlayerBit(2) combined with GetPlayerBit(3).
uint32_t ModMatchRules::GetEnemyPlayerMask(uint32_t playerID) const
{
    if (g_World == nullptr)
    {
        return 0;
    }
    const Player* player = g_World->GetPlayerFromID(playerID);
    uint32_t mask = 0;
    for (size_t i = 0; i < g_World->GetPlayerCount(); ++i)
    {
        const Player* other = g_World->GetPlayerAt(i);
        // The null test must precede the dereference; for an id that resolves to no player it also
        // means that the bits of all players are set.
        if (player == nullptr ||
            g_World->QueryRelationship(*player, *other) == WorldBase::REL_Enemy)
        {
            mask |= GetPlayerBit(other->GetID());
        }
    }
    return mask;
}

bool ModMatchRules::IsInfantryCrushSuppressed() const
{
    return false;
}

bool ModMatchRules::IsBoringMeleeMode() const
{
    return false;
}

bool ModMatchRules::IsSurvivalModeActive() const
{
    return false;
}

std::unique_ptr<AppliedModifierSet> ModMatchRules::ApplyModifiers(
    const std::vector<const Modifier*>&, Entity&) const
{
    // A null set means nothing was applied, so a caller must test the pointer before using it.
    return nullptr;
}

std::unique_ptr<AppliedModifierSet> ModMatchRules::ApplyModifiersToSquad(
    const std::vector<const Modifier*>&, Squad&) const
{
    return nullptr;
}

std::unique_ptr<AppliedModifierSet> ModMatchRules::MakeAppliedModifierSet() const
{
    return nullptr;
}

bool ModMatchRules::GetConstructionPlan(uint32_t, uint32_t, ConstructionPlanView&) const
{
    return false;
}

uint32_t ModMatchRules::FindConstructionPlanOfEntity(uint32_t, uint32_t) const
{
    // Agrees with GetConstructionPlan, which finds no plan in the base: the invalid handle says
    // the entity belongs to none.
    return ConstructionPlanView::kInvalidHandle;
}

uint32_t ModMatchRules::PlaceConstructionItem(uint32_t, uint32_t, uint32_t) const
{
    return 0;
}

void ModMatchRules::CancelConstructionItem(uint32_t, uint32_t, uint32_t) const {}

bool ModMatchRules::CheckSquadConstruction(const Squad&, const PropertyBagGroup&,
                                           std::vector<int32_t>& reasons) const
{
    // An empty list goes with the true result; clearing it drops reasons left by an earlier check.
    reasons.clear();
    return true;
}

int32_t ModMatchRules::GetProductionAvailability(uint32_t, const PropertyBagGroup*) const
{
    return 3;
}

const PropertyBagGroup* ModMatchRules::GetPlayerRace(uint32_t) const
{
    return nullptr;
}

int32_t ModMatchRules::GetSquadAvailabilityLeft(uint32_t, const PropertyBagGroup*) const
{
    return -1;
}

bool ModMatchRules::IsSquadAtAlliedReinforcePoint(const Squad&, uint32_t) const
{
    return false;
}

const Entity* ModMatchRules::FindNearestOwnReinforcePoint(uint32_t, const Math::Vector3f&,
                                                          const PropertyBagGroup*) const
{
    return nullptr;
}

bool ModMatchRules::IsPathReachable(const Entity&, const Math::Vector3f&, float, int32_t) const
{
    return true;
}

bool ModMatchRules::IsTargetReachable(const Entity&, const Target& target, float, int32_t) const
{
    // No path is searched; a target that is set counts as reachable, and distance plays no part.
    return target.IsSet();
}

bool ModMatchRules::IsReachableWithinPathLength(const Entity&, const Math::Vector2f&,
                                                const Math::Vector2f&, float, int32_t) const
{
    return true;
}

bool ModMatchRules::HasSectorRouteToEntity(const Entity&, const Entity&) const
{
    return false;
}

void ModMatchRules::GetHeroIDs(std::vector<uint32_t>& out) const
{
    // Cleared before the world test, so the caller gets an empty list, not old ids, when there is
    // no world.
    out.clear();
    if (g_World == nullptr)
    {
        return;
    }
    g_World->VisitEntitiesInIdOrder(
        [&](const Entity* entity)
        {
            // Entities without a controller are left out before the hero test runs. The visit goes
            // in id order, so the list comes out sorted by id.
            if (entity->GetController() != nullptr && IsHeroEntity(entity))
            {
                out.push_back(entity->GetID());
            }
        });
}

const ModMatchRules& ModMatchRules::Instance()
{
    // Built on first use and kept until the program ends, so the reference stays valid when no
    // rule set is installed.
    static const ModMatchRules s_default;
    return s_installed != nullptr ? *s_installed : s_default;
}

void ModMatchRules::SetInstance(const ModMatchRules* rules)
{
    // Null brings back the default. The change applies from the next Instance call; a reference
    // fetched earlier still names the previous object.
    s_installed = rules;
}

int32_t GetPlayerTeamID(const Player* player)
{
    // The team comes from the rules in force at the moment of the call, so it can change when
    // another set is installed. A null player is neutral.
    return player != nullptr ? ModMatchRules::Instance().GetGameTeamID(player->GetID())
                             : ModMatchRules::kTeamNeutral;
}
