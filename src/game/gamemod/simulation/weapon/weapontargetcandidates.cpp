/*
 * Chooses what a weapon should aim at without an order, and answers the range and damage questions
 * around that choice. FindWeaponTarget gathers enemies from the squad's close-enemy group, or from
 * a query around a holder without a squad, and passes them to WeaponTargetCandidates::Consider,
 * which filters and scores them. PickBest then runs the costlier shot, damage and arc tests from
 * the highest score down, and the winner is scored and tested once more before it is returned.
 * Scoring may draw a synchronised random number and several steps write the control log, so the
 * order of candidates and tests is part of the result.
 */
#include "game/gamemod/simulation/weapon/weapontargetcandidates.h"

#include <algorithm>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/collision/playermask.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/debug/content.h"
#include "engine/debug/trace.h"
#include "engine/util/fourletterid.h"
#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/combat/lineoffire.h"
#include "game/gamemod/simulation/controllers/modsquadcontroller.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/extensions/squadcombatstanceext.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/extensions/typeext.h"
#include "game/gamemod/simulation/hold/holdqueries.h"
#include "game/gamemod/simulation/player/camouflagerecord.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/propertybags/combatinfo.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/propertybags/weapondamagebag.h"
#include "game/gamemod/simulation/propertybags/weaponfamilybag.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "game/gamemod/simulation/weapon/shootingweapon.h"
#include "game/gamemod/simulation/weapon/weapon.h"
#include "game/gamemod/simulation/weapon/weaponhardpoint.h"
#include "game/gamemod/simulation/weapon/weaponservices.h"

namespace
{
// The first six ids mark steps in the control log; the last one names the random draw of the score
// jitter.
constexpr FourLetterID kFindEntry{0x46575431u};
constexpr FourLetterID kFindGround{0x46575432u};
constexpr FourLetterID kFindFound{0x46575433u};
constexpr FourLetterID kFindNone{0x46575434u};
constexpr FourLetterID kScoreEntry{0x57545031u};
constexpr FourLetterID kScoreMember{0x57545032u};
constexpr FourLetterID kRandJitter{0x57555450u};
// The lowest finite float, used as the starting score so that an ordinary score beats it, however
// negative.
constexpr float kLowest = -3.4028235e38f;

void LogControl(FourLetterID id)
{
    if (g_World != nullptr)
    {
        g_World->LogControl(id);
    }
}

const Entity& HolderOf(const Weapon& weapon)
{
    return weapon.GetController().GetEntity();
}

// Null passes through as null, so calls can be chained without a check between them.
Squad* SquadOf(const Entity* entity)
{
    return entity != nullptr ? GetEntitySquad(*entity) : nullptr;
}

bool IsEmpty(const Target& target)
{
    return target.GetKind() == Target::TK_None || target.GetKind() == Target::TK_Invalid;
}

const WeaponFamilyBag* FamilyOf(const Weapon& weapon)
{
    return weapon.GetWeaponBag() != nullptr ? weapon.GetWeaponBag()->familyBag : nullptr;
}

// A weapon built from a "squad" or "accessory" hardpoint entry.
bool IsSpecialWeapon(const Weapon* weapon)
{
    return weapon != nullptr && weapon->GetEntry().type != CombatExtInfo::kTypeDefault;
}

const char* BlueprintName(const Entity& entity)
{
    return entity.GetBlueprint() != nullptr ? entity.GetBlueprint()->GetFilename().c_str() : "";
}

// The entities that the players at war with the holder's owner own, within the weapon's reach
// of the holder, alive and spawned, in the query's order.
void QueryEnemiesAround(const Entity& holder, float range, std::vector<Entity*>& out)
{
    // Relationships are asked from the owning player's side, so a holder without an owning player
    // finds nobody.
    const Player* owner = g_World->GetPlayerFromID(holder.GetOwnerID());
    if (owner == nullptr)
    {
        return;
    }
    // The mask is filled first so that the collision query itself can leave out entities of
    // players who are not enemies.
    PlayerMask enemies;
    for (size_t i = 0; i < g_World->GetPlayerCount(); ++i)
    {
        const Player* player = g_World->GetPlayerAt(i);
        if (g_World->QueryRelationship(*owner, *player) == WorldBase::REL_Enemy)
        {
            enemies.Add(player->GetID());
        }
    }
    CollisionSystem::ScratchHits scratchHits;
    std::vector<CollisionSystem::Hit>& hits = *scratchHits;
    g_World->GetCollisionSystem().QueryEntities(Math::Spheref{holder.GetPosition(), range},
                                                CollisionSystem::kAllAttributes, hits, &holder,
                                                &enemies);
    // Hits are appended in the query's order. Consider scores them in that order, and it decides
    // between equal scores in PickBest.
    for (const CollisionSystem::Hit& hit : hits)
    {
        if (hit.entity->IsAliveAndSpawned())
        {
            out.push_back(hit.entity);
        }
    }
}

// The score ScoreWeaponTargetEntity gives, jitter included.
bool ScoreEntity(const Weapon& weapon, const Entity& entity, float& score)
{
    // The type extension is required before any score is given. This return leaves the caller's
    // score as it was and takes no random draw.
    if (entity.GetController() == nullptr || entity.GetController()->QI(EXTID_Type) == nullptr)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, BlueprintName(entity),
                              "%s", "Weapon target does not have type extension");
        return false;
    }
    const BlueprintCostModifiers& modifiers = BlueprintCostModifiers::Instance();
    const Squad* squad = SquadOf(&entity);
    // A member of a squad takes its base score from the squad's modifiers, so members of one squad
    // start level and differ by the adjustments below.
    score = squad != nullptr ? modifiers.ModifySquadValue(0.0f, squad, kTargetPrioritySquadModifier)
                             : modifiers.ModifyEntityValue(0.0f, &entity, kTargetPriorityModifier);
    const ModTuning::CombatInfo* tuning = GetCombatInfo();
    const CombatExt* combat = CombatExt::Of(entity);
    if (combat != nullptr && !IsEntityWithoutPostureOrStructure(&entity) &&
        IsSpecialWeapon(combat->GetCurrentWeapon()))
    {
        // The tuning value is added, so the fallback of -15 makes such a target less wanted: 20
        // becomes 5. The ability fallback of -1000 below would take that 5 to -995, behind nearly
        // any other target but still in the list.
        score += tuning != nullptr ? tuning->weaponPrioritySpecialWeaponTarget : -15.0f;
    }
    if (IsEntityInState(&entity, ESID_Ability))
    {
        score += tuning != nullptr ? tuning->weaponPriorityAbilityTarget : -1000.0f;
    }
    // The jitter applies while the weapon has no actual target, so similar enemies are not ranked
    // the same way each time. A score of 20 becomes 18 on a draw of 0 and 20 on a draw of 0.5.
    // Each call draws anew, so scoring an entity twice can give two values, and an added or
    // dropped call shifts the later synchronised draws.
    if (IsEmpty(weapon.GetActualTarget()) && g_World != nullptr)
    {
        score = score * (0.9f + 0.2f * g_World->GetRand(kRandJitter));
    }
    return true;
}

// The minimum score a camouflaged holder reveals itself for.
float GetCamouflageAttackPriority(const Entity& holder)
{
    const BlueprintAccess& blueprints = BlueprintAccess::Instance();
    // A holder whose squad sits in a hold uses the shared garrison value in place of its own
    // blueprint's.
    if (IsEntitySquadInHold(&holder))
    {
        return blueprints.GetTuningValue("building", "garrison_camouflage_attack_priority", 0.0f);
    }
    return blueprints.GetValue(holder.GetBlueprint(), "camouflage_ext", "attack_priority", 0.0f);
}

// The weapon blueprints whose missing damage type was traced already (names: the set never
// decides anything but the trace).
std::set<std::string>& TracedWeaponsWithoutDamage()
{
    static std::set<std::string> traced;
    return traced;
}
}  // namespace

// The holder is kept as a pointer, so the candidates must not outlive it. FindWeaponTarget builds
// them on the stack for a single search.
WeaponTargetCandidates::WeaponTargetCandidates(const Weapon& weapon, const Target& requested)
    : m_holder(&HolderOf(weapon)), m_weapon(weapon), m_requested(requested)
{
}

// Filters one entity and stores it with its score. Scoring comes last because it may take a random
// draw: an entity refused earlier takes none, so moving a filter below it would change the draws
// that follow.
void WeaponTargetCandidates::Consider(Entity* entity)
{
    if (entity == nullptr || m_holder == nullptr)
    {
        return;
    }
    // A shooter in the cover of an object that forbids shooting from it considers nobody.
    if (dynamic_cast<const ShootingWeapon*>(&m_weapon) != nullptr &&
        CannotShootFromCover(*m_holder))
    {
        return;
    }
    if (entity->GetOwnerID() == Player::InvalidID &&
        !(m_requested.GetKind() == Target::TK_Entity && m_requested.GetEntity() == entity))
    {
        return;
    }
    // The squad must be allowed to attack the entity too; a holder without a squad skips this
    // test.
    if (const Squad* squad = SquadOf(m_holder); squad != nullptr)
    {
        Target target;
        target.SetEntity(*entity);
        if (!CanSquadTargetWithAttack(squad, target, true, false, true))
        {
            return;
        }
    }
    // An empty structure is no target unless its hold is shared. With a squad inside, it goes on
    // to be scored.
    if (const HoldExt* hold = GetEntityHoldExt(entity); hold != nullptr && !hold->HasHeldSquad() &&
                                                        IsEntityStructure(entity) &&
                                                        !IsSharedHold(entity))
    {
        return;
    }
    float score = 0.0f;
    if (ScoreWeaponTargetEntity(&m_weapon, entity, score))
    {
        // Pairs are kept in the order of arrival, which PickBest relies on for ties.
        m_pairs.push_back({score, entity});
    }
}

// Tries the candidates from the highest score down and returns the first that passes, so the shot
// tests are not spent on those ranked below it. The pairs are left sorted.
Entity* WeaponTargetCandidates::PickBest()
{
    if (m_pairs.empty())
    {
        return nullptr;
    }
    // The sort must be stable so that equal scores keep the order in which they were considered.
    // With scores 3, 7 and 7, the 7 that arrived first is tried first; an unstable sort could
    // settle the tie differently from one library to another.
    std::stable_sort(m_pairs.begin(), m_pairs.end(),
                     [](const Pair& a, const Pair& b) { return a.first > b.first; });
    const Math::Vector3f holderPosition = m_holder->GetPosition();
    for (const Pair& pair : m_pairs)
    {
        Entity* entity = pair.second;
        // The true skips IsValidAttackTarget; the health, ownership, shot, occupant and camouflage
        // rules still apply.
        if (CanWeaponAutoTarget(entity, m_holder, &m_weapon, holderPosition, true) &&
            CanWeaponDamageEntity(&m_weapon, entity) &&
            m_weapon.IsPositionInArc(entity->GetPosition()))
        {
            return entity;
        }
    }
    return nullptr;
}

// Apart from a null weapon, which leaves both outputs untouched, a search that returns false ends
// with an empty target and a score of -1. The request must not be the same object as outTarget,
// because that is reset before the request is read.
bool FindWeaponTarget(const Target& requested, const Weapon* weapon, Target& outTarget,
                      float& outScore)
{
    if (weapon == nullptr)
    {
        return false;
    }
    outScore = -1.0f;
    LogControl(kFindEntry);
    outTarget.Reset();
    // A position needs no search. The result is true even for a weapon that cannot attack the
    // ground, and then the target stays empty and the score -1, so a caller has to look at the
    // target as well.
    if (requested.GetKind() == Target::TK_Position)
    {
        if (weapon->CanAttackGround())
        {
            outScore = 0.0f;
            LogControl(kFindGround);
            outTarget.SetPosition(requested.GetPosition());
        }
        return true;
    }
    const Entity& holder = HolderOf(*weapon);
    WeaponTargetCandidates candidates(*weapon, requested);
    if (const Squad* squad = SquadOf(&holder); squad != nullptr)
    {
        // A squad whose controller is of another type yields no candidates; the search does not
        // fall back to the query around the holder.
        if (const auto* controller =
                dynamic_cast<const ModSquadController*>(squad->GetController()))
        {
            for (uint32_t id : controller->GetCloseEnemies().GetIDs())
            {
                // The group holds ids, so an entity may be gone by now; Consider drops the null.
                candidates.Consider(g_World->GetEntityFromID(id));
            }
        }
    }
    else if (g_World != nullptr)
    {
        std::vector<Entity*> around;
        QueryEnemiesAround(holder, weapon->GetMaxRange(), around);
        for (Entity* entity : around)
        {
            candidates.Consider(entity);
        }
    }
    if (Entity* best = candidates.PickBest())
    {
        Target target;
        target.SetEntity(*best);
        // This scores the winner afresh, so with jitter outScore can differ from the score that
        // ranked it. The second test reads the target that the scoring has just written, which is
        // why it must come after.
        if (ScoreWeaponTarget(outScore, weapon, target, outTarget) &&
            CanWeaponAutoTarget(outTarget.GetEntity(), &holder, weapon, holder.GetPosition(), true))
        {
            LogControl(kFindFound);
            return true;
        }
    }
    // The scoring above may already have written both outputs, so they are set back to the values
    // that mean no target.
    outScore = -1.0f;
    LogControl(kFindNone);
    outTarget.Reset();
    return false;
}

bool ScoreWeaponTarget(float& outScore, const Weapon* weapon, const Target& target,
                       Target& outTarget)
{
    if (weapon == nullptr)
    {
        return false;
    }
    // Both outputs are set before the kinds are told apart. A target that cannot be scored
    // therefore leaves the lowest score and a copy of the target it was given.
    outScore = kLowest;
    LogControl(kScoreEntry);
    outTarget = target;
    switch (target.GetKind())
    {
        case Target::TK_Position:
            outScore = 0.0f;
            return true;
        // A squad is narrowed to its best member, so on success the caller gets an entity to aim
        // at and not the squad.
        case Target::TK_Squad:
        {
            Entity* member = nullptr;
            float score = 0.0f;
            if (!ScoreBestSquadMember(target.GetSquad(), &HolderOf(*weapon), weapon, member, score))
            {
                return false;
            }
            LogControl(kScoreMember);
            outTarget.SetEntity(*member);
            outScore = score;
            return true;
        }
        case Target::TK_Entity:
            return ScoreWeaponTargetEntity(weapon, target.GetEntity(), outScore);
        default:
            return false;
    }
}

bool ScoreWeaponTargetEntity(const Weapon* weapon, const Entity* entity, float& outScore)
{
    if (weapon == nullptr || entity == nullptr)
    {
        return false;
    }
    return ScoreEntity(*weapon, *entity, outScore);
}

// Scores the members that are valid targets and keeps the highest. Each of them may take a jitter
// draw even if it loses, so the order of the members matters to the simulation.
bool ScoreBestSquadMember(const Squad* squad, const Entity* holder, const Weapon* weapon,
                          Entity*& outEntity, float& outScore)
{
    outEntity = nullptr;
    // This return clears the entity but does not write outScore; past this point outScore is
    // written even when no member fits.
    if (squad == nullptr || holder == nullptr || squad->GetMemberCount() == 0)
    {
        return false;
    }
    float best = kLowest;
    for (Entity* member : GetSquadMembers(squad, false))
    {
        float score = 0.0f;
        // Validity is tested first, so a refused member takes no draw. The strict comparison keeps
        // the earlier of two equal scores.
        if (IsValidAttackTarget(member, holder, true, false, false) &&
            ScoreWeaponTargetEntity(weapon, member, score) && score > best)
        {
            best = score;
            outEntity = member;
        }
    }
    outScore = best;
    return outEntity != nullptr;
}

// Runs the rules for a target chosen without an order, with the data tests before the shot test.
// The shot is judged from holderPosition, not from where the holder stands, so a caller can ask
// about another place.
bool CanWeaponAutoTarget(const Entity* target, const Entity* holder, const Weapon* weapon,
                         const Math::Vector3f& holderPosition, bool skipValidation)
{
    if (target == nullptr || weapon == nullptr)
    {
        return false;
    }
    const BlueprintAccess& blueprints = BlueprintAccess::Instance();
    // A target without health data is refused, while one that has it but does not set the flag
    // reads as 1 and may be chosen.
    if (!blueprints.HasBag(target->GetBlueprint(), "health_ext") ||
        blueprints.GetValue(target->GetBlueprint(), "health_ext", "is_auto_targetable", 1.0f) ==
            0.0f)
    {
        return false;
    }
    if (!skipValidation && !IsValidAttackTarget(target, holder, true, true, true))
    {
        return false;
    }
    if (target->GetOwnerID() == Player::InvalidID)
    {
        return false;
    }
    // A melee weapon has no line of fire to check, so the shot test is left to the others.
    if (!weapon->IsMelee())
    {
        Target shot;
        shot.SetEntity(*target);
        if (ClassifyShot(*weapon, holderPosition, shot, true, true) != WeaponRecord::AT_CanAttack)
        {
            return false;
        }
    }
    // The occupant rule: a hold that does not let its occupants be attacked.
    if (const SquadHoldableExt* holdable = GetSquadHoldableExt(SquadOf(target)))
    {
        const Entity* hold = holdable->GetHoldEntity();
        // The occupant is spared only if its hold sets the value to 0; a hold that says nothing
        // allows the attack. Units still arriving are covered as well as those inside.
        if (hold != nullptr &&
            blueprints.GetValue(hold->GetBlueprint(), "hold_ext", "can_attack_occupant", 1.0f) ==
                0.0f &&
            GetEntityHoldExt(hold) != nullptr &&
            GetEntityHoldExt(hold)->IsEntityInsideOrArriving(*target))
        {
            return false;
        }
    }
    // The camouflage rule.
    if (holder != nullptr && IsEntityCamouflaged(holder))
    {
        const SquadCombatStanceExt* stance = GetSquadCombatStance(SquadOf(holder));
        // The score test applies while no cease-fire is set; a holder without a stance extension
        // skips it too.
        if (stance != nullptr && stance->GetCeaseFire() <= 0)
        {
            float score = 0.0f;
            // A camouflaged holder gives itself away only for a target worth it. With a priority
            // of 10, a score of 8 is refused and a score of 10 is accepted. This scoring can draw
            // jitter as well.
            if (!ScoreEntity(*weapon, *target, score) ||
                GetCamouflageAttackPriority(*holder) > score)
            {
                return false;
            }
        }
    }
    return true;
}

// Looks up the target's armour type in the weapon's damage table. If that gives nothing, it asks
// whether an occupant could be hurt instead.
bool CanWeaponDamageEntity(const Weapon* weapon, const Entity* entity)
{
    if (weapon == nullptr)
    {
        return false;
    }
    const WeaponFamilyBag* family = FamilyOf(*weapon);
    const WeaponDamageBag* damage = family != nullptr ? family->damageBag : nullptr;
    if (damage == nullptr)
    {
        const PropertyBagGroup* group = weapon->GetWeaponGroup();
        const std::string name = group != nullptr ? group->GetFilename() : std::string();
        // The insert succeeds once for each name, so a weapon is traced a single time however
        // often it is asked about.
        if (TracedWeaponsWithoutDamage().insert(name).second)
        {
            dbTracef("SIM -- No weapon damage: \"%s\", \"%s\"", name.c_str(),
                     group != nullptr ? group->GetSourcePath().c_str() : "");
        }
    }
    if (entity == nullptr || entity->GetController() == nullptr)
    {
        return false;
    }
    const auto* type = ExtensionCast<const TypeExt*>(entity->GetController()->QI(EXTID_Type));
    if (type == nullptr)
    {
        return false;
    }
    if (damage == nullptr)
    {
        return true;  // no damage type: multiplier 1 against everything
    }
    const uint32_t armour = type->GetArmorType();
    // An armour type beyond the table counts as damageable: with four multipliers, type 6 passes.
    // Inside the table, a multiplier of 0 or less means no damage.
    if (armour >= damage->armourDamageMultipliers.size() ||
        damage->armourDamageMultipliers[armour] > 0.0f)
    {
        return true;
    }
    // The damage table was reached through the family, so the family is not null here.
    if (!family->attacksOccupants)
    {
        return false;
    }
    const HoldExt* hold = GetEntityHoldExt(entity);
    // A hold that the weapon cannot hurt is still worth attacking if it can hurt somebody inside.
    if (HasHoldExtInfo(entity) && hold != nullptr && hold->HasHeldSquad() && g_World != nullptr)
    {
        for (uint32_t squadID : hold->GetHeldSquadIDs())
        {
            const Squad* held = g_World->GetSquadFromID(squadID);
            for (const Entity* occupant : GetSquadMembers(held, false))
            {
                // The call repeats the whole test for the occupant and goes deeper only if that
                // occupant holds squads itself. One that can be hurt is enough.
                if (CanWeaponDamageEntity(weapon, occupant))
                {
                    return true;
                }
            }
        }
    }
    return false;
}

bool IsWithinDistanceOfTarget(const Target& target, const Entity* entity, float distance)
{
    if (entity == nullptr)
    {
        return false;
    }
    // For a squad, one member within the distance is enough; other kinds are measured to the
    // target's single position.
    if (target.GetKind() == Target::TK_Squad)
    {
        return AnySquadMember(
            target.GetSquad(), false,
            [entity, distance](const Entity* member)
            { return IsWithinDist(entity->GetPosition(), member->GetPosition(), distance); });
    }
    return IsWithinDist(entity->GetPosition(), target.GetPosition(), distance);
}

// An empty target gives true, as there is nothing to be in range of. Otherwise one member in range
// of its own primary weapon makes it false.
bool NoMemberInWeaponRange(const Squad* squad, const Target& target)
{
    if (IsEmpty(target))
    {
        return true;
    }
    return !AnySquadMember(squad, false,
                           [&target](const Entity* member)
                           {
                               const CombatExt* combat = CombatExt::Of(*member);
                               if (combat == nullptr)
                               {
                                   // A member without a combat extension cannot bring the target
                                   // into range.
                                   return false;
                               }
                               const WeaponHardPoint* primary = combat->GetPrimaryHardpoint();
                               const Weapon* weapon =
                                   primary != nullptr ? primary->GetCurrentWeapon() : nullptr;
                               // A member without a primary weapon is still asked, with a range of
                               // 0.
                               const float range = weapon != nullptr ? weapon->GetMaxRange() : 0.0f;
                               return IsWithinDistanceOfTarget(target, member, range);
                           });
}

bool IsCurrentWeaponTargetInRange(const Entity* entity)
{
    const CombatExt* combat = entity != nullptr ? CombatExt::Of(*entity) : nullptr;
    const WeaponHardPoint* ranged = combat != nullptr ? combat->FindRangedHardpoint() : nullptr;
    const Weapon* weapon = ranged != nullptr ? ranged->GetCurrentWeapon() : nullptr;
    // True also stands for nothing to judge: no entity, no ranged weapon or no target. A caller
    // cannot take it as proof that a target exists.
    if (weapon == nullptr || IsEmpty(weapon->GetTarget()))
    {
        return true;
    }
    // A weapon was found through the entity, so the entity is not null here.
    return IsWithinDist(entity->GetPosition(), weapon->GetTarget().GetPosition(),
                        weapon->GetMaxRange());
}
