/*
 * Judges targets and strategic points from live simulation state and keeps nothing between calls.
 * Kill time carries the combat half: the target's class rating is computed on the spot and set
 * against the squad's, and for a structure the result is held to a limit. The redirect asks the
 * host's threat map first and searches the world only where that map shows an enemy fire cone. The
 * strategic point half reads the point's extension, its blueprint or the host's registry, and
 * missing data gives the negative or empty answer.
 */
#include "game/gamemod/ai/aitargetchoice.h"

#include <cmath>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/target.h"
#include "game/gamemod/ai/aicapturepoint.h"
#include "game/gamemod/ai/aicapturepointregistry.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/aisquad.h"
#include "game/gamemod/ai/aistatssquad.h"
#include "game/gamemod/ai/aithreatmap.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/actions/areainfoutil.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/strategicpointext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/queries/playerbits.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/queries/relationshipqueries.h"
#include "game/gamemod/simulation/weapon/weapon.h"

namespace
{
// The blueprint decides, so an entity without one counts as no structure and skips the kill time
// limit.
bool IsStructure(const Entity& entity)
{
    return entity.GetBlueprint() != nullptr &&
           QueryStructureExtInfo(*entity.GetBlueprint()) != nullptr;
}

// The current weapon of the entity sets up or tears down.
bool HasSetUpWeapon(const Entity& entity)
{
    const CombatExt* combat = CombatExt::Of(entity);
    const Weapon* weapon = combat != nullptr ? combat->GetCurrentWeapon() : nullptr;
    const WeaponBag* bag = weapon != nullptr ? weapon->GetWeaponBag() : nullptr;
    return bag != nullptr && bag->HasSetup();
}

const Player* OwnerOf(const Entity& entity)
{
    const ModWorld* world = ModWorld::Instance();
    return world != nullptr ? world->GetPlayerFromID(entity.GetOwnerID()) : nullptr;
}
}  // namespace

// Armour types are judged side by side: the slowest one sets the time, and the times are not added
// up. With durability 300 and 100 against damage 10 and 20 the times are 30 and 5, so the answer
// is 30.
float GetAIKillTime(const AIClassRating& squad, const AIClassRating& target)
{
    float longest = 0.0f;
    for (size_t i = 0; i < AIClassRating::kArmourTypes; ++i)
    {
        // The negated comparison skips a NaN durability along with zero and negative ones.
        if (!(target.durability[i] > 0.0f))
        {
            continue;
        }
        // One armour type the squad cannot hurt settles the whole answer, whatever the other types
        // gave.
        if (!(squad.rangedDamage[i] > 0.0f))
        {
            return kAIKillTimeNever;
        }
        const float time = target.durability[i] / squad.rangedDamage[i];
        // A NaN quotient, as from infinity over infinity, leaves the longest time so far in place.
        longest = std::isnan(time) || !(time > longest) ? longest : time;
    }
    return longest;
}

float GetAITargetKillTime(const Target& target, const AIClassRating& squad)
{
    switch (target.GetKind())
    {
        case Target::TK_Squad:
            if (const Squad* game = target.GetSquad())
            {
                return GetAIKillTime(squad, ComputeSquadClassRating(*game));
            }
            break;
        case Target::TK_Entity:
            if (const Entity* entity = target.GetEntity())
            {
                return GetAIKillTime(squad, ComputeEntityClassRating(*entity));
            }
            break;
        default:
            break;
    }
    return kAIKillTimeNever;
}

// The limit is strict: a structure with durability 900 in one armour type takes 60 seconds under
// damage 15 and is refused, while damage 16 gives 56.25 and passes. An entity target that resolves
// to no entity passes too, so a caller that needs a live one must check for it.
bool IsTargetWorthAttacking(const Target& target, const AIClassRating& squad)
{
    const Entity* entity = target.GetKind() == Target::TK_Entity ? target.GetEntity() : nullptr;
    if (entity == nullptr || !IsStructure(*entity))
    {
        return true;
    }
    return GetAITargetKillTime(target, squad) < kAIStructureKillSeconds;
}

bool IsEntityWorthAttacking(const Entity* entity, const AIClassRating& squad)
{
    // Null is refused here because the target check below lets anything through that is not a
    // structure.
    if (entity == nullptr)
    {
        return false;
    }
    Target target;
    target.SetEntity(*entity);
    return IsTargetWorthAttacking(target, squad);
}

bool AreMembersTargetsWorthAttacking(const AISquad& squad)
{
    const Squad* game = squad.GetSquad();
    const AIStatsSquad* stats = squad.GetStats();
    if (game == nullptr || stats == nullptr)
    {
        return false;
    }
    for (const Entity* member : GetSquadMembersLent(game, false))
    {
        const CombatExt* combat = member != nullptr ? CombatExt::Of(*member) : nullptr;
        if (combat == nullptr)
        {
            continue;
        }
        const Target target = combat->GetTarget();
        // An empty target has to be ruled out first, since the worth check answers true for it.
        // The rating is the whole squad's, not the member's own.
        if (target.GetKind() != Target::TK_None &&
            IsTargetWorthAttacking(target, stats->GetRating()))
        {
            return true;
        }
    }
    return false;
}

bool RedirectToFireConeSource(const AIPlayer& host, const Target& target, Target& out)
{
    // Copied up front so that every false return below leaves the caller with the original target.
    out = target;
    const Target::Kind kind = target.GetKind();
    if (kind == Target::TK_None || kind == Target::TK_Direction || kind == Target::TK_Player)
    {
        return false;
    }
    const AIThreatMap* map = host.GetThreatMap();
    const Math::Vector3f position = target.GetPosition();
    if (map == nullptr)
    {
        return false;
    }
    const AIThreatMap::RatingCell& cell = map->GetRatingCell(position);
    if (cell.clearOfEnemies != 0 || cell.enemyFireCone == 0)
    {
        return false;
    }
    const CollisionSystem* collision = AreaInfoUtil::FindSearchCollision(position);
    if (collision == nullptr)
    {
        return false;
    }
    // The enemies' set-up weapons only: the AI never redirects onto its own or its allies'.
    const Player* player = host.GetPlayer();
    const Entity* found = nullptr;
    collision->VisitEntitiesById(
        Math::Spheref{position, kAIFireConeSearchRadius}, kAllPlayerBits | kAllNonPlayerBits,
        [&](const Entity* entity)
        {
            // The visitor cannot end the search, so the null test keeps the first match and spares
            // later entities the other checks.
            if (found == nullptr && entity != nullptr && IsEntityHostileToPlayer(entity, player) &&
                HasSetUpWeapon(*entity))
            {
                found = entity;
            }
        });
    if (found == nullptr)
    {
        return false;
    }
    out.SetEntity(*found);
    return true;
}

// Points without an owner share kNoTeam, so two equal results do not by themselves mean a common
// team.
uint32_t GetStrategicPointTeam(const Entity* point)
{
    const StrategicPointExt* ext = GetEntityStrategicPointExt(point);
    const Player* owner = point != nullptr ? OwnerOf(*point) : nullptr;
    if (ext == nullptr || owner == nullptr)
    {
        return AIThreatMap::kNoTeam;
    }
    return static_cast<uint32_t>(GetPlayerTeamID(owner));
}

bool IsStrategicPointContested(const Entity* point)
{
    const StrategicPointExt* ext = GetEntityStrategicPointExt(point);
    return ext != nullptr && (ext->GetCaptureState() == StrategicPointExt::CS_BeingCaptured ||
                              ext->GetCaptureState() == StrategicPointExt::CS_Reverting);
}

const Squad* GetFirstCapturingSquad(const Entity* point)
{
    const StrategicPointExt* ext = GetEntityStrategicPointExt(point);
    const ModWorld* world = ModWorld::Instance();
    if (ext == nullptr || world == nullptr || ext->GetCapturerIDs().empty())
    {
        return nullptr;
    }
    return world->GetSquadFromID(ext->GetCapturerIDs().front());
}

bool StrategicPointHasConstructions(const Entity* point)
{
    const StrategicPointExt* ext = GetEntityStrategicPointExt(point);
    return ext != nullptr && !ext->GetConstructionIDs().empty();
}

// Looks at what the blueprint lists, not at what stands on the point;
// StrategicPointHasConstructions covers the latter.
bool StrategicPointBlueprintListsAddOns(const PropertyBagGroup* blueprint)
{
    const StrategicPointExtInfo* info =
        blueprint != nullptr ? QueryStrategicPointExtInfo(*blueprint) : nullptr;
    return info != nullptr && !info->addons.empty();
}

// A point without a record counts as not held, and so does every point of a host without a
// registry.
bool IsStrategicPointHeldByTask(const AIPlayer& host, const Entity* point)
{
    const AICapturePointRegistry* registry = host.GetCapturePointRegistry();
    const AICapturePoint* record =
        registry != nullptr && point != nullptr ? registry->FindByEntity(*point) : nullptr;
    return record != nullptr && record->IsHeld();
}
