/*
 * Runs the fighting of units inside a hold: who is inside, which enemies are near enough to
 * matter, and which target each occupant shoots at. Tick decides when to scan, AssignSlots hands
 * the ordered target and the enemies found to the slot manager, and UpdateOccupantOrders turns the
 * seating into aim, attack and stop commands. The slot manager is built from the occupant and
 * leaving groups, so these are updated before it is told that an entity joined or left.
 */
#include "game/gamemod/simulation/hold/combathold.h"

#include <algorithm>
#include <optional>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/collision/playermask.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/entity/entitydynamics.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/numbrel/detmath.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/controllers/groupsources.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/holdableext.h"
#include "game/gamemod/simulation/extensions/sightext.h"
#include "game/gamemod/simulation/extensions/typeext.h"
#include "game/gamemod/simulation/hold/combatslotmanager.h"
#include "game/gamemod/simulation/hold/holdslot.h"
#include "game/gamemod/simulation/hold/holdslotmanager.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/combatinfo.h"
#include "game/gamemod/simulation/propertybags/holdextinfo.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/propertybags/weapondamagebag.h"
#include "game/gamemod/simulation/propertybags/weaponfamilybag.h"
#include "game/gamemod/simulation/queries/healthrecord.h"
#include "game/gamemod/simulation/queries/playervisibility.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/weapon/shootingweapon.h"

namespace
{
constexpr size_t kOccupantCapacity = 24;
constexpr float kDegreesToRadians = 0.017453292f;

Entity* FindEntity(uint32_t id)
{
    return g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr;
}

std::vector<Entity*> Resolve(const std::vector<uint32_t>& ids)
{
    std::vector<Entity*> entities;
    for (uint32_t id : ids)
    {
        if (Entity* entity = FindEntity(id))
        {
            entities.push_back(entity);
        }
    }
    return entities;
}
}  // namespace

float GetWeaponTargetTypeFactor(const WeaponBag* weapon, const Entity& target)
{
    const EntityController* controller = target.GetController();
    const auto* type =
        controller != nullptr ? ExtensionCast<const TypeExt*>(controller->QI(EXTID_Type)) : nullptr;
    // 0 and 1 differ in effect: a 0 here keeps the weapon from making a target worth engaging in
    // ScanCloseEnemies, while missing damage data below counts as full effect.
    if (weapon == nullptr || type == nullptr)
    {
        return 0.0f;
    }
    const WeaponDamageBag* damage =
        weapon->familyBag != nullptr ? weapon->familyBag->damageBag : nullptr;
    const size_t index = static_cast<size_t>(type->GetArmorType());
    if (damage == nullptr || index >= damage->armourDamageMultipliers.size())
    {
        return 1.0f;
    }
    return damage->armourDamageMultipliers[index];
}

// Occupants without a weapon, or no longer in the world, add nothing. Multipliers 0.5, 0 and 1 sum
// to 1.5.
float SumOccupantTargetFactors(const std::vector<uint32_t>& occupants, const Entity& target)
{
    float sum = 0.0f;
    for (uint32_t id : occupants)
    {
        const Entity* occupant = FindEntity(id);
        const CombatExt* combat = occupant != nullptr ? CombatExt::Of(*occupant) : nullptr;
        const Weapon* weapon = combat != nullptr ? combat->GetCurrentWeapon() : nullptr;
        if (weapon != nullptr)
        {
            sum += GetWeaponTargetTypeFactor(weapon->GetWeaponBag(), target);
        }
    }
    return sum;
}

void SortByDistanceStable(std::vector<Entity*>& entities, float x, float z)
{
    auto distance = [x, z](const Entity* entity)
    {
        const float dx = entity->GetPosition().x - x;
        const float dz = entity->GetPosition().z - z;
        return dx * dx + dz * dz;
    };
    std::stable_sort(entities.begin(), entities.end(),
                     [&distance](const Entity* a, const Entity* b)
                     {
                         const float da = distance(a);
                         const float db = distance(b);
                         // Around point (0, 0), entities at (3, 4) and (5, 0) both give 25, so the
                         // lower id comes first.
                         return da != db ? da < db : a->GetID() < b->GetID();
                     });
}

// m_scanDelay is raised to at least 1 before the modulo uses it, and it is declared ahead of
// m_ticksUntilScan, so it is set first. The counter runs upwards: id 23 with a delay of 10 starts
// at 3 and reaches its first periodic scan on the seventh counted tick. m_slotManager is built
// from the two groups, so it has to stay declared after them: they then exist before it and
// outlast it.
CombatHold::CombatHold(Entity& hold, int32_t scanDelay, HoldSlotManager& slots)
    : m_hold(hold),
      m_scanDelay(static_cast<uint32_t>(std::max(scanDelay, 1))),
      m_leaving(EntityGroupSource(), kOccupantCapacity),
      m_occupants(EntityGroupSource(), kOccupantCapacity),
      m_closeEnemies(EntityGroupSource(), kOccupantCapacity),
      m_ticksUntilScan(hold.GetID() % m_scanDelay),
      m_slots(slots),
      m_slotManager(std::make_unique<CombatSlotManager>(hold, m_leaving, slots, m_occupants))
{
}

// Defined here, where CombatSlotManager is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
CombatHold::~CombatHold() = default;

int32_t CombatHold::GetTuningScanDelay()
{
    const ModTuning::CombatInfo* combat = GetCombatInfo();
    return combat != nullptr ? combat->targetSearchDelay : 1;
}

void CombatHold::AddEntity(Entity& entity, bool fromSave)
{
    HoldableExt* holdable = GetHoldableExt(&entity);
    if (m_occupants.Has(entity.GetID()) || holdable == nullptr)
    {
        return;
    }
    if (!fromSave)
    {
        holdable->OnJoinCombat();
    }
    m_occupants.Add(&entity);
    entity.SetEntityFlag(Entity::EF_Visible);
    RecomputeMaxRange();
    m_slotManager->AddHeldEntity(&entity);
}

void CombatHold::RemoveEntity(const Entity& entity)
{
    const bool held = m_occupants.Remove(entity.GetID());
    // Dropped from the leaving group too, or the entity would still count as on its way out if it
    // came back.
    m_leaving.Remove(entity.GetID());
    if (Entity* live = FindEntity(entity.GetID()); held && live != nullptr)
    {
        m_slotManager->RemoveHeldEntity(*live);
    }
    // An order does not outlive the last occupant: later arrivals start without a target.
    if (m_occupants.IsEmpty())
    {
        ClearTarget();
    }
    RecomputeMaxRange();
}

// The members stay in m_occupants until RemoveEntity, so their weapons still count for range and
// scans.
void CombatHold::MarkSquadsLeaving(const std::vector<const Squad*>& squads)
{
    std::vector<Entity*> marked;
    for (const Squad* squad : squads)
    {
        for (Entity* member : Resolve(squad->GetMemberIDs()))
        {
            if (member->HasEntityFlag(Entity::EF_Spawned) && !m_leaving.Has(member->GetID()))
            {
                m_leaving.Add(member);
                marked.push_back(member);
            }
        }
    }
    // A second pass, so that the whole group is marked before the first slot is given up; members
    // marked by an earlier call are not released again.
    for (Entity* member : marked)
    {
        m_slotManager->RemoveHeldEntity(*member);
    }
}

// A squad with no spawned member counts as leaving, since nothing contradicts it.
bool CombatHold::AreAllMembersLeaving(const Squad& squad) const
{
    for (Entity* member : Resolve(squad.GetMemberIDs()))
    {
        if (member->HasEntityFlag(Entity::EF_Spawned) && !m_leaving.Has(member->GetID()))
        {
            return false;
        }
    }
    return true;
}

void CombatHold::RecomputeMaxRange()
{
    m_maxRange = GetMaxWeaponRange(Resolve(m_occupants.GetIDs()));
}

bool CombatHold::Tick()
{
    // The counter stands still while the hold is empty or unowned, and later resumes from where it
    // stopped.
    if (m_occupants.IsEmpty() || m_hold.GetOwnerID() == Player::InvalidID)
    {
        m_closeEnemies.Clear();
        return false;
    }
    // A target entity gone since the last tick is forgotten, and the hold looks again now.
    if (m_targetEntityID != 0)
    {
        const Entity* target = FindEntity(m_targetEntityID);
        if (target == nullptr || !target->IsAliveAndSpawned())
        {
            ClearTarget();
            m_rescanPending = true;
        }
    }
    // Set just above for a lost target or restored by SetScanState; either way the scan runs in
    // this tick and starts the full delay anew.
    if (m_rescanPending)
    {
        m_rescanPending = false;
        ScanCloseEnemies();
        return true;
    }
    if (++m_ticksUntilScan >= m_scanDelay)
    {
        ScanCloseEnemies();
    }
    return true;
}

CombatHold::ScanState CombatHold::GetScanState() const
{
    return {m_ticksUntilScan,        m_rescanPending, m_slotManager->HadTargetsLastScan(),
            m_closeEnemies.GetIDs(), m_target,        m_targetEntityID,
            m_leaving.GetIDs()};
}

// Puts the fields back without scanning, so the schedule carries on: 7 ticks counted of a delay of
// 10 means the next periodic scan comes 3 ticks later. The entities must already be in the world,
// because the ids are resolved here.
void CombatHold::SetScanState(const ScanState& state)
{
    m_ticksUntilScan = state.ticksUntilScan;
    m_rescanPending = state.rescanPending;
    m_slotManager->SetHadTargetsLastScan(state.hadTargets);
    m_closeEnemies.Clear();
    for (uint32_t id : state.closeEnemies)
    {
        m_closeEnemies.Add(FindEntity(id));
    }
    m_target = state.target;
    m_targetEntityID = state.targetEntityID;
    m_leaving.Clear();
    for (uint32_t id : state.leaving)
    {
        if (Entity* entity = FindEntity(id))
        {
            m_leaving.Add(entity);
        }
    }
}

void CombatHold::AssignSlots()
{
    if (m_occupants.IsEmpty())
    {
        return;
    }
    m_slotManager->Update(GetTargetEntity(), m_closeEnemies.GetIDs());
}

void CombatHold::UpdateOccupantOrders()
{
    if (m_occupants.IsEmpty() || g_World == nullptr)
    {
        return;
    }
    const Entity* holdTarget = GetTargetEntity();
    const auto& requests = m_slotManager->GetPlacementRequests();
    const auto waitsForPlacement = [&requests](uint32_t id)
    {
        return std::any_of(requests.begin(), requests.end(),
                           [id](const CombatSlotManager::PlacementRequest& request)
                           { return request.entityID == id; });
    };
    for (const std::shared_ptr<HoldSlot>& slot : m_slots.GetSlots())
    {
        // A copy: the orders may move occupants.
        const std::vector<uint32_t> occupants = slot->GetOccupants();
        for (uint32_t id : occupants)
        {
            Entity* entity = FindEntity(id);
            const CombatExt* combat = entity != nullptr ? CombatExt::Of(*entity) : nullptr;
            if (combat == nullptr || waitsForPlacement(id))
            {
                continue;
            }
            const Target own = combat->GetTarget();
            const Entity* ownEntity =
                own.GetKind() == Target::TK_Entity ? own.GetEntity() : nullptr;
            // Only a change of target sends an attack command; an occupant already on the hold's
            // target falls through to the checks below, so it is not ordered again each tick.
            if (holdTarget != nullptr && ownEntity != holdTarget &&
                HasFiringSolution(*entity, *holdTarget, m_hold, *slot))
            {
                Target aim;
                aim.SetEntity(*holdTarget);
                AimOccupant(*entity, aim);
                std::optional<WorldCommand> attack = MakeEntityGroupCommand(CMD_Attack, id);
                if (attack.has_value() && SetCommandSingleTargetData(*attack, aim))
                {
                    g_World->DoCommand(*attack);
                }
                // The local `own` was read before the command and still names the old target, so
                // going on would aim at that one or stop the new attack.
                continue;
            }
            if (own.GetKind() != Target::TK_None && own.GetKind() != Target::TK_Invalid)
            {
                AimOccupant(*entity, own);
            }
            // Only entity targets are checked here; an occupant with another kind of target keeps
            // its order.
            if (ownEntity != nullptr && !HasFiringSolution(*entity, *ownEntity, m_hold, *slot))
            {
                if (std::optional<WorldCommand> stop = MakeEntityGroupCommand(CMD_AttackStop, id))
                {
                    g_World->DoCommand(*stop);
                }
            }
        }
    }
}

bool CombatHold::AimOccupant(Entity& entity, const Target& target) const
{
    const Entity* aimed = target.GetEntity();
    if (aimed == nullptr && target.GetKind() == Target::TK_Squad && target.GetSquad() != nullptr &&
        !target.GetSquad()->GetMemberIDs().empty())
    {
        aimed = FindEntity(target.GetSquad()->GetMemberIDs().front());
    }
    const HoldableExt* holdable = GetHoldableExt(&entity);
    const HoldSlot* slot = holdable != nullptr ? holdable->GetSlot() : nullptr;
    const CombatExt* combat = CombatExt::Of(entity);
    const auto* weapon = combat != nullptr
                             ? dynamic_cast<const ShootingWeapon*>(combat->GetCurrentWeapon())
                             : nullptr;
    const WeaponBag* bag = weapon != nullptr ? weapon->GetWeaponBag() : nullptr;
    int32_t fieldOfFire = 0;
    // GetMarkerFieldOfFire stands last so that it is called only with a slot; false from it ends
    // the attempt, whereas an angle of 0 goes on to the hold's own angle below.
    if (aimed == nullptr || slot == nullptr || bag == nullptr ||
        !IsInSlotCone(*slot, m_hold, *aimed) || !slot->GetMarkerFieldOfFire(fieldOfFire))
    {
        return false;
    }
    Target at;
    at.SetEntity(*aimed);
    if (weapon->CheckTarget(at) != WeaponRecord::AT_OutsideArc)
    {
        return false;
    }
    const HoldExtInfo* info =
        m_hold.GetBlueprint() != nullptr ? QueryHoldExtInfo(*m_hold.GetBlueprint()) : nullptr;
    float half = static_cast<float>(fieldOfFire) * 0.5f;
    if (half == 0.0f)
    {
        half = info != nullptr ? info->angleOfFire * 0.5f : 0.0f;
    }
    // t: the target's angle for the weapon; s: the angle of the slot's direction from the
    // weapon's position; both from the entity's present facing.
    Math::Vector2f facing;
    slot->GetFacing(facing);
    Math::Vector3f forward;
    Math::Vector3f right;
    Math::Vector3f origin;
    weapon->GetMuzzleFrame(forward, right, origin);
    float t = 0.0f;
    float s = 0.0f;
    float vertical = 0.0f;
    weapon->GetAimAngles(aimed->GetPosition(), t, vertical);
    // Measures to a point offset from the muzzle by the slot's direction, at the muzzle's height,
    // so the angle is that of the direction alone.
    weapon->GetAimAngles({origin.x + facing.x, origin.y, origin.z + facing.y}, s, vertical);
    // Both angles are measured from the present facing, so it cancels out and d is the angle from
    // the slot's direction to the target: t 30 and s 10 give 20.
    const float d = t - s;
    // The fire cone widens the tracking limits: maxLeft -20, maxRight 20 and a cone half angle of
    // 5 give -25 and 25.
    const float lo = bag->tracking.maxLeft - bag->fireConeHalfAngle;
    const float hi = bag->tracking.maxRight + bag->fireConeHalfAngle;
    float turn = 0.0f;
    if (t <= lo)
    {
        const float limit = -half - lo;
        if (limit >= 0.0f)
        {
            return false;
        }
        turn = std::max(d, limit);
    }
    else if (t >= hi)
    {
        // The body turns no further than it takes for the weapon to reach the edge of the field.
        // With half 45, hi 25 and the entity facing along the slot, a target at 40 gives a limit
        // of 20 and a turn of 20, which leaves the target at 20, inside 25. With half 20 the limit
        // is -5: from the slot's direction the weapon already covers that side of the field, so
        // nothing is requested. The left side above mirrors this.
        const float limit = half - hi;
        if (limit <= 0.0f)
        {
            return false;
        }
        turn = std::min(d, limit);
    }
    // The slot's direction turned by `turn` towards the entity's right (its x axis).
    const float radians = turn * kDegreesToRadians;
    const float c = Numbrel::Cos(radians);
    const float n = Numbrel::Sin(radians);
    // Facing (0, 1) turned by 90 degrees gives (1, 0), so a positive turn goes towards +x.
    const Math::Vector2f direction{facing.x * c + facing.y * n, facing.y * c - facing.x * n};
    EntityController* controller = entity.GetController();
    EntityDynamics* dynamics = controller != nullptr ? controller->GetDynamics() : nullptr;
    if (dynamics == nullptr)
    {
        return false;
    }
    // The turn is taken from the slot's direction, not from the present facing, so repeated
    // requests do not add up.
    dynamics->RequestEntityFacing(direction);
    return true;
}

float CombatHold::GetScanRange() const
{
    const SightExt* sight = SightExt::Of(m_hold);
    float range = std::max(m_maxRange, sight != nullptr ? sight->GetSightRadius() : 0.0f);
    // Size is added only to a real reach. Weapon range 35, sight 30 and extents 8 and 5 give 43;
    // with no reach the result stays 0, which makes ScanCloseEnemies stop instead of searching the
    // hold's own outline.
    if (range > 0.0f)
    {
        const Math::OBB2f& footprint = m_hold.GetFootprint();
        range += std::max(footprint.extents[0], footprint.extents[1]);
    }
    return range;
}

bool CombatHold::ScanCloseEnemies()
{
    if (g_World != nullptr)
    {
        g_World->LogControlData("CombatHold::ScanCloseEnemies()");
    }
    // Reset before the early returns, so that a scan which cannot run still restarts the delay and
    // leaves no enemies from the scan before.
    m_ticksUntilScan = 0;
    m_closeEnemies.Clear();
    const Player* owner =
        g_World != nullptr ? g_World->GetPlayerFromID(m_hold.GetOwnerID()) : nullptr;
    if (m_occupants.IsEmpty() || owner == nullptr)
    {
        return false;
    }
    PlayerMask enemies;
    bool anyEnemy = false;
    for (size_t i = 0; i < g_World->GetPlayerCount(); ++i)
    {
        const Player* player = g_World->GetPlayerAt(i);
        if (player != owner && g_World->QueryRelationship(*owner, *player) == WorldBase::REL_Enemy)
        {
            enemies.Add(player->GetID());
            anyEnemy = true;
        }
    }
    const float range = GetScanRange();
    if (!anyEnemy || range <= 0.0f)
    {
        return false;
    }
    Math::Circlef circle;
    circle.centre = m_hold.GetPosition2D();
    circle.radius = range;
    CollisionSystem::ScratchHits scratchHits;
    std::vector<CollisionSystem::Hit>& hits = *scratchHits;
    hits.reserve(256);
    g_World->GetCollisionSystem().QueryEntities(circle, CollisionSystem::kAllAttributes, hits,
                                                &m_hold, &enemies);
    // Some enabled combat slot must have the enemy in its field of fire.
    const auto slotCanEngage = [this](const Entity& enemy)
    {
        const std::vector<std::shared_ptr<HoldSlot>>& slots = m_slots.GetSlots();
        return std::any_of(slots.begin(), slots.end(),
                           [this, &enemy](const std::shared_ptr<HoldSlot>& slot)
                           {
                               return slot != nullptr && slot->IsCombatSlot() &&
                                      slot->IsEnabled() && IsInSlotCone(*slot, m_hold, enemy);
                           });
    };
    std::vector<Entity*> found;
    for (const CollisionSystem::Hit& hit : hits)
    {
        Entity* entity = hit.entity;
        // An enemy is kept only if it passes every test: alive, seen by the owner, inside an
        // enabled combat slot's cone, conscious, and of a type the occupants' weapons count
        // against. The factors are tested as a sum, so one occupant at 0.5 among others at 0 is
        // enough.
        if (entity != nullptr && entity->IsAliveAndSpawned() &&
            IsEntityVisibleToPlayer(owner, entity, true, false) && slotCanEngage(*entity) &&
            !IsEntityUnconscious(entity) &&
            SumOccupantTargetFactors(m_occupants.GetIDs(), *entity) > 0.0f)
        {
            found.push_back(entity);
        }
    }
    // Sorted before adding, because AssignSlots hands these ids to the slot manager. The 2D centre
    // holds world z in its y.
    SortByDistanceStable(found, circle.centre.x, circle.centre.y);
    for (Entity* entity : found)
    {
        m_closeEnemies.Add(entity);
    }
    return !m_closeEnemies.IsEmpty();
}

// Target and id are cleared together: Tick watches the id, while GetTargetEntity reads m_target.
void CombatHold::ClearTarget()
{
    m_target.Reset();
    m_targetEntityID = 0;
}

void CombatHold::SetTarget(const Target& target)
{
    // A squad is reduced to one entity at the time of the order, so if that member dies Tick drops
    // the target rather than moving on to the next member.
    if (target.GetKind() == Target::TK_Squad && target.GetSquad() != nullptr)
    {
        std::vector<Entity*> members;
        for (Entity* member : Resolve(target.GetSquad()->GetMemberIDs()))
        {
            if (member->HasEntityFlag(Entity::EF_Spawned))
            {
                members.push_back(member);
            }
        }
        if (!members.empty())
        {
            SortByDistanceStable(members, m_hold.GetPosition().x, m_hold.GetPosition().z);
            m_target.SetEntity(*members.front());
            m_targetEntityID = members.front()->GetID();
            return;
        }
    }
    Entity* entity = target.GetEntity();
    if (entity == nullptr)
    {
        ClearTarget();
        return;
    }
    m_target.SetEntity(*entity);
    m_targetEntityID = entity->GetID();
}

Entity* CombatHold::GetTargetEntity()
{
    switch (m_target.GetKind())
    {
        // SetTarget stores nothing but entities, so a squad gets here only through SetScanState.
        // The first fit member in list order is returned, not the nearest.
        case Target::TK_Squad:
            if (const Squad* squad = m_target.GetSquad())
            {
                for (Entity* member : Resolve(squad->GetMemberIDs()))
                {
                    if (member->HasEntityFlag(Entity::EF_Spawned) && !IsEntityUnconscious(member))
                    {
                        return member;
                    }
                }
            }
            ClearTarget();
            return nullptr;
        case Target::TK_Entity:
            return m_target.GetEntity();
        default:
            return nullptr;
    }
}

void CombatHold::OrderHeldSquadsToAttack(const std::vector<uint32_t>& heldSquads)
{
    if (g_World == nullptr || m_target.GetKind() == Target::TK_None ||
        m_target.GetKind() == Target::TK_Invalid)
    {
        return;
    }
    const auto& requests = m_slotManager->GetPlacementRequests();
    // Commands are carried out at once, so a copy keeps every squad on the same target even if one
    // of them changes m_target.
    const Target target = m_target;
    for (uint32_t id : heldSquads)
    {
        const Squad* squad = g_World->GetSquadFromID(id);
        if (squad == nullptr ||
            std::any_of(requests.begin(), requests.end(),
                        [squad](const CombatSlotManager::PlacementRequest& request)
                        {
                            const std::vector<uint32_t>& members = squad->GetMemberIDs();
                            return std::find(members.begin(), members.end(), request.entityID) !=
                                   members.end();
                        }))
        {
            continue;
        }
        WorldCommand attack(SCMD_Attack, WorldCommand::PT_Immediate, m_hold.GetOwnerID());
        attack.AddReceiver(WorldCommandReceiver::RT_Squad, id);
        if (SetCommandSingleTargetData(attack, target))
        {
            g_World->DoCommand(attack);
        }
    }
}

void CombatHold::GetSyncToken(CRCBlock& block) const
{
    static const auto key = [](const char* name)
    { return keyedCRCEntry::s_dictionary.GetKey(name); };
    static const Dictionary::Key s_section = key("CombatHold");
    static const Dictionary::Key s_entities = key("NEntities");
    static const Dictionary::Key s_enemies = key("NCloseEnemies");
    static const Dictionary::Key s_ticks = key("TicksUntilScan");
    PushCRCSection(block, s_section);
    AddCRCValues(block, CRCField{s_entities, static_cast<uint32_t>(m_occupants.GetCount())},
                 CRCField{s_enemies, static_cast<uint32_t>(m_closeEnemies.GetCount())},
                 CRCField{s_ticks, m_ticksUntilScan});
    PopCRCSection(block);
}

void CombatHold::GetFullSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_slots = keyedCRCEntry::s_dictionary.GetKey("CombatSlots");
    // GetSyncToken closes its own section, so the entries of the target and the slot manager
    // follow outside it, and the slots then get a section of their own.
    GetSyncToken(block);
    m_target.GetSyncToken(block);
    m_slotManager->GetSyncToken(block, 1);
    PushCRCSection(block, s_slots);
    m_slots.GetSyncToken(block);
    PopCRCSection(block);
}
