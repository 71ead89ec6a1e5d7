/*
 * Launches a projectile entity for each successful Fire, with the blueprint's projectile and its
 * data looked up once in the constructor. Fire first settles what is aimed at, resolves the
 * attack, and only then decides whether the shot goes to an entity or to a point on the ground.
 * After that it creates and spawns the projectile, fills its extension and passes the launch data
 * to its state through a command. Aim and impact are kept apart throughout: the aim says what the
 * shot is for, the impact is an optional exact point. The range, aim and sight overrides treat
 * artillery apart and leave the rest to ShootingWeapon.
 */
#include "game/gamemod/simulation/weapon/projectileweapon.h"

#include <cmath>
#include <memory>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/debug/content.h"
#include "engine/math/scalar.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/animator/modactor.h"
#include "game/gamemod/simulation/combat/lineoffire.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/extensions/camouflageext.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/extensions/projectileext.h"
#include "game/gamemod/simulation/hold/hold.h"
#include "game/gamemod/simulation/hold/holdqueries.h"
#include "game/gamemod/simulation/hold/holdslot.h"
#include "game/gamemod/simulation/hold/holdslotmanager.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/prerequisites/targetkinds.h"
#include "game/gamemod/simulation/projectile/modprojectiledynamics.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/projectileextinfo.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/playervisibility.h"
#include "game/gamemod/simulation/states/stateprojectile.h"
#include "game/gamemod/simulation/weapon/hitresolution.h"
#include "game/gamemod/simulation/weapon/shotscatter.h"
#include "game/gamemod/simulation/weapon/weaponservices.h"

namespace
{
// The projectile starts at nine tenths of the weapon's length along the muzzle direction: a length
// of 2 puts it 1.8 ahead of the muzzle frame's origin.
constexpr float kBarrelShare = 0.9f;
constexpr float kAboveTerrain = 0.01f;

// Shared by all projectile weapons and a plain integer without locking, so it may only be touched
// from the simulation thread.
uint64_t g_totalLaunches = 0;

// Turns away only the None and Invalid kinds; Fire uses it to drop a shot before any random draw
// is made.
bool HasPosition(const Target& target)
{
    return target.GetKind() != Target::TK_None && target.GetKind() != Target::TK_Invalid;
}
}  // namespace

// Both pointers are borrowed from the blueprint data. Either stays null when its source is
// missing, and Fire then returns false.
ProjectileWeapon::ProjectileWeapon(EntityController& controller,
                                   const CombatExtInfo::WeaponEntry& entry,
                                   const CombatExtInfo::HardpointInfo& hardpoint)
    : ShootingWeapon(controller, entry, hardpoint)
{
    const WeaponBag* bag = GetWeaponBag();
    m_projectile = bag != nullptr ? bag->projectile : nullptr;
    m_info = m_projectile != nullptr ? QueryProjectileExtInfo(*m_projectile) : nullptr;
}

ProjectileWeapon::~ProjectileWeapon()
{
    m_lastLaunchTarget.Reset();
}

uint64_t ProjectileWeapon::GetTotalLaunches()
{
    return g_totalLaunches;
}

void ProjectileWeapon::ResetTotalLaunches()
{
    g_totalLaunches = 0;
}

bool ProjectileWeapon::HasProjectile(const WeaponBag& bag)
{
    return bag.projectile != nullptr;
}

// A missing projectile is a silent no, since such a blueprint simply isn't for this weapon. A
// projectile that is named but unusable is reported as a content error.
bool ProjectileWeapon::CanLaunch(const WeaponBag& bag, const PropertyBagGroup& weapon)
{
    const PropertyBagGroup* projectile = bag.projectile;
    if (projectile == nullptr)
    {
        return false;
    }
    // The load state is tested first, so the extension info is only queried on a blueprint that
    // has finished loading.
    if (projectile->IsLoadComplete() && QueryProjectileExtInfo(*projectile) != nullptr)
    {
        return true;
    }
    dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                          weapon.GetFilename().c_str(),
                          "Projectile %s does not have a projectile extension info",
                          projectile->GetFilename().c_str());
    return false;
}

// False without projectile info, so a weapon lacking it falls back to the ShootingWeapon answers,
// and a true result guarantees that m_info is not null.
bool ProjectileWeapon::IsArtillery() const
{
    return m_info != nullptr && m_info->flightKind == ProjectileExtInfo::kArtillery;
}

float ProjectileWeapon::GetMinRange() const
{
    const WeaponBag* bag = GetWeaponBag();
    if (bag == nullptr)
    {
        return 0.0f;
    }
    // Artillery takes the raw blueprint value here and in GetMaxRange, so both ends of its range
    // stay on the same footing.
    return IsArtillery() ? bag->rangeMin : ShootingWeapon::GetMinRange();
}

float ProjectileWeapon::GetMaxRange() const
{
    const WeaponBag* bag = GetWeaponBag();
    if (bag == nullptr)
    {
        return 0.0f;
    }
    return IsArtillery() ? bag->rangeMax : ShootingWeapon::GetMaxRange();
}

bool ProjectileWeapon::GetAimAngles(const Math::Vector3f& point, float& horizontal,
                                    float& vertical) const
{
    // This test is what allows m_info and the weapon bag to be dereferenced below without further
    // checks.
    if (!IsArtillery() || GetWeaponBag() == nullptr)
    {
        return ShootingWeapon::GetAimAngles(point, horizontal, vertical);
    }
    Math::Vector3f forward;
    Math::Vector3f right;
    Math::Vector3f origin;
    GetMuzzleFrame(forward, right, origin);
    // The arc depends on where the shell starts, so the muzzle origin is needed as well as the
    // target point; the base class then turns the substitute point into angles.
    const Math::Vector3f top = ModProjectileDynamics::ComputeArtilleryAimPoint(
        *m_info, GetWeaponBag()->rangeMax, point, origin);
    return ShootingWeapon::GetAimAngles(top, horizontal, vertical);
}

bool ProjectileWeapon::HasLineOfSight(const Math::Vector3f& position, const Target& target) const
{
    if (IsArtillery() || (m_info != nullptr && m_info->ignoreLOS))
    {
        return true;
    }
    return ShootingWeapon::HasLineOfSight(position, target);
}

// Returns 0 for success and 1 for failure, the reverse sense of the bool from GetAimAngles. The
// attack check looks at the primary target, while the angles are computed for the actual target,
// which can be a different one.
int32_t ProjectileWeapon::GetLaunchAimAngles(float& horizontal, float& vertical) const
{
    const Target& primary = GetTarget();
    if (primary.GetKind() == Target::TK_Position && CheckTarget(primary) != AT_CanAttack)
    {
        return 1;
    }
    const Target& current = GetActualTarget();
    return GetAimAngles(current.GetPosition(), horizontal, vertical) ? 0 : 1;
}

namespace
{
// How far past the window, and how high above its slot, a window-aimed shot lands.
constexpr float kPastWindow = 2.1f;
constexpr float kAboveSlot = 0.1f;

// The impact of a window-aimed shot at a hold: past the slot the shooter takes, else the slot
// nearest it, seen from the shooter; `impact` stays when the building has no slot.
void AimPastWindow(const Entity& building, const Entity& shooter, Math::Vector3f& impact)
{
    const HoldExt* hold = GetEntityHoldExt(&building);
    if (hold == nullptr)
    {
        return;
    }
    const HoldSlotManager& slots = hold->GetHold().GetSlots();
    const HoldSlot* slot = slots.FindSlotOf(shooter);
    if (slot == nullptr)
    {
        slot = slots.FindNearestSlot(shooter.GetPosition());
    }
    if (slot == nullptr)
    {
        return;
    }
    Math::Vector3f window = slot->GetPosition();
    window.y += kAboveSlot;
    const Math::Vector3f toward = window - shooter.GetPosition();
    const float squared = Math::Dot(toward, toward);
    // With the shooter at (0, 0, 0) and the slot at (10, 0, 0), the lifted window is (10, 0.1, 0)
    // and the impact about (12.1, 0.12, 0). A shooter exactly at the window gives no direction, so
    // the caller's impact is kept.
    if (squared > 0.0f)
    {
        impact = window + toward * (Math::FastInverseSqrt(squared) * kPastWindow);
    }
}
}  // namespace

// The numbered steps depend on their order, because each one narrows the aim left by the one
// before. A false return from the projectile's creation comes after the draws have been made and
// the last launch target stored; the launch counters move only on success.
bool ProjectileWeapon::Fire(int32_t /*index*/, int32_t /*count*/)
{
    const WeaponBag* bag = GetWeaponBag();
    if (bag == nullptr || m_projectile == nullptr || m_info == nullptr)
    {
        return false;
    }
    Entity& shooter = GetController().GetEntity();
    // 1. and 2. The entity attacked and the aim
    Entity* attackEntity = GetAttackTargetEntity();
    // Taken before step 3 can clear attackEntity, so scatter still knows that the shot was meant
    // for a building.
    const bool building = IsBuildingTarget(attackEntity);
    Target aim;
    // An attacked entity replaces the weapon's own target and is checked again at the moment of
    // firing, as it may have stopped being attackable since aiming.
    if (attackEntity != nullptr)
    {
        aim.SetEntity(*attackEntity);
        if (CheckTarget(aim) != AT_CanAttack)
        {
            return false;
        }
    }
    else
    {
        aim = GetTarget();
    }
    if (!HasPosition(aim))
    {
        return false;
    }
    // 3. Shells that land on the ground at their target
    if (IsArtillery() && m_info->hitGroundAtTarget && aim.GetKind() != Target::TK_Position)
    {
        Math::Vector3f point = aim.GetPosition();
        GetTargetPoint(point);
        aim = PositionTarget(point);
        attackEntity = nullptr;
    }
    // 4. The impact point on an entity
    bool hasImpact = false;
    Math::Vector3f impact;
    // The weapon's own target point is preferred, and the general hit position on the entity is
    // the fallback. If neither answers, the projectile is directed at the aim's position instead.
    if (aim.GetKind() == Target::TK_Entity && aim.GetEntity() != nullptr)
    {
        hasImpact = GetTargetPoint(impact);
        if (!hasImpact)
        {
            hasImpact = GetWeaponHitPosition(*aim.GetEntity(), shooter, impact);
        }
    }
    // 5. The attack: a miss flies to the ground where the target stood.
    HitResult result;
    ResolveHitForWeapon(aim.GetPosition(), shooter.GetPosition(), *this, &shooter, attackEntity,
                        false, -1, 0.0f, false, result);
    // Turning the aim into a position is what makes step 6 scatter a miss. The impact is dropped
    // with it, or the projectile would still head for the entity.
    if (!result.hit)
    {
        aim = PositionTarget(aim.GetPosition());
        hasImpact = false;
    }
    // 6. Scatter around a position
    if (aim.GetKind() == Target::TK_Position)
    {
        const Player* player = g_World->GetPlayerFromID(shooter.GetOwnerID());
        // A shooter without a player counts as seeing the position, so hidden stays false for it.
        const bool hidden =
            player != nullptr && !IsPositionVisibleToPlayer(player, aim.GetPosition());
        bool grounded = true;
        Math::Vector3f scattered;
        // When no scattered point is produced, the aim stays as it was.
        if (ComputeScatterImpact(aim.GetPosition(), bag->scatter, hidden, shooter.GetPosition(),
                                 BurstHitPatternBracket(), grounded, scattered, !building,
                                 building))
        {
            aim = PositionTarget(scattered);
        }
    }
    // 7. A hit on a squad member in the open goes to the ground (but for steering missiles).
    if (result.hit && m_info->flightKind != ProjectileExtInfo::kTurningMissile &&
        aim.GetKind() == Target::TK_Entity && aim.GetEntity() != nullptr)
    {
        const Squad* squad = GetEntitySquad(*aim.GetEntity());
        if (squad != nullptr && !IsSquadInHold(squad))
        {
            aim = PositionTarget(aim.GetEntity()->GetPosition());
            hasImpact = false;
        }
    }
    // 8. and 9.
    m_lastLaunchTarget = aim;
    Math::Vector3f forward;
    Math::Vector3f right;
    Math::Vector3f origin;
    GetMuzzleFrame(forward, right, origin);
    // 10. Window aiming at a building: the impact is the building's position, or just past the
    // window of the hold slot the shooter takes (else the slot nearest it).
    bool windowAim = false;
    // The aim must still be an entity, so a miss or a ground shell gets no window aim. The impact
    // found in step 4 is overwritten, and the building's position set first remains if it has no
    // usable slot.
    if (building && bag->aimAtWindows && aim.GetKind() == Target::TK_Entity &&
        aim.GetEntity() != nullptr)
    {
        impact = aim.GetEntity()->GetPosition();
        hasImpact = true;
        windowAim = true;
        AimPastWindow(*aim.GetEntity(), shooter, impact);
    }
    // 11. The launch point, never below the terrain
    Math::Vector3f launch = origin + forward * (GetEntry().length * kBarrelShare);
    const float ground = g_World->GetCollisionSystem().QueryTerrainHeight(launch.x, launch.z,
                                                                          CollisionSystem::QT_All);
    // The margin is part of the test, so a point barely above the ground is lifted too: with
    // ground at 5.0, launch heights of 4.2 and 5.005 both become 5.01.
    if (ground + kAboveTerrain > launch.y)
    {
        launch.y = ground + kAboveTerrain;
    }
    // 12. and 13. The impact target and the launch orientation
    Target impactTarget;
    // Without an impact this target is left unset, and the projectile state receives only the aim.
    if (hasImpact)
    {
        impactTarget.SetPosition(impact);
    }
    const Math::Vector3f toward = (hasImpact ? impact : aim.GetPosition()) - launch;
    const float length = Math::Length(toward);
    // If the launch point coincides with its destination there is no direction to normalise, so
    // the muzzle's forward is used.
    const Math::Vector3f f = length > 0.0f ? toward * (1.0f / length) : forward;
    // 14. The projectile entity, owned by no player (its extension keeps the shooter's).
    Entity* projectile = g_World->CreateEntity(m_projectile, Player::InvalidID, launch);
    if (projectile == nullptr)
    {
        return false;
    }
    // The heading is kept level by dropping the height part; a shot going straight up or down has
    // no level part and leaves the created heading alone.
    const Math::Vector3f flat{f.x, 0.0f, f.z};
    if (Math::Length(flat) > 0.0f)
    {
        projectile->SetHeading(flat * (1.0f / Math::Length(flat)));
    }
    projectile->SetEntityFlag(Entity::EF_Alive);
    g_World->SpawnEntity(*projectile, launch);
    // 15. Its projectile extension
    const Player* player = g_World->GetPlayerFromID(shooter.GetOwnerID());
    if (ProjectileExt* ext = ProjectileExt::Of(*projectile))
    {
        // A projectile without a player has no shooter recorded on its extension, though the
        // launch data below still names the shooting entity.
        if (player != nullptr)
        {
            ext->SetShooter(player, &shooter);
        }
        if (aim.GetKind() == Target::TK_Entity)
        {
            ext->SetTargetEntity(aim.GetEntity());
        }
        ext->SetMaxRange(GetMaxRange());
        ext->SetWindowAim(windowAim);
        ext->SetImpactPoint(hasImpact ? impact : Math::Vector3f{});
        ext->SetWeaponGroup(GetWeaponGroup());
    }
    // 16. The launcher marker: the projectile's visual starts at the launcher's marker and
    // interpolates from there, when both have actors.
    ModActor* projectileActor =
        m_info->launcherMarker != dca::Key::INVALID ? ModActor::Of(*projectile) : nullptr;
    if (projectileActor != nullptr && ModActor::Of(shooter) != nullptr)
    {
        static const dca::Key s_interpolate = dca::GetKey("projectile_interpolate");
        AnimatorDispatch& animator = AnimatorDispatch::Instance();
        // Both variables are set before the action starts, so they are in place when it begins.
        animator.SetTextVariable(projectile->GetID(), "launcher_marker",
                                 dca::GetString(m_info->launcherMarker));
        animator.SetActorVariable(projectile->GetID(), "launcher", shooter.GetID());
        projectileActor->TryStartAction(s_interpolate, dca::Key::INVALID, 0.0f);
    }
    // 17. and 18. The launch data, and the projectile state at once
    ProjectileData data;
    data.shooter = ConstEntityPointer(&shooter);
    // A weapon without a group is passed on as -1.
    data.weaponChoiceID =
        GetWeaponGroup() != nullptr ? static_cast<int32_t>(GetWeaponGroup()->GetID()) : -1;
    data.hardpointIndex = GetHardpointIndex();
    data.launchPosition = launch;
    data.aimTarget = aim;
    data.impactTarget = impactTarget;
    data.hits = result.hit;
    // The command is only the carrier of the launch data and is owned by this function. It is
    // destroyed on return, so the state has to take what it needs during ChangeStateNow.
    std::unique_ptr<WorldCommand> command =
        WorldDoCommandEntity(CMD_Projectile, false, player, *projectile);
    if (command != nullptr)
    {
        SetCommandProjectileData(*command, data);
    }
    EntityController* controller = projectile->GetController();
    if (controller != nullptr)
    {
        if (BaseState* state = controller->QIState(StateProjectile::kStateID))
        {
            controller->GetStateProcessor().ChangeStateNow(state, command.get());
        }
    }
    // 19. and 20. The shooter's side sees its projectile, and the shooter's camouflage reacts
    // to the attack as its combat extension records the hit.
    if (player != nullptr)
    {
        ModMatchRules::Instance().RevealEntityForTeam(player->GetID(), *projectile, -1);
    }
    // Manual fire skips the camouflage reaction, as does a shooter without a combat extension.
    if (CombatExt::Of(shooter) != nullptr && !IsManualFire())
    {
        if (CamouflageExt* camouflage = CamouflageExt::Of(shooter))
        {
            camouflage->OnAttack(attackEntity);
        }
    }
    // Counted last, so a shot that returned early is in neither total.
    ++m_launches;
    ++g_totalLaunches;
    return true;
}
