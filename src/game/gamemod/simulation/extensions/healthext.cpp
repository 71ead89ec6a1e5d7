/*
 * Keeps an entity's hit points and carries it from a hit through death to the rewards. Damage
 * enters at ApplyDamage, changes the hit points through SetHealth and ends in Kill, which leads
 * either to unconsciousness or to the final death. The execute event runs Step, which refreshes
 * the cached maximum and regeneration, heals or drains, and counts the timers down. Visuals learn
 * of changes through animator variables. Two things are deferred: a rebuild waits in a queue for
 * RunPendingEntityRebuilds, and loaded hit points wait for the game-loaded event.
 */
#include "game/gamemod/simulation/extensions/healthext.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/controller/extensioncast.h"
#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/world.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/abilities/ability.h"
#include "game/gamemod/simulation/abilities/abilityowners.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/actions/levelinglookups.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/animator/modactor.h"
#include "game/gamemod/simulation/combat/extremedeath.h"
#include "game/gamemod/simulation/controllers/modsquadcontroller.h"
#include "game/gamemod/simulation/controllers/spawnhelpers.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/events/modevents.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/abilityext.h"
#include "game/gamemod/simulation/extensions/attributionext.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/extensions/squadabilityext.h"
#include "game/gamemod/simulation/extensions/squadenergyext.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/extensions/squadupgradeext.h"
#include "game/gamemod/simulation/extensions/walkablesurfaceext.h"
#include "game/gamemod/simulation/extensions/wargeardropext.h"
#include "game/gamemod/simulation/hold/hold.h"
#include "game/gamemod/simulation/hold/holdqueries.h"
#include "game/gamemod/simulation/hold/holdslotmanager.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/propertybags/combatinfo.h"
#include "game/gamemod/simulation/propertybags/costextinfo.h"
#include "game/gamemod/simulation/propertybags/extremedeathextinfo.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/fogofwarinfo.h"
#include "game/gamemod/simulation/propertybags/healthextinfo.h"
#include "game/gamemod/simulation/propertybags/holdextinfo.h"
#include "game/gamemod/simulation/propertybags/leaderextinfo.h"
#include "game/gamemod/simulation/propertybags/levelingbase.h"
#include "game/gamemod/simulation/propertybags/levelingextinfo.h"
#include "game/gamemod/simulation/propertybags/levelxptable.h"
#include "game/gamemod/simulation/propertybags/requirementchecks.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/queries/unitclassifiers.h"
#include "game/gamemod/simulation/states/statedead.h"
#include "game/gamemod/simulation/states/stateunconscious.h"
#include "game/gamemod/simulation/weapon/weaponservices.h"
#include "shared/assist/stringformat.h"

namespace
{

// The entity's look variables go through its actor, which keeps them and tells them again to a
// visual made later (an entity's health is set before it spawns); an entity without an actor
// sends them as they are.
void TellVariable(const Entity& entity, std::string_view name, float value)
{
    if (ModActor* actor = ModActor::Of(entity))
    {
        actor->SetVariable(name, value);
        return;
    }
    AnimatorDispatch::Instance().SetVariable(entity.GetID(), name, value, false);
}

void TellText(const Entity& entity, std::string_view name, std::string_view text)
{
    if (ModActor* actor = ModActor::Of(entity))
    {
        actor->SetKeyVariable(name, text);
        return;
    }
    AnimatorDispatch::Instance().SetTextVariable(entity.GetID(), name, text);
}
// The lowest maximum GetMaxHealth caches for ordinary values. It keeps the many divisions by the
// maximum away from zero when a modifier takes the hit points down to nothing.
constexpr float kMinMaxHealth = 0.000001f;
constexpr uint32_t kKillActionFlags = 3;
constexpr float kDefaultHitpoints = 50.0f;
constexpr uint32_t kHealthMaximumModifier = 0;
constexpr uint32_t kHealthRegenerationModifier = 1;
constexpr uint32_t kResourceGrantedModifier = 54;
constexpr uint32_t kEnergyBufferSquadModifier = 13;
constexpr int32_t kStateDead = 1;
constexpr int32_t kStateOutOfControl = 12;
// The two kinds OnModEvent handles. A further kind has to be added here as well, since the
// constructor attaches with this mask.
constexpr uint32_t kModEventMask = ModEvent_ModifiersChanged | ModEvent_SyncKillFinished;
// Game-type bits.
constexpr uint32_t kSurvivalGames = 0x60;
constexpr uint32_t kCampaignGames = 0x0A;
constexpr uint32_t kSkirmishGames = 0x14;

// Indexed by the destruction state, so the order must follow the DS_ values from DS_Healthy to
// DS_Wreck. LoadExt refuses states outside that range, which would index past the end.
const char* const kDamageStateKeys[] = {"healthy", "light_damage", "heavy_damage", "wreck"};

// Holds the id and not a pointer, because the entity may be gone by the time the queue is run.
struct PendingRebuild
{
    uint32_t entityID = 0;
    const PropertyBagGroup* blueprint = nullptr;
};
// Filled during a step, emptied by RunPendingEntityRebuilds; one simulation thread.
std::vector<PendingRebuild>& PendingRebuilds()
{
    static std::vector<PendingRebuild> s_pending;
    return s_pending;
}

// Ids are stored and resolved anew at each use, since the entity may have left the world
// meanwhile. Id 0 stands for none, and callers must expect null.
Entity* FindEntity(uint32_t id)
{
    return id != 0 && g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr;
}

Squad* FindSquad(uint32_t id)
{
    return id != 0 && g_World != nullptr ? g_World->GetSquadFromID(id) : nullptr;
}

const Player* FindPlayer(uint32_t id)
{
    return Player::IsValidID(id) && g_World != nullptr ? g_World->GetPlayerFromID(id) : nullptr;
}

// The entity (or its squad) fought within the combat tuning's in-combat time, or a close enemy
// of its squad stands within the in-combat radius.
bool IsEntityInCombatNearby(const Entity& entity)
{
    const ModTuning::CombatInfo* combat = GetCombatInfo();
    const int32_t window = combat != nullptr ? combat->inCombatTime : 20;
    const float radius = combat != nullptr ? combat->inCombatRadius : 25.0f;
    if (IsEntityInCombatWithin(window, &entity))
    {
        return true;
    }
    const Squad* squad = FindSquad(entity.GetSquadID());
    const auto* controller = squad != nullptr
                                 ? dynamic_cast<const ModSquadController*>(squad->GetController())
                                 : nullptr;
    if (controller == nullptr)
    {
        return false;
    }
    for (uint32_t id : controller->GetCloseEnemies().GetIDs())
    {
        const Entity* enemy = FindEntity(id);
        if (enemy == nullptr)
        {
            continue;
        }
        // Only the ground distance counts; height is ignored. Squares are compared to spare a
        // root: with radius 25, an enemy 15 and 20 away along the two axes gives 225 + 400 = 625
        // and is still within.
        const float dx = enemy->GetPosition().x - entity.GetPosition().x;
        const float dz = enemy->GetPosition().z - entity.GetPosition().z;
        if (dx * dx + dz * dz <= radius * radius)
        {
            return true;
        }
    }
    return false;
}

bool HasBag(const Entity& entity, const char* bag)
{
    return BlueprintAccess::Instance().HasBag(entity.GetBlueprint(), bag);
}

HealthExt* HealthOf(const Entity* entity)
{
    return QueryEntityExt0(entity);
}

Leveling::LevelingBase* SquadLeveling(const Squad* squad)
{
    return ExtensionCast<Leveling::LevelingBase*>(GetSquadLevelingExt(squad));
}

// The levelling record that sets the entity's health: its squad's level when the squad levels,
// else its own level above 0 when it has no squad; null without levelling or a levelling bag.
// `info`: the entity's levelling bag, if any.
const AttribLevelRow* LevelRowOf(const Entity& entity, const LevelingExtInfo* info)
{
    if (info == nullptr || info->rows.empty())
    {
        return nullptr;
    }
    // A squad decides the matter even when it does not level: the entity's own level is then not
    // consulted, and null sends the callers back to the plain blueprint values.
    if (const Squad* squad = FindSquad(entity.GetSquadID()))
    {
        const Leveling::LevelingBase* leveling = SquadLeveling(squad);
        return leveling != nullptr ? &info->GetAttribLevel(leveling->GetLevel()) : nullptr;
    }
    const auto* leveling =
        dynamic_cast<const Leveling::LevelingBase*>(GetEntityLevelingExt(&entity));
    // At level 0 an entity outside a squad keeps its blueprint values; a squad's level 0, by
    // contrast, does select a record above.
    return leveling != nullptr && leveling->GetLevel() > 0
               ? &info->GetAttribLevel(leveling->GetLevel())
               : nullptr;
}

bool IsOwnedOrAllied(uint32_t playerID, uint32_t ownerID)
{
    return ModMatchRules::Instance().IsOwnedOrAllied(playerID, ownerID);
}
}  // namespace

// The entity starts at full hit points, and m_currentMaxHealth takes the same number so that Step
// sees no changed maximum to rescale by. It is copied from m_health, so m_health has to be
// declared before it.
HealthExt::HealthExt(EntityController& controller)
    : EntityExtension(controller, EXTF_ExecuteAtStart),
      m_health(GetMaxHealth()),
      m_currentMaxHealth(m_health)
{
    const Entity& entity = GetEntity();
    const bool posture = HasBag(entity, "posture_ext");
    const bool structure = HasBag(entity, "structure_ext");
    // A history is kept for posture movers that are not structures, and for posture or structure
    // entities that also have a spawner. A plain structure has none, and AwardKillExperience then
    // credits the squad of the last attacker alone.
    m_hasDamageHistory = (posture && HasBag(entity, "moving_ext") && !structure) ||
                         ((posture || structure) && HasBag(entity, "spawner_ext"));
    // Both lists are bounded: taken whole now, so hits allocate nothing.
    if (m_hasDamageHistory)
    {
        m_damageHistory.reserve(kMaxDamageRecords);
    }
    m_attackerSquads.reserve(kMaxAttackerSquads);
    GetRegeneration();
    // Any negative death time becomes -1, the lowest value LoadExt accepts back from a save.
    m_deathSeconds = Info().deathTime < 0 ? -1 : Info().deathTime;
    controller.AttachModObserver(this, kModEventMask);
    Reset();
}

// Undoes the attachment made in the constructor; without it the controller would be left holding a
// pointer to a destroyed observer.
HealthExt::~HealthExt()
{
    GetController().DetachModObserver(this);
}

std::unique_ptr<Extension> HealthExt::Make(EntityController& controller,
                                           const EntityExtensionEntry&)
{
    return std::make_unique<HealthExt>(controller);
}

int32_t HealthExt::GetExtensionID() const
{
    return EXTID_Health;
}

const HealthExtInfo* HealthExt::FindInfo() const
{
    // Read from the blueprint itself: the entity's controller is not set yet while its
    // extensions are built.
    const PropertyBagGroup* blueprint = GetEntity().GetBlueprint();
    // Both bag pointers are looked up together, and only when the stamp asks for it, so the
    // frequent calls stay cheap. A blueprint that has not finished loading gives null for both,
    // and Info then answers with default values.
    if (m_infoStamp.Renew(blueprint))
    {
        const bool complete = blueprint != nullptr && blueprint->IsLoadComplete();
        m_info = complete ? QueryHealthExtInfo(*blueprint) : nullptr;
        m_levelingInfo = complete && blueprint->GetType() == BGT_Entity
                             ? GetLevelingExtInfo(*blueprint)
                             : nullptr;
    }
    return m_info;
}

const LevelingExtInfo* HealthExt::FindLevelingInfo() const
{
    // Called for its side effect: it renews m_levelingInfo along with m_info, so the pointer
    // returned next belongs to the present blueprint.
    FindInfo();
    return m_levelingInfo;
}

const HealthExtInfo& HealthExt::Info() const
{
    // A default record stands in when there is no bag, which lets callers read settings without a
    // null check. Code that must tell a missing bag from a default one uses FindInfo.
    static const HealthExtInfo s_none;
    const HealthExtInfo* info = FindInfo();
    return info != nullptr ? *info : s_none;
}

Squad* HealthExt::GetSquad() const
{
    return FindSquad(GetEntity().GetSquadID());
}

void HealthExt::MarkAttackedNow()
{
    m_inCombatTime = Now();
    m_beAttackedTime = Now();
}

void HealthExt::MarkAttackingNow()
{
    m_inCombatTime = Now();
    m_doAttackTime = Now();
}

int32_t HealthExt::Now() const
{
    return g_World != nullptr ? static_cast<int32_t>(g_World->GetTick()) : 0;
}

// Step switches its own execution off when an idle entity has nothing left to do. Changes that
// need Step again, such as a new modifier, a kill or a revival, therefore go through here.
void HealthExt::EnableExecute()
{
    GetController().EnableExtensionExecute(EXTID_Health);
}

// ---- hit points ----

float HealthExt::GetMaxHealth() const
{
    // The result is kept until InvalidateCaches puts the sentinel back, so a changed level,
    // modifier or owner shows only after that. The base comes from the level record or the
    // blueprint, then modifiers apply, then the owner's multiplier: 200 hit points without
    // modifiers and a multiplier of 1.5 give 300.
    if (m_cachedMaxHealth == kMaxHealthNotCached)
    {
        const AttribLevelRow* row = LevelRowOf(GetEntity(), FindLevelingInfo());
        const float hitpoints = row != nullptr ? row->health
                                               : BlueprintAccess::Instance().GetValue(
                                                     GetEntity().GetBlueprint(), "health_ext",
                                                     "hitpoints", kDefaultHitpoints);
        float modified = BlueprintCostModifiers::Instance().ModifyEntityValue(
            hitpoints, &GetEntity(), kHealthMaximumModifier);
        const uint32_t owner = GetEntity().GetOwnerID();
        if (FindPlayer(owner) != nullptr)
        {
            modified *= ModMatchRules::Instance().GetPlayerHealthMultiplier(owner);
        }
        m_cachedMaxHealth = std::max(modified, kMinMaxHealth);
    }
    return m_cachedMaxHealth;
}

float HealthExt::GetRegeneration() const
{
    if (m_cachedRegeneration == kMaxHealthNotCached)
    {
        const HealthExtInfo& info = Info();
        const float unconscious =
            m_isUnconscious ? info.regenerationWhileUnconsciousMultiplier : 1.0f;
        // At zero hit points there is no regeneration, so a corpse does not heal itself. The
        // exception is an unconscious entity whose multiplier is above 0, which can recover.
        if (m_health <= 0.0f && !(m_isUnconscious && unconscious > 0.0f))
        {
            m_cachedRegeneration = 0.0f;
        }
        else
        {
            // A multiplier of 1 could not change the result, so the combat check, which may walk
            // all close enemies, is skipped for it.
            const float inCombat =
                info.regenerationInCombatMultiplier != 1.0f && IsEntityInCombatNearby(GetEntity())
                    ? info.regenerationInCombatMultiplier
                    : 1.0f;
            const BlueprintCostModifiers& modifiers = BlueprintCostModifiers::Instance();
            // The order differs between the branches. A level record's rate is modified first and
            // then multiplied; the blueprint's rate is multiplied first and then modified. If a
            // modifier added 2 to a rate of 4 with a multiplier of 0.5, the first way would give 3
            // and the second 4.
            if (const AttribLevelRow* row = LevelRowOf(GetEntity(), FindLevelingInfo()))
            {
                m_cachedRegeneration =
                    modifiers.ModifyEntityValue(row->healthRegeneration, &GetEntity(),
                                                kHealthRegenerationModifier) *
                    unconscious * inCombat;
            }
            else
            {
                m_cachedRegeneration =
                    modifiers.ModifyEntityValue(info.regeneration * unconscious * inCombat,
                                                &GetEntity(), kHealthRegenerationModifier);
            }
        }
    }
    return m_cachedRegeneration;
}

// Drops both values and computes them again at once, so later readers share one pair until the
// next call. Anything that must react to a changed modifier or level has to come after this.
void HealthExt::InvalidateCaches()
{
    m_cachedMaxHealth = kMaxHealthNotCached;
    m_cachedRegeneration = kMaxHealthNotCached;
    GetMaxHealth();
    GetRegeneration();
}

// The usual way to change hit points: it clamps to the range from 0 to the maximum, treats a value
// that is not a number as 0, and tells the visuals and the destruction state. With a maximum of
// 100, a request for 130 gives 100. Reaching 0 here does not kill; ApplyDamage calls Kill itself
// afterwards.
void HealthExt::SetHealth(float health)
{
    if (GetController().IsEnabledExtension(EXTID_Health))
    {
        EnableExecute();
    }
    const float before = m_health;
    const float value = std::clamp(std::isnan(health) ? 0.0f : health, 0.0f, GetMaxHealth());
    if (value != m_health)
    {
        m_health = value;
        UpdateHealthVariables();
    }
    // Only a rise that ends exactly at the maximum counts, so setting full hit points on an entity
    // that already has them records nothing. The equality is exact because the clamp above returns
    // the maximum itself.
    if (!Info().rebuiltEntity.empty() && m_health > before && m_health == GetMaxHealth())
    {
        RecordRebuild();
    }
    // While the entity is being built its destruction state stands still; EndUnderConstruction
    // brings it up to date.
    if (!m_underConstruction)
    {
        UpdateDestructionState();
    }
}

void HealthExt::Heal(float amount)
{
    // Heals no further than the maximum: at 90 of 100, an amount of 25 adds 10. A negative amount,
    // or one that is not a number, fails the test below and changes nothing.
    const float added = std::min(amount, GetMaxHealth() - m_health);
    if (added > 0.0f)
    {
        SetHealth(m_health + added);
    }
}

void HealthExt::Repair(float amount)
{
    Heal(amount);
    if (Info().canRepair)
    {
        // Step takes one off at each execution, so the mark outlasts the next step and is gone
        // after the second. Repairs that come each step keep it above zero without a gap.
        m_underRepairCount = 2;
    }
}

void HealthExt::UpdateHealthVariables()
{
    const float ratio = std::min(m_health / GetMaxHealth(), 1.0f);
    // An entity able to go unconscious has its kind of death named before the zero "Health" is
    // sent below.
    if (ratio <= 0.0f && m_useUnconscious)
    {
        TellText(GetEntity(), "death_type", "knocked_out");
    }
    // An unconscious entity shows 0 however far it has healed; the true ratio is sent again once
    // Revive has cleared the flag.
    TellVariable(GetEntity(), "Health", m_isUnconscious ? 0.0f : ratio);
}

void HealthExt::UpdateDestructionState()
{
    const float ratio = m_health / GetMaxHealth();
    // Of 100 hit points, 70 are healthy, 50 light damage, 30 heavy damage, and only 0 is a wreck.
    // The tests run from the bottom up, so a limit value such as 0.66 belongs to the worse state.
    const int32_t state = ratio <= 0.0f    ? DS_Wreck
                          : ratio <= 0.33f ? DS_HeavyDamage
                          : ratio <= 0.66f ? DS_LightDamage
                                           : DS_Healthy;
    if (state != m_destructionState)
    {
        ChangeDestructionState(state);
    }
}

void HealthExt::ChangeDestructionState(int32_t state)
{
    // The state is stored before anyone is told, so that code called from here which asks for it
    // reads the new one.
    m_destructionState = state;
    // Posture movers are left out: they do not get "damage_state" when their hit points cross a
    // limit.
    if (!IsEntityPostureMover(&GetEntity()))
    {
        TellText(GetEntity(), "damage_state", kDamageStateKeys[state]);
    }
    // A hold's slots close or open by the damage their markers name.
    if (HoldExt* hold = GetEntityHoldExt(&GetEntity()))
    {
        hold->GetHold().GetSlots().OnDestructionLevelChanged(state);
    }
    // A walkable surface loses the parts its damage takes away.
    if (WalkableSurfaceExt* surface = WalkableSurfaceExt::Of(GetEntity()))
    {
        surface->SetDamageLevel(state);
    }
    // Comes last, once the hold's slots and the walkable surface have taken the new state.
    GetEntity().UpdateCollisionProxy();
}

// Only queues the replacement. This runs inside the entity's own SetHealth, and deleting the
// entity here would destroy the object whose method is still running.
void HealthExt::RecordRebuild()
{
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    const PropertyBagGroup* blueprint =
        groups != nullptr ? groups->GetGroup(Info().rebuiltEntity) : nullptr;
    if (blueprint == nullptr)
    {
        return;  // a name that names no blueprint leaves the entity as it is
    }
    std::vector<PendingRebuild>& pending = PendingRebuilds();
    const uint32_t id = GetEntity().GetID();
    // One entry for each entity is enough: if it is damaged and healed to full again before the
    // queue is run, it must not be replaced twice.
    if (std::none_of(pending.begin(), pending.end(),
                     [id](const PendingRebuild& p) { return p.entityID == id; }))
    {
        pending.push_back({id, blueprint});
    }
}

// Gives null at whichever link is missing: the entity, its controller or the extension. Callers
// can thus pass the result of a failed lookup straight on.
HealthExt* QueryEntityExt0(const Entity* entity)
{
    const EntityController* controller = entity != nullptr ? entity->GetController() : nullptr;
    return controller != nullptr ? ExtensionCast<HealthExt*>(controller->QI(EXTID_Health))
                                 : nullptr;
}

void RunPendingEntityRebuilds(World& world)
{
    std::vector<PendingRebuild> pending;
    // The queue is swapped out before the loop. Rebuilds recorded while new entities are created
    // go to the fresh queue and wait for the next run, and the vector being walked does not change
    // underneath.
    pending.swap(PendingRebuilds());
    for (const PendingRebuild& rebuild : pending)
    {
        Entity* old = world.GetEntityFromID(rebuild.entityID);
        if (old == nullptr)
        {
            continue;
        }
        const HealthExtInfo* info = GetEntityHealthExtInfo(old);
        const uint32_t owner =
            info != nullptr && info->keepWreckOwnership ? old->GetOwnerID() : Player::InvalidID;
        // Owner, position and heading are copied now, because the old entity cannot be read after
        // DeleteEntity. Without keepWreckOwnership the new entity belongs to no player.
        const Math::Vector3f position = old->GetPosition();
        const Math::Vector3f heading = old->GetHeading();
        world.DeleteEntity(rebuild.entityID);
        Entity* rebuilt = world.CreateEntity(rebuild.blueprint, owner, position);
        if (rebuilt == nullptr)
        {
            continue;
        }
        rebuilt->SetHeading(heading);
        // Set before SpawnEntity, so that the entity counts as alive while it is being spawned.
        rebuilt->SetEntityFlag(Entity::EF_Alive);
        world.SpawnEntity(*rebuilt, position);
        if (HealthExt* health = HealthOf(rebuilt))
        {
            // The replacement comes finished: ending construction sends its true hit points and
            // destruction state to the visuals.
            health->EndUnderConstruction();
        }
    }
}

size_t GetPendingEntityRebuildCount()
{
    return PendingRebuilds().size();
}

// ---- damage ----

void HealthExt::ApplyDamage(float damage, int32_t deathKind, Entity* attacker,
                            const PropertyBagGroup* attackInfo)
{
    // Such a value would make the comparisons below fail unpredictably and could reach the hit
    // points, so the hit is dropped before anything is recorded.
    if (std::isnan(damage))
    {
        return;
    }
    // Noted ahead of the early returns, so that even a hit which does no harm updates who attacked
    // last. A null attacker leaves the previous one in place.
    if (attacker != nullptr)
    {
        SetLastAttacker(attacker);
    }
    const float before = m_health;
    const float maximum = GetMaxHealth();
    const float ratio = std::min(before / maximum, 1.0f);
    // In this state the hit points are left alone, yet the damage still earns the squad its
    // points.
    if (GetController().IsTopStateActive(kStateOutOfControl) != nullptr)
    {
        AddLimitBreakPoints(damage);
        return;
    }

    // The invulnerability floor.
    const float floor = GetInvulnerableMinCap();
    // The hit is cut so that it ends on the floor. With a maximum of 200, 120 hit points and a
    // floor of 0.5, a hit of 50 would end at 0.35, so it is cut to 120 - 100 = 20. At or below the
    // floor nothing is left to cut, and the hit only earns points.
    if (floor > 0.0f && ratio - damage / maximum <= floor)
    {
        const float cut = before - floor * maximum;
        if (cut <= 0.0f)
        {
            AddLimitBreakPoints(damage);
            return;
        }
        damage = cut;
    }

    // A leader that shares damage passes a hit that would bring it to 1 or less to a mate.
    Squad* squad = GetSquad();
    const LeaderExtInfo* leader = QueryLeaderExtInfo(*GetEntity().GetBlueprint());
    // The limit is one hit point above death: a leader at 30 passes on a hit of 29, but takes one
    // of 28 himself.
    if (leader != nullptr && leader->shareDamage && damage > 0.0f && damage >= m_health - 1.0f &&
        squad != nullptr)
    {
        for (uint32_t id : squad->GetMemberIDs())
        {
            Entity* mate = FindEntity(id);
            HealthExt* mateHealth = HealthOf(mate);
            // The null test on the mate's health also guards the blueprint access after it, since
            // HealthOf gives null for a missing entity. Other leaders are skipped, so a shared hit
            // is not passed on a second time.
            if (mate != &GetEntity() && mateHealth != nullptr &&
                QueryLeaderExtInfo(*mate->GetBlueprint()) == nullptr)
            {
                // The mate goes through the whole method itself, with its own floor, shield and
                // possible death. The kind of death is not handed on; 0 is passed instead.
                mateHealth->ApplyDamage(damage, 0, attacker, attackInfo);
                // The leader's call goes on with 0 damage, so he still counts as attacked and the
                // attacking squad is still noted, while his hit points stay.
                damage = 0.0f;
                break;
            }
        }
    }

    // From here on the hit can cost hit points and kill, which needs a living entity. Kill tests
    // the same flag again.
    if (!GetEntity().HasEntityFlag(Entity::EF_Alive))
    {
        return;
    }

    // A squad in a hold takes the hold's share.
    if (IsSquadInHold(squad))
    {
        if (const HoldExtInfo* hold =
                GetEntityHoldExtInfo(GetSquadHoldableExt(squad)->GetHoldEntity()))
        {
            damage *= hold->squadDamageMultiplier;
        }
    }
    // Counted after the hold's share but before the protections and the shield, so damage which
    // the squad's energy then absorbs still earns points.
    AddLimitBreakPoints(damage);

    // Sync kills (either side of one, and going down unconscious) and special attacks never
    // kill: a hit leaves at least 0.01 (or 0 when the hit points are below that already).
    const auto protect = [&damage, before](const char* factorKey)
    {
        // With 50 hit points and a factor of 0.5, a hit of 80 becomes 40, while a hit of 200
        // becomes 100 and is then held at 49.99. The outer maximum keeps the damage from turning
        // negative when fewer than 0.01 hit points are left.
        const float factor = BlueprintAccess::Instance().GetTuningValue("combat", factorKey, 1.0f);
        damage = std::max(0.0f, std::min(damage * factor, before - 0.01f));
    };
    if (IsEntityInMeleeStrikeOrDowning(GetEntity()))
    {
        protect("damage_taken_during_sync_kills");
    }
    // Not an alternative to the case above: when both hold, both factors apply one after the
    // other.
    if (IsEntityInMeleeSpecialAttack(GetEntity()))
    {
        protect("damage_taken_during_special_attacks");
    }
    // Comes before the shield, so an entity whose squad absorbs the entire hit still counts as
    // being in combat.
    MarkAttackedNow();
    damage = AbsorbWithEnergy(damage);

    // Never more than the hit points left. A lethal hit therefore subtracts the value from itself
    // and gives exactly 0, on which the test for death below relies.
    const float applied = std::min({damage, before, m_health});
    if (applied > 0.0f)
    {
        SetHealth(m_health - applied);
    }
    // Called even when nothing was lost; the record takes its damage from the difference to the
    // earlier hit points.
    RecordDamage(before);
    NoteAttackerSquad();
    // Only the step that brings the hit points to 0 kills.
    if (m_health == 0.0f && before > 0.0f)
    {
        // Tested before Kill, while the squad is still as it was when the hit landed. The credit
        // goes to the recorded player, who may differ from the attacker's owner.
        if (IsSquadRetreating(squad))
        {
            ModMatchRules::Instance().CheckRetreatingKillAchievement(m_lastAttackerPlayerID,
                                                                     GetEntity());
        }
        Kill(deathKind, attacker, attackInfo, true, false);
    }
}

// The energy a hit point of damage costs the squad's shield: 1 while the squad's energy
// buffer modifier is switched on, else the modifier's value; 0 or less means no shield.
float HealthExt::EnergyShieldFactor(const Squad* squad)
{
    const BlueprintCostModifiers& modifiers = BlueprintCostModifiers::Instance();
    if (modifiers.IsSquadModifierEnabled(squad, kEnergyBufferSquadModifier, false))
    {
        return 1.0f;
    }
    return modifiers.ModifySquadValue(0.0f, squad, kEnergyBufferSquadModifier);
}

// Spends the squad's energy and returns the damage that gets through. With a factor of 0.5, a hit
// of 40 needs 20 energy: a squad with 30 keeps 10 and takes nothing, while one with 10 pays for 20
// of the damage, is left without energy and lets 20 through.
float HealthExt::AbsorbWithEnergy(float damage)
{
    Squad* squad = GetSquad();
    if (!(damage > 0.0f) || squad == nullptr)
    {
        return damage;
    }
    const float factor = EnergyShieldFactor(squad);
    // The lookup gives a const pointer, but the shield has to take energy away, so constness is
    // dropped here.
    auto* energy = const_cast<SquadEnergyExt*>(GetSquadEnergyExt(squad));
    if (factor <= 0.0f || energy == nullptr)
    {
        return damage;
    }
    const float needed = damage * factor;
    if (energy->GetEnergy() >= needed)
    {
        energy->SetEnergy(energy->GetEnergy() - needed);
        return 0.0f;
    }
    damage -= energy->GetEnergy() / factor;
    energy->SetEnergy(0.0f);
    return std::max(damage, 0.0f);
}

void HealthExt::AddLimitBreakPoints(float damage)
{
    Squad* squad = GetSquad();
    SquadController* controller = squad != nullptr ? squad->GetController() : nullptr;
    auto* abilities = controller != nullptr
                          ? ExtensionCast<SquadAbilityExt*>(controller->QI(SEXTID_Ability))
                          : nullptr;
    // The negated comparison also turns away damage that is not a number. Entities without a
    // squad, or whose squad has no ability extension, gather nothing.
    if (abilities == nullptr || !(damage > 0.0f))
    {
        return;
    }
    // Points gather only while no running ability of the squad or of this entity spends them,
    // and while some listed ability that costs them passes its requirements for its owner.
    const AbilityExt* own = FindAbilityExt(&GetEntity());
    auto spending = [](const AbilityContainer& container)
    {
        return std::any_of(container.GetActive().begin(), container.GetActive().end(),
                           [](const std::unique_ptr<Ability>& ability)
                           {
                               return ability->GetAbilityState() == Ability::kRunning &&
                                      ability->GetBag().limitBreakPointsCost > 0.0f;
                           });
    };
    if (spending(abilities->GetAbilities()) || (own != nullptr && spending(own->GetAbilities())))
    {
        return;
    }
    auto reachable =
        [](const std::vector<const PropertyBagGroup*>& blueprints, const ConstOwnerPointer& owner)
    {
        return std::any_of(blueprints.begin(), blueprints.end(),
                           [&owner](const PropertyBagGroup* blueprint)
                           {
                               const AbilityBag* bag =
                                   blueprint != nullptr ? RequireAbilityBag(*blueprint) : nullptr;
                               return bag != nullptr && bag->limitBreakPointsCost > 0.0f &&
                                      CheckAbilityRequirements(bag, owner);
                           });
    };
    // The squad's abilities are tested with the squad as owner, the entity's own with the entity.
    // Whichever passes, the points go into the squad's pool, one for each point of damage handed
    // in.
    if (reachable(abilities->GetAbilityBlueprints(), ConstOwnerPointer(squad)) ||
        (own != nullptr && reachable(own->GetAbilityBlueprints(), ConstOwnerPointer(&GetEntity()))))
    {
        abilities->AddLimitBreakPoints(damage);
    }
}

void HealthExt::RecordDamage(float before)
{
    if (!m_hasDamageHistory)
    {
        return;
    }
    const Entity* attacker = FindEntity(m_lastAttackerID);
    DamageRecord record;
    record.attackerEntityID = attacker != nullptr ? attacker->GetID() : 0;
    record.attackerSquadID = attacker != nullptr ? attacker->GetSquadID() : 0;
    // Measured from the hit points and not from the incoming damage, so whatever the floor, the
    // protections or the shield took away does not count towards a share of the experience.
    record.damageDone = before - m_health;
    record.healthAfter = m_health;
    record.time = Now();
    if (!m_damageHistory.empty())
    {
        DamageRecord& newest = m_damageHistory.front();
        // Hits by one attacker in the same tick share a record: two hits of 5 become one of 10
        // with the lower remaining hit points. This keeps a rapid weapon from pushing the others
        // out of the bounded list.
        if (newest.attackerEntityID == record.attackerEntityID &&
            newest.attackerSquadID == record.attackerSquadID && newest.time == record.time)
        {
            newest.damageDone += record.damageDone;
            newest.healthAfter = std::min(newest.healthAfter, record.healthAfter);
            return;
        }
    }
    // Makes room by dropping the oldest record, which is at the back. The size stays within the
    // reserved limit.
    if (m_damageHistory.size() >= kMaxDamageRecords)
    {
        m_damageHistory.resize(kMaxDamageRecords - 1);
    }
    // The newest goes to the front.
    m_damageHistory.push_back(record);
    // Brings the record just appended to the front and moves the others back by one: B, C, A
    // becomes A, B, C. RecordDamage relies on this order when it looks at the front for the
    // newest.
    std::rotate(m_damageHistory.rbegin(), m_damageHistory.rbegin() + 1, m_damageHistory.rend());
}

void HealthExt::NoteAttackerSquad()
{
    const Entity* attacker = FindEntity(m_lastAttackerID);
    const uint32_t squadID = attacker != nullptr ? attacker->GetSquadID() : 0;
    if (squadID == 0)
    {
        return;
    }
    // The list has no duplicates and runs from the oldest attacker to the latest. With 3, 5, 7 in
    // it, a new attack by 5 gives 3, 7, 5. A squad not yet listed pushes out the front one when
    // the list is full.
    auto at = std::find(m_attackerSquads.begin(), m_attackerSquads.end(), squadID);
    if (at != m_attackerSquads.end())
    {
        m_attackerSquads.erase(at);
    }
    else if (m_attackerSquads.size() >= kMaxAttackerSquads)
    {
        m_attackerSquads.erase(m_attackerSquads.begin());
    }
    else if (m_attackerSquads.capacity() == 0)
    {
        m_attackerSquads.reserve(kMaxAttackerSquads);  // once, not as the list grows
    }
    m_attackerSquads.push_back(squadID);
}

// A forecast that changes nothing. It repeats the shield and leader steps of ApplyDamage without
// spending energy or passing the hit on, so a change to those steps there has to be made here too.
bool HealthExt::WouldBeLethal(float damage) const
{
    if (IsEntityInvincibleToTeamWeapons(&GetEntity()))
    {
        return false;
    }
    float left = damage;
    const Squad* squad = GetSquad();
    const float factor = squad != nullptr ? EnergyShieldFactor(squad) : 0.0f;
    const SquadEnergyExt* energy = GetSquadEnergyExt(squad);
    if (energy != nullptr && factor > 0.0f && damage > 0.0f)
    {
        left = energy->GetEnergy() >= damage * factor
                   ? 0.0f
                   : std::max(damage - energy->GetEnergy() / factor, 0.0f);
    }
    // Damage equal to the hit points is lethal: what remains after the shield is compared, and 50
    // against 50 passes on to the leader test.
    if (left < m_health)
    {
        return false;
    }
    const LeaderExtInfo* leader = QueryLeaderExtInfo(*GetEntity().GetBlueprint());
    if (leader != nullptr && leader->shareDamage && squad != nullptr)
    {
        for (uint32_t id : squad->GetMemberIDs())
        {
            const Entity* mate = FindEntity(id);
            if (mate != &GetEntity() && HealthOf(mate) != nullptr &&
                QueryLeaderExtInfo(*mate->GetBlueprint()) == nullptr)
            {
                // A mate without a leader bag would take the hit in the leader's place, so the
                // leader himself would live.
                return false;
            }
        }
    }
    return true;
}

void HealthExt::SetLastAttacker(const Entity* attacker)
{
    m_lastAttackerID = attacker != nullptr ? attacker->GetID() : 0;
    m_lastAttackerPlayerID = attacker != nullptr ? attacker->GetOwnerID() : Player::InvalidID;
    const EntityController* controller = attacker != nullptr ? attacker->GetController() : nullptr;
    const auto* attribution =
        controller != nullptr
            ? ExtensionCast<const AttributionExt*>(controller->QI(EXTID_Attribution))
            : nullptr;
    // A valid attributed player replaces the owner: an attacker owned by one player but attributed
    // to another earns the kill for the second.
    if (attribution != nullptr && Player::IsValidID(attribution->GetAttributedPlayerID()))
    {
        m_lastAttackerPlayerID = attribution->GetAttributedPlayerID();
    }
    if (attacker != nullptr)
    {
        if (HealthExt* own = HealthOf(attacker))
        {
            // Also stamps the attacker's own extension, so both sides of the hit know its time.
            own->m_doAttackTime = Now();
        }
    }
    // The squads in this entity's hold learn who attacked it.
    const HoldExt* hold = GetEntityHoldExt(&GetEntity());
    if (hold == nullptr)
    {
        return;
    }
    for (uint32_t squadID : hold->GetHeldSquadIDs())
    {
        for (Entity* member : GetSquadMembers(FindSquad(squadID), false))
        {
            if (HealthExt* health = HealthOf(member))
            {
                // The call repeats itself for a member that is a hold too, so squads nested deeper
                // learn of the attacker as well.
                health->SetLastAttacker(attacker);
            }
        }
    }
}

void HealthExt::AddDamageByKind(const PropertyBagGroup* kind, float value)
{
    if (kind != nullptr)
    {
        // Totals are kept by blueprint id; an id met for the first time starts at 0.
        m_damageByKind[kind->GetID()] += value;
    }
}

float HealthExt::GetDamageByKind(const PropertyBagGroup* kind) const
{
    auto at = kind != nullptr ? m_damageByKind.find(kind->GetID()) : m_damageByKind.end();
    return at != m_damageByKind.end() ? at->second : 0.0f;
}

// Lists are borrowed, not owned, and have to outlive their entry here. Adding the same list again
// does nothing, so one removal undoes any number of additions.
void HealthExt::AddExtraDeathActions(const ActionList* actions)
{
    if (actions != nullptr && std::find(m_extraDeathActions.begin(), m_extraDeathActions.end(),
                                        actions) == m_extraDeathActions.end())
    {
        m_extraDeathActions.push_back(actions);
    }
}

void HealthExt::RemoveExtraDeathActions(const ActionList* actions)
{
    auto at = std::find(m_extraDeathActions.begin(), m_extraDeathActions.end(), actions);
    if (at != m_extraDeathActions.end())
    {
        m_extraDeathActions.erase(at);
    }
}

// The share of the maximum below which hits cannot take the entity. A result of 1 makes it
// invulnerable, because ApplyDamage then finds nothing to cut; otherwise the temporary floor
// applies.
float HealthExt::GetInvulnerableMinCap() const
{
    const uint32_t owner = GetEntity().GetOwnerID();
    const bool selfInvulnerable = (ModMatchRules::Instance().GetGameType() & kSurvivalGames) != 0 &&
                                  Player::IsValidID(owner) &&
                                  ModMatchRules::Instance().IsPlayerSelfInvulnerable(owner);
    return Info().invincible || selfInvulnerable ? 1.0f : m_invulnerableBelow;
}

// With 0 ticks the counter stays at 0 and Step does not clear the floor, which then lasts until it
// is set again. With 3 ticks the third step clears it. The fraction is held between 0 and 1.
void HealthExt::SetInvulnerableBelow(float fraction, int32_t ticks)
{
    m_invulnerableBelow = std::clamp(fraction, 0.0f, 1.0f);
    m_invulnerableResetCounter = std::max(ticks, 0);
}

void HealthExt::BeginUnderConstruction()
{
    m_underConstruction = true;
    // While it is being built the entity is shown with full health, whatever its hit points are.
    TellVariable(GetEntity(), "Health", 1.0f);
}

// The flag is cleared first, then the true hit points are shown and the destruction state that was
// held back is caught up.
void HealthExt::EndUnderConstruction()
{
    m_underConstruction = false;
    UpdateHealthVariables();
    UpdateDestructionState();
}

// ---- death ----

void HealthExt::Kill(int32_t deathKind, Entity* killer, const PropertyBagGroup* attackInfo,
                     bool flag1, bool flag2)
{
    Entity& entity = GetEntity();
    // Three cases end here: a kill started by this kill's own actions, an entity already dead, and
    // one that already lies unconscious. The last keeps further kills from ending the unconscious
    // time early.
    if (m_killInProgress || !entity.HasEntityFlag(Entity::EF_Alive) ||
        (m_useUnconscious && m_isUnconscious))
    {
        return;
    }
    // Set before any action list runs, because those lists can harm this same entity and would
    // otherwise start the kill again.
    m_killInProgress = true;
    RunWeaponKillActions(killer, attackInfo);
    RunSquadUpgradeKillActions(killer);
    EnableExecute();
    m_inCombatTime = Now();
    // An entity that can go unconscious stays alive here and only changes state; FinalDeath may
    // follow later from Step. The other branch dies at once.
    if (m_useUnconscious)
    {
        SetDeathAnimatorState(deathKind, killer);
        // A direct kill, such as that of a weapon's crew, arrives with hit points left, while
        // ApplyDamage has already brought them to 0.
        if (m_health > 0.0f)
        {
            SetHealth(0.0f);
        }
        RunDeathActions();
        GoUnconscious();
    }
    else
    {
        if (m_health > 0.0f)
        {
            SetHealth(0.0f);
        }
        // Must come before FinalDeath, since RunDeathActions does nothing for an entity that is no
        // longer spawned.
        RunDeathActions();
        SetDeathAnimatorState(deathKind, killer);
        FinalDeath(flag1, flag2);
        // The same kind twice in a row is kept once.
        if (m_deathKinds.empty() || m_deathKinds.back() != deathKind)
        {
            m_deathKinds.push_back(deathKind);
        }
        // A corpse that will be deleted and is already off the pathfinding maps is left out of
        // saves.
        if (Info().deleteWhenDead && Info().removeFromPathfindingOnDeath)
        {
            entity.SetSerializable(false);
        }
    }
    // Runs while m_killInProgress is still set. Each crew member's death comes back to this squad
    // through the same method, and the flag stops it from killing this entity a second time.
    KillTeamWeapon(killer, attackInfo);
    m_killInProgress = false;
}

void HealthExt::RunWeaponKillActions(const Entity* killer, const PropertyBagGroup* attackInfo)
{
    // The attack may come from something that is not a weapon, so the type is tested before the
    // weapon bag is asked for. A blueprint still loading counts as no weapon.
    const WeaponBag* weapon =
        attackInfo != nullptr && attackInfo->GetType() == BGT_Weapon && attackInfo->IsLoadComplete()
            ? Query<WeaponBag>(*attackInfo)
            : nullptr;
    // The killer's id has to lead back to this same entity; one the world no longer knows runs no
    // actions.
    if (killer == nullptr || weapon == nullptr || FindEntity(killer->GetID()) != killer)
    {
        return;
    }
    const ConstOwnerPointer owner(killer);
    // A killer that died before its kill was counted gets only the list on the killed.
    if (killer->HasEntityFlag(Entity::EF_Alive))
    {
        Target self;
        self.SetEntity(*killer);
        ExecuteActionList(DefaultActionExecuteContext(), weapon->onKillSelfActions, owner, self,
                          kKillActionFlags);
    }
    Target victim;
    victim.SetEntity(GetEntity());
    ExecuteActionList(DefaultActionExecuteContext(), weapon->onKillTargetActions, owner, victim,
                      kKillActionFlags);
}

void HealthExt::RunSquadUpgradeKillActions(const Entity* killer)
{
    if (killer == nullptr || FindEntity(killer->GetID()) != killer || g_World == nullptr)
    {
        return;
    }
    // The killer's squad may hold upgrades that react to a kill. They get the killer as owner and
    // this entity as target.
    if (SquadUpgradeExt* upgrades =
            FindSquadUpgradeExt(g_World->GetSquadFromID(killer->GetSquadID())))
    {
        Target victim;
        victim.SetEntity(GetEntity());
        OnSquadKill(ConstOwnerPointer(killer), *upgrades, victim);
    }
}

// When the last ordinary member of a weapon team dies, the members marked invincibleTeamWeapon
// that remain are killed too. A single living member of another sort, or one that is invincible
// outright, keeps the team going.
void HealthExt::KillTeamWeapon(Entity* killer, const PropertyBagGroup* attackInfo)
{
    const Squad* squad = GetSquad();
    if (squad == nullptr)
    {
        return;
    }
    ScratchVector<Entity*> others;
    for (uint32_t id : squad->GetMemberIDs())
    {
        Entity* member = FindEntity(id);
        // Crew killed earlier stay members until the world removes them.
        if (member == nullptr || member == &GetEntity() || !member->HasEntityFlag(Entity::EF_Alive))
        {
            continue;
        }
        const HealthExtInfo* info = GetEntityHealthExtInfo(member);
        // One such member ends the search, and nobody gathered so far is killed.
        if (info == nullptr || !info->invincibleTeamWeapon || IsEntityInvincible(member))
        {
            return;
        }
        others.push_back(member);
    }
    // The victims were gathered first, because killing may change the squad's member list during a
    // walk over it.
    for (Entity* member : others.Get())
    {
        HealthExt* health = HealthOf(member);
        // Asked again for each one: the first member's own kill already reaches the others through
        // this method, so they may be dead by now.
        if (health != nullptr && member->IsAliveAndSpawned())
        {
            health->Kill(0, killer, attackInfo, true, false);
        }
    }
}

void HealthExt::RunDeathActions()
{
    const Entity& entity = GetEntity();
    const HealthExtInfo* info = FindInfo();
    const ConstructionExt* construction = GetEntityConstructionExt(entity);
    // An entity that was not spawned, or whose construction is unfinished, dies without its
    // actions, so a cancelled building site does not go off like a finished one.
    if (info == nullptr || !entity.HasEntityFlag(Entity::EF_Spawned) ||
        (construction != nullptr && construction->HasConstructionLeft()))
    {
        return;
    }
    Target target;
    target.SetEntity(entity);
    ExecuteActionList(ActionExecuteContext(), info->deathActions, ConstOwnerPointer(&entity),
                      target, 3);
    // A list may be removed by the actions it runs: walk a copy.
    const std::vector<const ActionList*> extra = m_extraDeathActions;
    for (const ActionList* actions : extra)
    {
        ExecuteActionList(ActionExecuteContext(), *actions, ConstOwnerPointer(&entity), target, 3);
    }
}

void HealthExt::SetDeathAnimatorState(int32_t kind, const Entity* killer)
{
    AnimatorDispatch& animator = AnimatorDispatch::Instance();
    const uint32_t id = GetEntity().GetID();
    const HealthExtInfo* info = FindInfo();
    // A ragdoll needs a health bag and an entity that does not go unconscious.
    // DK_RagdollWhileMoving counts only for one that is moving; standing still, it falls through
    // to the "fatal" death below.
    const bool ragdoll =
        !m_useUnconscious && info != nullptr &&
        (kind == DK_Ragdoll || (kind == DK_RagdollWhileMoving && IsEntityMoving(&GetEntity())));
    if (m_useUnconscious)
    {
        animator.SetTextVariable(id, "death_type", "knocked_out");
    }
    else if (ragdoll)
    {
        // The ragdoll event is fired once; m_hasRagdolled remembers it and is saved, so a loaded
        // corpse does not get it again.
        if (info->deathRagdoll && !m_hasRagdolled)
        {
            animator.SetTextVariable(id, "damage_state", kDamageStateKeys[m_destructionState]);
            animator.FireEvent(id, "System\\sync_kill\\ragdoll_orphan");
            m_hasRagdolled = true;
        }
    }
    else if (info == nullptr || kind != DK_Explode)
    {
        animator.SetTextVariable(id, "death_type", "fatal");
    }
    else
    {
        ExplodeIntoPieces(killer);
    }
    // Flying units get a variable in place of the "Death" event.
    if (HasBag(GetEntity(), "flight_ext"))
    {
        animator.SetTextVariable(id, "OOC_Critical", "Red");
    }
    else
    {
        animator.FireEvent(id, "Death");
    }
    animator.SetVariable(id, "Health", 0.0f, false);
}

void HealthExt::ExplodeIntoPieces(const Entity* killer)
{
    const PropertyBagGroup* blueprint = GetEntity().GetBlueprint();
    const ExtremeDeathExtInfo* extreme =
        blueprint != nullptr ? QueryExtremeDeathExtInfo(*blueprint) : nullptr;
    const int32_t kill = FindFamilyTypeIndex(FamilyManager::kExtremeKillIds, "explode_into_pieces");
    // The family index is checked before it is used: it is negative when the name is unknown, and
    // the blueprint's table may be shorter than the family.
    if (extreme != nullptr && kill >= 0 &&
        static_cast<size_t>(kill) < extreme->tableOfDeath.size() &&
        extreme->tableOfDeath[static_cast<size_t>(kill)].enabled)
    {
        RunExtremeDeath(GetEntity(), kill, *extreme, killer);
    }
}

void HealthExt::GoUnconscious()
{
    const int32_t untilDeath = Info().timeUntilDeath;
    // Without a time limit no later death is scheduled, so the rewards are given now.
    // WereDeathRewardsGranted repeats this test, and the two must stay alike.
    if (untilDeath < 1)
    {
        GrantDeathRewards();
    }
    else
    {
        // The time is at least 1 here, so the deadline cannot be 0, the value that Step reads as
        // no deadline.
        m_deathDeadline = Now() + untilDeath;
    }
    // Set before the events go out, so that listeners who ask find the entity unconscious already.
    m_isUnconscious = true;
    m_ticksUnconscious = 0;
    const Entity& entity = GetEntity();
    if (GameEventSys* events = GameEventSys::Instance())
    {
        events->SendEvent(EntityGameEvent(GameEventSys::GE_EntityUnconscious,
                                          FindPlayer(entity.GetOwnerID()), entity.GetID(),
                                          m_lastAttackerID));
    }
    SimEvent notice(SimEvent::SE_DeathNotice);
    notice.values[0] = entity.GetID();
    GetController().SendEvent(notice);
    StateUnconscious::GoUnconscious(
        static_cast<StateUnconscious*>(GetController().QIState(ESID_Unconscious)), true);
    if (Squad* squad = GetSquad(); squad != nullptr && squad->GetController() != nullptr)
    {
        // The squad hears the same notice, but only after the entity's own controller and the
        // change of state.
        squad->GetController()->SendEvent(notice);
    }
}

// Revealing and leaving the pathfinding maps come before the kill, while the entity is still alive
// in the world.
void HealthExt::FinalDeath(bool flag1, bool flag2)
{
    Entity& entity = GetEntity();
    if (Info().revealToAllOnDeath)
    {
        RevealToEveryTeam();
    }
    if (Info().removeFromPathfindingOnDeath)
    {
        RemoveFromPathfinding();
    }
    // In a hold the death is instant whatever the caller asked for.
    const bool instant = IsSquadInHold(GetSquad()) || flag2;
    // The core's kill sends controller event 2 and clears the alive flag; the dead state and
    // the world remove the entity later.
    if (g_World != nullptr)
    {
        g_World->KillEntity(entity, flag1 ? 1 : 0, instant);
    }
}

void HealthExt::RevealToEveryTeam() const
{
    const ModTuning::FogOfWarInfo* tuning = GetFogOfWarTuningBag();
    const int32_t ticks = tuning != nullptr ? tuning->deathRevealTime : 0;
    // A reveal time of 0, which is also used without the tuning bag, switches the reveal off.
    if (ticks == 0 || g_World == nullptr)
    {
        return;
    }
    // Once per game team of the players still in the match, in player order.
    const ModMatchRules& rules = ModMatchRules::Instance();
    std::vector<int32_t> teams;
    for (size_t i = 0; i < g_World->GetPlayerCount(); ++i)
    {
        const Player* player = g_World->GetPlayerAt(i);
        if (player == nullptr || player->IsOutOfGame())
        {
            continue;
        }
        const int32_t team = rules.GetGameTeamID(player->GetID());
        // The first player of a team stands for all of it: with teams 1, 1, 2 the reveal runs for
        // the first and the third player.
        if (std::find(teams.begin(), teams.end(), team) == teams.end())
        {
            teams.push_back(team);
            rules.RevealEntityForTeam(player->GetID(), GetEntity(), ticks);
        }
    }
}

void HealthExt::RemoveFromPathfinding()
{
    TakeEntityOutOfPathfinding(GetEntity());
}

// Puts the entity back to the conscious state and clears the animator's melee and sync kill texts.
// The hit points are not touched. Without a health bag it cannot go unconscious.
void HealthExt::Reset()
{
    EnableExecute();
    const HealthExtInfo* info = FindInfo();
    if (info != nullptr)
    {
        AnimatorDispatch& animator = AnimatorDispatch::Instance();
        const uint32_t id = GetEntity().GetID();
        animator.SetTextVariable(id, "sync_kill_state", "");
        animator.SetTextVariable(id, "melee_weapon_state", "idle");
        animator.SetTextVariable(id, "sync_kill_race", "");
        animator.SetTextVariable(id, "thrown", "");
        animator.SetTextVariable(id, "grenade_state", "");
    }
    m_useUnconscious = info != nullptr && info->unconsciousEnabled;
    m_isUnconscious = false;
    m_ticksUnconscious = 0;
    m_deathDeadline = 0;
    UpdateHealthVariables();
}

void HealthExt::ExtendDeathSeconds(int32_t ticks)
{
    // The hold can only grow: 3 after 5 leaves 5, while 3 after -1 gives 3.
    m_deathSeconds = std::max(m_deathSeconds, ticks);
    // The dead state takes the hold also when it was long enough already: it counts from it.
    if (auto* dead = ExtensionCast<StateDead*>(GetController().QIState(kStateDead)))
    {
        dead->ResetDyingTime(m_deathSeconds);
    }
}

// Clears the kill guard too, otherwise a revived entity could not be killed again if the guard was
// still set. The hit points are left to the caller. The variables go last, because they would
// still show 0 while the unconscious flag is set.
void HealthExt::Revive()
{
    EnableExecute();
    m_isUnconscious = false;
    m_killInProgress = false;
    m_ticksUnconscious = 0;
    m_deathDeadline = 0;
    TellText(GetEntity(), "death_type", "");
    UpdateHealthVariables();
}

void HealthExt::ResetUnconscious()
{
    if (m_isUnconscious)
    {
        Revive();
    }
}

bool HealthExt::IsAboveReviveRatio() const
{
    // Strictly above: with a ratio of 0.5 and a maximum of 100, 50 hit points are not enough and
    // 51 are.
    return m_health / GetMaxHealth() > Info().healthRatioToRevive;
}

// Grows with the squad's level: a minimum of 100 and 20 for each level give 160 at level 3.
// Without a levelling squad the level counts as 0.
int32_t HealthExt::GetDepreciationTime() const
{
    const Leveling::LevelingBase* leveling = SquadLeveling(GetSquad());
    const int32_t level = leveling != nullptr ? static_cast<int32_t>(leveling->GetLevel()) : 0;
    return Info().minDepreciationTime + Info().perLevelDepreciationTime * level;
}

float HealthExt::GetDepreciationProgress() const
{
    // Answered first, so that an entity not yet counted reads 0 even when the depreciation time is
    // 0.
    if (m_ticksUnconscious == 0)
    {
        return 0.0f;
    }
    const int32_t time = GetDepreciationTime();
    // The division runs only when the time is larger than the ticks, which are at least 1 here in
    // play, so it cannot divide by zero. 40 ticks of 160 give 0.25.
    return m_ticksUnconscious < time
               ? static_cast<float>(m_ticksUnconscious) / static_cast<float>(time)
               : 1.0f;
}

// Falls from the dear end to the cheap one while the entity lies unconscious: the maximum before
// the first tick, then the minimum plus a share for the level that shrinks with the progress. With
// a minimum of 50, 10 for each level, level 3 and progress 0.25, the cost is 50 + 30 * 0.75 =
// 72.5.
ResourceAmount HealthExt::GetResurrectCost() const
{
    const HealthExtInfo& info = Info();
    if (m_ticksUnconscious == 0)
    {
        return info.maxResurrectCost;
    }
    const Leveling::LevelingBase* leveling = SquadLeveling(GetSquad());
    if (leveling == nullptr || m_ticksUnconscious >= GetDepreciationTime())
    {
        return info.minResurrectCost;
    }
    const float level = static_cast<float>(leveling->GetLevel());
    return info.minResurrectCost +
           Scale(info.perLevelResurrectCost, level * (1.0f - GetDepreciationProgress()));
}

// ---- rewards ----

float HealthExt::KillExperience() const
{
    return GetExperienceValue(&GetEntity());
}

// Pays experience, resources and wargear in that order and returns the experience grants. It keeps
// no record of having run; a caller that could pay twice has to ask WereDeathRewardsGranted first.
ScratchVector<ExperienceGrant> HealthExt::GrantDeathRewards()
{
    const LevelXPTableSet* tables = GetActiveLevelingTables();
    ScratchVector<ExperienceGrant> grants = AwardKillExperience(
        tables != nullptr ? tables->grantingMethod : LevelXPTableSet::GM_AttackersByDamageInflicted,
        tables);
    AwardKillResources();
    DropWargearOnDeath();
    return grants;
}

// True while the entity lies unconscious without a time limit, the case in which GoUnconscious has
// already paid.
bool HealthExt::WereDeathRewardsGranted() const
{
    return m_isUnconscious && Info().timeUntilDeath < 1;
}

ScratchVector<ExperienceGrant> HealthExt::AwardKillExperience(int32_t grantingMethod,
                                                              const LevelXPTableSet* tables)
{
    ScratchVector<ExperienceGrant> grants;
    const float experience = KillExperience();
    if (experience == 0.0f)
    {
        return grants;
    }
    const uint32_t owner = GetEntity().GetOwnerID();
    // Only squads that level take a share: one that cannot would take experience from the rest.
    auto receives = [owner](const Squad* squad)
    {
        // The victim's own side is excluded as well, so friendly fire brings no experience.
        return squad != nullptr && SquadLeveling(squad) != nullptr &&
               !IsOwnedOrAllied(squad->GetOwnerID(), owner);
    };
    // Equal shares of `amount` for each squad of the group.
    const auto share = [&grants](const std::vector<uint32_t>& group, float amount)
    {
        // 90 points among three squads give 30 each. An empty group gives nothing and does not
        // divide by zero.
        for (uint32_t id : group)
        {
            grants.push_back({id, amount / static_cast<float>(group.size())});
        }
    };
    if (grantingMethod == LevelXPTableSet::GM_AllConsciousSquads)
    {
        share(KillersTeamSquads(), experience);
    }
    else if (grantingMethod == LevelXPTableSet::GM_AllAttackersEqually ||
             grantingMethod == LevelXPTableSet::GM_SkirmishSpecific)
    {
        ScratchVector<uint32_t> attackersLent;
        std::vector<uint32_t>& attackers = attackersLent.Get();
        for (uint32_t id : m_attackerSquads)
        {
            if (receives(FindSquad(id)))
            {
                attackers.push_back(id);
            }
        }
        ScratchVector<uint32_t> areaLent;
        // Without tables there is no radius, the area stays empty, and the attackers take
        // everything.
        if (grantingMethod == LevelXPTableSet::GM_SkirmishSpecific && tables != nullptr)
        {
            EnemySquadsWithin(tables->grantRadius, areaLent.Get());
        }
        const std::vector<uint32_t>& area = areaLent.Get();
        if (!attackers.empty() && !area.empty())
        {
            // With 100 points, an area fraction of 0.25, two attackers and one squad in the area,
            // each attacker gets 37.5 and the area squad 25. A squad in both groups gets a grant
            // from each. The tables are not null here, because the area is filled only with them.
            share(attackers, (1.0f - tables->areaFraction) * experience);
            share(area, tables->areaFraction * experience);
        }
        else
        {
            // When one group is empty the other takes the full amount, so no part is lost.
            share(attackers.empty() ? area : attackers, experience);
        }
    }
    else
    {
        // By damage inflicted; with the heroes' method the heroes' share follows. Each squad's
        // damage is summed in the history's order, the squads then taken by id.
        ScratchVector<std::pair<uint32_t, float>> bySquadLent;
        std::vector<std::pair<uint32_t, float>>& bySquad = bySquadLent.Get();
        const auto damageOf = [&bySquad](uint32_t squadID) -> float&
        {
            for (auto& [id, damage] : bySquad)
            {
                if (id == squadID)
                {
                    return damage;
                }
            }
            return bySquad.emplace_back(squadID, 0.0f).second;
        };
        float total = 0.0f;
        for (const DamageRecord& record : m_damageHistory)
        {
            // The total counts all recorded damage, including that of squads which may not receive
            // any. If one squad dealt 60, another that does not level 40, and the kill is worth
            // 100, the first gets 60 and the rest goes to nobody.
            damageOf(record.attackerSquadID) += record.damageDone;
            total += record.damageDone;
        }
        if (!m_hasDamageHistory)
        {
            // Without a history the last attacker's squad stands in with the whole damage, and so
            // receives the whole amount.
            const Entity* attacker = FindEntity(m_lastAttackerID);
            if (attacker != nullptr && attacker->GetSquadID() != 0)
            {
                damageOf(attacker->GetSquadID()) = 1.0f;
                total = 1.0f;
            }
        }
        // Sorting by id gives the grants a fixed order that does not depend on who hit first.
        std::sort(bySquad.begin(), bySquad.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        // Guards the division: a history whose records took no hit points gives no shares.
        if (total > 0.000001f)
        {
            for (const auto& [id, damage] : bySquad)
            {
                if (receives(FindSquad(id)))
                {
                    grants.push_back({id, experience * damage / total});
                }
            }
        }
        if (grantingMethod == LevelXPTableSet::GM_AttackersByDamagePlusHeroes && tables != nullptr)
        {
            AddHeroesShare(experience, *tables, grants.Get());
        }
    }
    // Applied after all shares are computed, so a squad that gains a level from its grant does not
    // change the others' amounts.
    for (const ExperienceGrant& grant : grants)
    {
        if (Leveling::LevelingBase* leveling = SquadLeveling(FindSquad(grant.squadID)))
        {
            leveling->GrantExperience(grant.experience);
        }
    }
    return grants;
}

void HealthExt::EnemySquadsWithin(float radius, std::vector<uint32_t>& squads) const
{
    squads.clear();
    // Written as a negation so that a radius that is not a number is refused along with 0 and
    // negative ones.
    if (g_World == nullptr || !(radius > 0.0f))
    {
        return;
    }
    const Entity& entity = GetEntity();
    CollisionSystem::ScratchHits scratch;
    std::vector<CollisionSystem::Hit>& hits = *scratch;
    g_World->GetCollisionSystem().QueryEntities(Math::Circlef{entity.GetPosition2D(), radius}, ~0u,
                                                hits, &entity);
    for (const CollisionSystem::Hit& hit : hits)
    {
        const Squad* squad = FindSquad(hit.entity->GetSquadID());
        // Several members of one squad can lie in the circle; the last condition lists their squad
        // once. Dead or unspawned members do not bring their squad in.
        if (squad != nullptr && hit.entity->IsAliveAndSpawned() &&
            SquadLeveling(squad) != nullptr &&
            !IsOwnedOrAllied(squad->GetOwnerID(), entity.GetOwnerID()) &&
            std::find(squads.begin(), squads.end(), squad->GetID()) == squads.end())
        {
            squads.push_back(squad->GetID());
        }
    }
}

uint32_t HealthExt::GetCreditedPlayerID() const
{
    // The recorded player comes first, because it already includes attribution and still holds
    // when the attacker has left the world.
    if (Player::IsValidID(m_lastAttackerPlayerID))
    {
        return m_lastAttackerPlayerID;
    }
    const Entity* attacker = FindEntity(m_lastAttackerID);
    return attacker != nullptr ? attacker->GetOwnerID() : Player::InvalidID;
}

// The heroes' part comes on top of the shares by damage and is not taken from them: with 100
// points and a fraction of 0.2 for the killing player, his hero's squad gets 20 more. Dead and
// unconscious heroes get nothing.
void HealthExt::AddHeroesShare(float experience, const LevelXPTableSet& tables,
                               std::vector<ExperienceGrant>& grants) const
{
    const uint32_t killer = GetCreditedPlayerID();
    if (g_World == nullptr || !Player::IsValidID(killer))
    {
        return;
    }
    // The world's heroes, in id order.
    std::vector<uint32_t> heroes;
    ModMatchRules::Instance().GetHeroIDs(heroes);
    for (const uint32_t id : heroes)
    {
        const Entity* hero = FindEntity(id);
        if (hero == nullptr || hero == &GetEntity() || !hero->IsAliveAndSpawned())
        {
            continue;
        }
        const HealthExt* health = HealthOf(hero);
        const Squad* squad = FindSquad(hero->GetSquadID());
        if ((health != nullptr && health->IsUnconscious()) || SquadLeveling(squad) == nullptr)
        {
            continue;
        }
        // The killing player's heroes and those of his allies have separate fractions; heroes of
        // all others fall to 0 and are skipped.
        const float fraction = hero->GetOwnerID() == killer ? tables.killingPlayerHeroFraction
                               : IsOwnedOrAllied(hero->GetOwnerID(), killer)
                                   ? tables.alliedPlayersHeroFraction
                                   : 0.0f;
        if (fraction != 0.0f)
        {
            grants.push_back({squad->GetID(), experience * fraction});
        }
    }
}

std::vector<uint32_t> HealthExt::KillersTeamSquads() const
{
    std::vector<uint32_t> squads;
    const uint32_t killer = GetCreditedPlayerID();
    if (g_World == nullptr || !Player::IsValidID(killer))
    {
        return squads;
    }
    const ModMatchRules& rules = ModMatchRules::Instance();
    const int32_t team = rules.GetGameTeamID(killer);
    // A neutral killer has no team to reward, so neutral players' squads are not treated as one
    // side.
    if (team == ModMatchRules::kTeamNeutral)
    {
        return squads;
    }
    const uint32_t owner = GetEntity().GetOwnerID();
    for (const Squad* squad : g_World->GetSquadsInIdOrder())
    {
        const Player* player = g_World->GetPlayerFromID(squad->GetOwnerID());
        // A squad counts only if it levels, is hostile to the victim, has a living spawned member
        // and has nobody unconscious; one fallen member is enough to exclude it.
        if (player != nullptr && !player->IsOutOfGame() &&
            rules.GetGameTeamID(player->GetID()) == team && SquadLeveling(squad) != nullptr &&
            !IsOwnedOrAllied(squad->GetOwnerID(), owner) &&
            IsAnySquadMemberAliveAndSpawned(squad) && !IsAnySquadMemberUnconscious(squad))
        {
            squads.push_back(squad->GetID());
        }
    }
    return squads;
}

ResourceAmount HealthExt::KillResourceReward(uint32_t receiverID) const
{
    const Entity& entity = GetEntity();
    const uint32_t owner = entity.GetOwnerID();
    const HealthExtInfo& info = Info();
    const bool toOwner = receiverID == owner;
    const ConstructionExt* construction = GetEntityConstructionExt(entity);
    // Four cases pay nothing: an ownerless victim, one marked to give no reward, an unfinished
    // building, and a receiver other than the owner who is on the owner's side.
    if (!Player::IsValidID(owner) || m_noDeathReward ||
        (construction != nullptr && construction->HasConstructionLeft()) ||
        (!toOwner && IsOwnedOrAllied(receiverID, owner)))
    {
        return {};
    }
    if (!(toOwner ? info.grantToOwner : info.grantToAttacker))
    {
        return {};
    }
    // Negative modifier results are raised to 0, so a kill cannot cost the receiver resources.
    const float m = std::max(BlueprintCostModifiers::Instance().ModifyEntityValue(
                                 1.0f, &entity, kResourceGrantedModifier),
                             0.0f);
    ResourceAmount reward = Scale(info.resourcesGrantedOnDeath, m);
    if (const Leveling::LevelingBase* leveling = SquadLeveling(GetSquad()))
    {
        if (const LevelXPTableSet* tables = GetLevelingTablesForEntity(&entity))
        {
            // The squad's level scales this one resource; the others keep the modified amount.
            reward.grakka *= tables->rows.GetRow(leveling->GetLevel()).escalationAwardModifier;
        }
    }
    const uint32_t gameType = ModMatchRules::Instance().GetGameType();
    // In these games the owner's compensation is cut by a tuning fraction, which is 1 when it is
    // not set.
    if (toOwner && (gameType & kSkirmishGames) != 0)
    {
        reward = Scale(reward, BlueprintAccess::Instance().GetTuningValue(
                                   "combat", "grant_to_owner_fraction_on_kill", 1.0f));
    }
    // In these games the attacker's reward loses requisition and power; its other resources stay.
    if (!toOwner && (gameType & kCampaignGames) != 0)
    {
        reward.requisition = 0.0f;
        reward.power = 0.0f;
    }
    return reward;
}

void HealthExt::AwardKillResources()
{
    const uint32_t owner = GetEntity().GetOwnerID();
    const ModMatchRules& rules = ModMatchRules::Instance();
    const ResourceAmount own = KillResourceReward(owner);
    if (own.Sum() != 0.0f)
    {
        rules.AddResources(owner, own);
    }
    const Entity* attacker = FindEntity(m_lastAttackerID);
    // The owner was paid above regardless, but the attacker's side is paid only when the last
    // attacker still exists and is a fighter or a projectile.
    if (attacker == nullptr ||
        !(HasBag(*attacker, "combat_ext") || GetEntityProjectileExt(attacker) != nullptr))
    {
        return;
    }
    const uint32_t credited = GetCreditedPlayerID();
    // The owner may also be the credited player, for instance after destroying his own unit; he
    // has been paid above and must not be paid again.
    if (credited != owner && Player::IsValidID(credited))
    {
        const ResourceAmount reward = KillResourceReward(credited);
        if (reward.Sum() != 0.0f)
        {
            rules.AddResources(credited, reward);
        }
    }
}

// Drops happen in campaign games only and go to the first player, provided the victim was not on
// his side. Null means no drop.
const Player* HealthExt::GetWargearDropReceiver(bool worldAllowsDrops) const
{
    if (!worldAllowsDrops || (ModMatchRules::Instance().GetGameType() & kCampaignGames) == 0 ||
        g_World == nullptr || g_World->GetPlayerCount() == 0)
    {
        return nullptr;
    }
    const Player* first = g_World->GetPlayerAt(0);
    return first != nullptr && !IsOwnedOrAllied(first->GetID(), GetEntity().GetOwnerID()) ? first
                                                                                          : nullptr;
}

// Gives the id of the drop, or 0 when there is no receiver or no wargear was selected for the
// level.
uint32_t HealthExt::DropWargearOnDeath() const
{
    const Player* player = GetWargearDropReceiver(true);
    const int32_t level = static_cast<int32_t>(GetLevel(&GetEntity()));
    const PropertyBagGroup* wargear =
        player != nullptr ? SelectDeathWargear(*player, Info().wargearDropType, level) : nullptr;
    return wargear != nullptr
               ? CreateWargearDrop(GetEntity().GetPosition(), player, wargear, &GetEntity())
               : 0;
}

// ---- events ----

void HealthExt::OnEvent(const SimEvent& event)
{
    switch (event.code)
    {
        case SimEvent::SE_Execute:
            // A dead entity takes no step, so it neither regenerates nor runs its timers while the
            // corpse lies there.
            if (GetController().IsStateActive(kStateDead) == nullptr)
            {
                Step();
            }
            break;
        case SimEvent::SE_CollisionChanged:
        case SimEvent::SE_CollisionChangedToo:
            GetEntity().UpdateCollisionProxy();
            break;
        case SimEvent::SE_HealthReset:
            // Has to precede SetHealth, which clamps to the cached maximum; with a stale cache the
            // entity would be filled to the old one.
            InvalidateCaches();
            SetHealth(GetMaxHealth());
            break;
        case SimEvent::SE_GameLoaded:
            if (m_pendingLoad)
            {
                // The copy is taken and the pending values dropped first, so that from here on
                // SaveExt writes the live members again.
                const PendingLoad load = *m_pendingLoad;
                m_pendingLoad.reset();
                // The cache never clamps the loaded value, and the destruction state is
                // measured against the real maximum.
                InvalidateCaches();
                m_cachedMaxHealth = std::max(m_cachedMaxHealth, load.health);
                // Putting the health back is no change: the execute switch stays as saved (a
                // finished corpse's extension stays off).
                const bool executing = GetController().IsExtensionExecuteEnabled(EXTID_Health);
                SetHealth(load.health);
                if (!executing)
                {
                    GetController().DisableExtensionExecute(EXTID_Health);
                }
                // Done after SetHealth, since the flag set any earlier would have kept the
                // destruction state from being updated.
                if (load.underConstruction)
                {
                    BeginUnderConstruction();
                }
                // The state as it was, which need not be the one the hit points give (it stays
                // while the entity is built).
                if (load.destructionState >= 0 && load.destructionState != m_destructionState)
                {
                    ChangeDestructionState(load.destructionState);
                }
            }
            break;
        default:
            break;
    }
}

// One simulation step. The caches are renewed first so that regeneration, the maximum and all that
// follows work with the same modifiers, and the hit points are rescaled before any healing is
// added.
void HealthExt::Step()
{
    InvalidateCaches();
    const Entity& entity = GetEntity();
    const float rate = GetRegeneration();
    const bool leveling = GetSquad() != nullptr ? GetSquadLevelingExt(GetSquad()) != nullptr
                                                : GetEntityLevelingExt(&entity) != nullptr;
    // An ownerless entity with nothing to regenerate, level or count down stops executing. The
    // rest of this step still runs, and EnableExecute starts it again.
    if (!Player::IsValidID(entity.GetOwnerID()) && rate == 0.0f && !leveling && !m_isUnconscious &&
        m_invulnerableResetCounter == 0 && m_underRepairCount == 0)
    {
        GetController().DisableExtensionExecute(EXTID_Health);
    }
    const float maximum = GetMaxHealth();
    if (maximum != m_currentMaxHealth)
    {
        // Keeps the ratio when the maximum changes: 60 of 100 becomes 90 of 150. The member is
        // written directly because the ratio, which the visuals and the destruction state go by,
        // has not moved.
        m_health = std::clamp(maximum / m_currentMaxHealth * m_health, 0.0f, maximum);
        m_currentMaxHealth = maximum;
    }
    if (!Info().regenerationDisabled && !m_underConstruction)
    {
        if (rate > 0.0f)
        {
            Heal(rate);
        }
        else if (rate < 0.0f)
        {
            // Negative regeneration drains, but takes no more than is left.
            SetHealth(m_health - std::min(-rate, m_health));
        }
    }
    // The floor is lifted in the very step in which the counter reaches 0; a counter that was
    // already 0 does not touch it.
    if (m_invulnerableResetCounter > 0 && --m_invulnerableResetCounter == 0)
    {
        m_invulnerableBelow = 0.0f;
    }
    m_underRepairCount = std::max(m_underRepairCount - 1, 0);
    if (m_isUnconscious)
    {
        ++m_ticksUnconscious;
    }
    // Being unconscious is asked again, so a deadline left over cannot kill an entity that is
    // conscious. The deadline is cleared first, which lets the death run once.
    if (m_deathDeadline != 0 && Now() >= m_deathDeadline && m_isUnconscious)
    {
        m_deathDeadline = 0;
        FinalDeath(true, false);
    }
}

void HealthExt::OnModEvent(const ModEvent& event)
{
    if (event.kind == ModEvent_ModifiersChanged)
    {
        // Only wakes the step, which then computes the caches anew; the modified values are not
        // read here.
        if (GetController().IsEnabledExtension(EXTID_Health))
        {
            EnableExecute();
        }
    }
    else if (event.kind == ModEvent_SyncKillFinished)
    {
        // After a sync kill the body leaves the pathfinding maps, but not one that can go
        // unconscious, since it may get up again.
        if (Info().removeFromPathfindingOnDeath && !m_useUnconscious)
        {
            RemoveFromPathfinding();
        }
    }
}

std::string HealthExt::GetDebugString() const
{
    const float maximum = GetMaxHealth();
    const float percent = m_health / maximum * 100.0f;
    const HealthExtInfo& info = Info();
    std::string text;
    ast::StringAppendFormat(
        text, "Current Health: %.1f%% (max: %.1f) Regeneration: %.1f (enabled:%s)\n",
        static_cast<double>(percent), static_cast<double>(maximum),
        static_cast<double>(GetRegeneration()), info.regenerationDisabled ? "false" : "true");
    ast::StringAppendFormat(text, "Current Damage: %.1f (%.1f%%)\n",
                            static_cast<double>(maximum - m_health),
                            static_cast<double>(100.0f - percent));
    ast::StringAppendFormat(text, "Invulnerable Below: %.1f%% (%d) %s\n",
                            static_cast<double>(m_invulnerableBelow * 100.0f),
                            m_invulnerableResetCounter,
                            info.invincible              ? "*INVULNERABLE*"
                            : m_invulnerableBelow > 0.0f ? "*SEMI-INVULNERABLE*"
                                                         : "*NOT INVULNERABLE*");
    ast::StringAppendFormat(
        text,
        "Conscious (%s): Resurrection: deprecation_progress: %.1f (%.1f%%), cost_sum(%.1f) \n\n",
        m_isUnconscious ? "false" : "true", static_cast<double>(GetDepreciationProgress()),
        static_cast<double>(GetDepreciationProgress() * 100.0f),
        static_cast<double>(GetResurrectCost().Sum()));
    int index = 0;
    // The numbering starts at 1 with the newest hit, while the squads further down end with the
    // newest.
    for (const DamageRecord& record : m_damageHistory)
    {
        ast::StringAppendFormat(
            text, "%d. Attacker id (%d), Result: %.1f (%.1f%%) Change: +%.1f (%.1f%%) at time:%d\n",
            ++index, static_cast<int32_t>(record.attackerEntityID),
            static_cast<double>(record.healthAfter),
            static_cast<double>(record.healthAfter / maximum * 100.0f),
            static_cast<double>(record.damageDone),
            static_cast<double>(record.damageDone / maximum * 100.0f), record.time);
    }
    text += "Squads that have attacked us (ending with the squad that attacked most recently)\n";
    for (uint32_t id : m_attackerSquads)
    {
        ast::StringAppendFormat(text, "\t%d\n", static_cast<int32_t>(id));
    }
    return text;
}

// ---- persistence ----

void HealthExt::GetSyncToken(CRCBlock& block) const
{
    auto key = [](const char* name) { return keyedCRCEntry::s_dictionary.GetKey(name); };
    // The keys are static, so their names are looked up in the dictionary once and not for each
    // token.
    static const Dictionary::Key s_section = key("Type: HealthExt");
    static const CRCRun s_run{"ExtensionID",
                              "Type: HealthExt",
                              "Health",
                              "CurrentMaxHealth",
                              "CurrentDestructionState",
                              "InCombatTime",
                              "BeAttackedTime",
                              "DoAttackTime",
                              "m_bHasRagdolled",
                              "Invulnerable",
                              "InvulnerableResetCounter",
                              "UnderConstruction",
                              "UnderRepairCount",
                              "InAttackDestroy",
                              "UseUnconscious",
                              "IsUnconscious",
                              "ticksUnconscious"};
    static const Dictionary::Key s_lastAttacker = key("Last Attacker ID");
    static const Dictionary::Key s_lastAttackerPlayer = key("Last Attacker Player ID");
    static const Dictionary::Key s_history = key("Damage History");
    static const Dictionary::Key s_entity = key("Entity ID");
    static const Dictionary::Key s_squad = key("Squad ID");
    static const Dictionary::Key s_done = key("Damage Done");
    static const Dictionary::Key s_after = key("Health After");
    static const Dictionary::Key s_time = key("Time");
    const int32_t level = g_World != nullptr ? g_World->SyncCheckingLevel() : 0;
    // Levels 0 and 1 write the full run of fields, and 1 adds the attackers and the history. At
    // other levels only the base's entries and an empty section are written.
    if (level != 0 && level != 1)
    {
        EntityExtension::GetSyncToken(block);
        PushCRCSection(block, s_section);
        PopCRCSection(block);
        return;
    }
    // The values must match the names in s_run one by one; CRCOpen stands in the place of "Type:
    // HealthExt" and opens the section that the last line closes. Machines being compared have to
    // use the same order.
    s_run.Add(block, GetTokenID(), CRCOpen{}, m_health, m_currentMaxHealth, m_destructionState,
              m_inCombatTime, m_beAttackedTime, m_doAttackTime, m_hasRagdolled, m_invulnerableBelow,
              m_invulnerableResetCounter, m_underConstruction, m_underRepairCount, m_killInProgress,
              m_useUnconscious, m_isUnconscious, m_ticksUnconscious);
    m_damageResistances.AddToSyncToken(block);
    if (level == 1)
    {
        AddCRCValues(block, CRCField{s_lastAttacker, m_lastAttackerID},
                     CRCField{s_lastAttackerPlayer, m_lastAttackerPlayerID});
        PushCRCSection(block, s_history);
        for (const DamageRecord& record : m_damageHistory)
        {
            AddCRCValues(block, CRCField{s_entity, record.attackerEntityID},
                         CRCField{s_squad, record.attackerSquadID},
                         CRCField{s_done, record.damageDone}, CRCField{s_after, record.healthAfter},
                         CRCField{s_time, record.time});
        }
        PopCRCSection(block);
    }
    PopCRCSection(block);
}

void HealthExt::SaveExt(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk("HLTX", kSaveVersion);
    auto& out = chunky.GetAdapter();
    out.WriteFloat(m_pendingLoad ? m_pendingLoad->health : m_health);
    out.WriteBool(m_pendingLoad ? m_pendingLoad->underConstruction : m_underConstruction);
    out.WriteInt32(m_inCombatTime);
    out.WriteInt32(m_doAttackTime);
    out.WriteInt32(m_beAttackedTime);
    out.WriteFloat(m_invulnerableBelow);
    out.WriteInt32(m_invulnerableResetCounter);
    out.WriteFloat(m_currentMaxHealth);
    out.WriteInt32(m_underRepairCount);
    out.WriteBool(m_useUnconscious);
    out.WriteBool(m_isUnconscious);
    out.WriteInt32(m_deathDeadline);
    out.WriteInt32(m_ticksUnconscious);
    out.WriteUInt32(m_lastAttackerID);
    out.WriteUInt32(m_lastAttackerPlayerID);
    // Each list is preceded by its length, which LoadExt checks against a limit before it makes
    // room.
    out.WriteUInt32(static_cast<uint32_t>(m_damageHistory.size()));
    for (const DamageRecord& record : m_damageHistory)
    {
        out.WriteUInt32(record.attackerEntityID);
        out.WriteUInt32(record.attackerSquadID);
        out.WriteFloat(record.damageDone);
        out.WriteFloat(record.healthAfter);
        out.WriteInt32(record.time);
    }
    out.WriteUInt32(static_cast<uint32_t>(m_attackerSquads.size()));
    for (uint32_t squadID : m_attackerSquads)
    {
        out.WriteUInt32(squadID);
    }
    out.WriteBool(m_noDeathReward);
    out.WriteBool(m_hasRagdolled);
    out.WriteInt32(m_pendingLoad && m_pendingLoad->destructionState >= 0
                       ? m_pendingLoad->destructionState
                       : m_destructionState);
    out.WriteInt32(m_deathSeconds);
    out.WriteBool(m_syncKillRunning);
    out.WriteBool(m_syncKillVictim);
    out.WriteUInt32(static_cast<uint32_t>(m_deathKinds.size()));
    for (int32_t kind : m_deathKinds)
    {
        out.WriteInt32(kind);
    }
    out.WriteUInt32(static_cast<uint32_t>(m_damageByKind.size()));
    for (const auto& [kindID, total] : m_damageByKind)
    {
        out.WriteUInt32(kindID);
        out.WriteFloat(total);
    }
    chunky.PopChunk();
    // Written after the chunk is closed, as a part of its own; LoadExt reads it at the same point.
    m_damageResistances.Save(chunky);
}

bool HealthExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    // A layout we do not know would be misread field by field: refused.
    const auto known = [](uint32_t v)
    { return v == kSaveVersion || v == kAttackersSaveVersion || v == kFirstSaveVersion; };
    if (!known(version))
    {
        return false;
    }
    // The chunk's own version decides which fields are read, not the parameter; both have to be
    // known ones.
    const uint32_t layout = chunky.ReadDataChunk("HLTX", kSaveVersion).GetVersion();
    if (!known(layout))
    {
        // The chunk is left before giving up, so the reader is not stuck inside it.
        chunky.PopChunk();
        return false;
    }
    auto& in = chunky.GetAdapter();
    // Fields are read into locals first, so an exception within this chunk leaves the members as
    // they were.
    PendingLoad load;
    load.health = in.ReadFloat();
    load.underConstruction = in.ReadBool();
    const int32_t inCombat = in.ReadInt32();
    const int32_t doAttack = in.ReadInt32();
    const int32_t beAttacked = in.ReadInt32();
    const float invulnerable = in.ReadFloat();
    const int32_t resetCounter = in.ReadInt32();
    const float currentMax = in.ReadFloat();
    const int32_t repair = in.ReadInt32();
    const bool useUnconscious = in.ReadBool();
    const bool unconscious = in.ReadBool();
    const int32_t deadline = in.ReadInt32();
    const int32_t ticks = in.ReadInt32();
    uint32_t lastAttacker = 0;
    uint32_t lastAttackerPlayer = 0;
    std::vector<DamageRecord> history;
    std::vector<uint32_t> attackerSquads;
    // Fields that older layouts lack start from the present members and so keep their values when
    // such a save is loaded.
    bool noDeathReward = m_noDeathReward;
    bool ragdolled = m_hasRagdolled;
    int32_t deathSeconds = m_deathSeconds;
    bool syncKillRunning = m_syncKillRunning;
    bool syncKillVictim = m_syncKillVictim;
    DeathKindList deathKinds = m_deathKinds;
    std::map<uint32_t, float> damageByKind = m_damageByKind;
    if (layout != kFirstSaveVersion)
    {
        lastAttacker = in.ReadUInt32();
        lastAttackerPlayer = in.ReadUInt32();
        // The 20 matches the five values of four bytes that SaveExt writes for a record; a new
        // field in the record changes both.
        const uint32_t records = chunky.ReadCount(20, "health: damage history");
        if (records > kMaxDamageRecords)
        {
            throw fs::Chunky::Exception("health: damage history longer than it is kept");
        }
        history.resize(records);
        for (DamageRecord& record : history)
        {
            record.attackerEntityID = in.ReadUInt32();
            record.attackerSquadID = in.ReadUInt32();
            record.damageDone = in.ReadFloat();
            record.healthAfter = in.ReadFloat();
            record.time = in.ReadInt32();
        }
        const uint32_t squads = chunky.ReadCount(4, "health: attacker squads");
        if (squads > kMaxAttackerSquads)
        {
            throw fs::Chunky::Exception("health: more attacker squads than are kept");
        }
        attackerSquads.resize(squads);
        for (uint32_t& squadID : attackerSquads)
        {
            squadID = in.ReadUInt32();
        }
    }
    if (layout == kSaveVersion)
    {
        noDeathReward = in.ReadBool();
        ragdolled = in.ReadBool();
        load.destructionState = in.ReadInt32();
        // The state is used as an index into kDamageStateKeys, so a value outside the range is
        // refused and not clamped.
        if (load.destructionState < DS_Healthy || load.destructionState > DS_Wreck)
        {
            throw fs::Chunky::Exception("health: a destruction state it cannot have");
        }
        deathSeconds = in.ReadInt32();
        if (deathSeconds < -1)
        {
            throw fs::Chunky::Exception("health: a death hold below -1");
        }
        syncKillRunning = in.ReadBool();
        syncKillVictim = in.ReadBool();
        const uint32_t kinds = chunky.ReadCount(4, "health: death kinds");
        if (kinds > kMaxSavedDeathKinds)
        {
            throw fs::Chunky::Exception("health: more death kinds than are kept");
        }
        deathKinds.resize(kinds);
        for (int32_t& kind : deathKinds)
        {
            kind = in.ReadInt32();
        }
        const uint32_t totals = chunky.ReadCount(8, "health: damage by kind");
        if (totals > kMaxSavedDamageKinds)
        {
            throw fs::Chunky::Exception("health: more damage kinds than are kept");
        }
        // The local copy holds the present totals, which must go before the saved ones are added.
        damageByKind.clear();
        for (uint32_t i = 0; i < totals; ++i)
        {
            const uint32_t kindID = in.ReadUInt32();
            const float total = in.ReadFloat();
            // A total that is not finite becomes 0, but a repeated id is an error, because SaveExt
            // writes each id once.
            if (!damageByKind.emplace(kindID, std::isfinite(total) ? total : 0.0f).second)
            {
                throw fs::Chunky::Exception("health: a damage kind saved twice");
            }
        }
    }
    chunky.PopChunk();
    m_damageResistances.Load(chunky);
    // Values out of range (or not numbers) read as the nearest valid ones.
    auto finite = [](float value, float fallback)
    { return std::isfinite(value) ? value : fallback; };
    // Only the lower end is checked here; the maximum is not settled until the game is loaded.
    load.health = std::max(finite(load.health, 0.0f), 0.0f);
    m_pendingLoad = load;
    m_inCombatTime = inCombat;
    m_doAttackTime = doAttack;
    m_beAttackedTime = beAttacked;
    m_invulnerableBelow = std::clamp(finite(invulnerable, 0.0f), 0.0f, 1.0f);
    m_invulnerableResetCounter = std::max(resetCounter, 0);
    // Step divides by this value when the maximum changes, so it must not be 0, negative or not a
    // number.
    m_currentMaxHealth = std::max(finite(currentMax, kMinMaxHealth), kMinMaxHealth);
    m_underRepairCount = std::max(repair, 0);
    m_useUnconscious = useUnconscious;
    m_isUnconscious = unconscious;
    m_deathDeadline = std::max(deadline, 0);
    m_ticksUnconscious = std::max(ticks, 0);
    m_lastAttackerID = lastAttacker;
    m_lastAttackerPlayerID = lastAttackerPlayer;
    m_damageHistory = std::move(history);
    m_attackerSquads = std::move(attackerSquads);
    m_noDeathReward = noDeathReward;
    m_hasRagdolled = ragdolled;
    m_deathSeconds = deathSeconds;
    m_syncKillRunning = syncKillRunning;
    m_syncKillVictim = syncKillVictim;
    m_deathKinds = std::move(deathKinds);
    m_damageByKind = std::move(damageByKind);
    m_health = m_currentMaxHealth;
    m_underConstruction = false;
    return true;
}
