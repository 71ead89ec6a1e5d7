/*
 * Carries a projectile entity from launch to removal, one update event at a time: flight, an
 * optional countdown after impact, the explosion, then a death timer that ends in the entity's
 * deletion. The command's data in m_data steers the flight and the explosion, while the dynamics
 * report when and where the flight stopped. OnMoving stores the impact point and the entity hit,
 * OnCountdown keeps both up to date, and Explode uses them and leaves the handle that OnExplode
 * polls. m_countdown serves twice, first as the detonation delay and later as the death timer.
 */
#include "game/gamemod/simulation/states/stateprojectile.h"

#include <cmath>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/debug/format.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/extensions/projectileext.h"
#include "game/gamemod/simulation/projectile/modprojectiledynamics.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/projectileextinfo.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/weapon/areaeffect.h"
#include "game/gamemod/simulation/weapon/explosionarea.h"

namespace
{

bool HasPosition(const Target& target)
{
    return target.GetKind() != Target::TK_None && target.GetKind() != Target::TK_Invalid;
}

// The weapon blueprint of a group id: the database's, else the launching weapon's when it
// has that id; null for none.
const WeaponBag* WeaponBagOfChoice(int32_t id, const Entity& projectile)
{
    // A negative id means no weapon. It has to be caught before the casts below, which would turn
    // -1 into 4294967295.
    if (id < 0)
    {
        return nullptr;
    }
    const PropertyBagGroup* group = nullptr;
    if (const PropertyBagGroupManager* manager = PropertyBagGroupManager::Instance())
    {
        group = manager->GetGroup(BGT_Weapon, static_cast<uint32_t>(id));
    }
    if (group == nullptr)
    {
        const ProjectileExt* ext = ProjectileExt::Of(projectile);
        const PropertyBagGroup* launcher = ext != nullptr ? ext->GetWeaponGroup() : nullptr;
        // The launching weapon stands in only if it carries the requested id, so a projectile
        // never takes on the values of a different weapon.
        if (launcher != nullptr && launcher->GetID() == static_cast<uint32_t>(id))
        {
            group = launcher;
        }
    }
    return group != nullptr ? GetWeaponBagOrNull(group) : nullptr;
}

using Math::Dot;

// The entity's frame from its ground heading.
void Frame(const Entity& entity, Math::Vector3f& right, Math::Vector3f& forward)
{
    forward = entity.GetHeading();
    // A quarter turn in the ground plane: forward (0, 0, 1) gives right (1, 0, 0). OnMoving stores
    // the stuck offset in this frame and OnCountdown reads it back, so both depend on the same
    // convention.
    right = {forward.z, 0.0f, -forward.x};
}
}  // namespace

// Binds each internal state to its handler. A handler answers with the next state's id, or with
// NO_TRANSITION to stay. The lambdas capture this, so they must not outlive the object.
StateProjectile::StateProjectile(EntityController& controller)
    : ModEntityState(controller, kStateID, "StateProjectile")
{
    AddInternalState(
        STATE_PROJECTILE_MOVING, 0, IK_Plain, [this](const Event& e) { return OnMoving(e); },
        "STATE_PROJECTILE_MOVING");
    AddInternalState(
        STATE_PROJECTILE_COUNTDOWN, 0, IK_Plain, [this](const Event& e) { return OnCountdown(e); },
        "STATE_PROJECTILE_COUNTDOWN");
    AddInternalState(
        STATE_PROJECTILE_EXPLODE, 0, IK_Plain, [this](const Event& e) { return OnExplode(e); },
        "STATE_PROJECTILE_EXPLODE");
    AddInternalState(
        STATE_PROJECTILE_DEAD, 0, IK_Plain, [this](const Event& e) { return OnDead(e); },
        "STATE_PROJECTILE_DEAD");
    AddInternalState(
        STATE_RESTORE, 0, IK_Plain, [this](const Event& e) { return OnRestore(e); },
        "STATE_RESTORE");
}

std::unique_ptr<BaseState> StateProjectile::Create(EntityController& controller)
{
    const PropertyBagGroup* blueprint = controller.GetEntity().GetBlueprint();
    // The handlers dereference GetBlueprint() without a null check and rely on this test having
    // passed.
    if (blueprint == nullptr || QueryProjectileExtInfo(*blueprint) == nullptr)
    {
        return nullptr;
    }
    return std::make_unique<StateProjectile>(controller);
}

ModProjectileDynamics* StateProjectile::Dynamics() const
{
    // The cast gives null both for an entity without dynamics and for dynamics of another type, so
    // every caller here checks the result.
    return dynamic_cast<ModProjectileDynamics*>(GetEntityController().GetDynamics());
}

Entity* StateProjectile::GetStuckEntity() const
{
    // The entity hit is kept as an id and looked up on each call, so no pointer is held from one
    // update to the next. Id 0 means that nothing was hit.
    return m_stuckID != 0 ? g_World->GetEntityFromID(m_stuckID) : nullptr;
}

void StateProjectile::SetAnimation(const char* value) const
{
    AnimatorDispatch::Instance().SetTextVariable(GetEntity().GetID(), "projectile", value);
}

void StateProjectile::StartFlight()
{
    if (ModProjectileDynamics* dynamics = Dynamics())
    {
        // The impact target takes precedence, and the aim target serves only when the command gave
        // no impact target.
        dynamics->SetTarget(HasPosition(m_data.impactTarget) ? m_data.impactTarget
                                                             : m_data.aimTarget);
    }
}

int32_t StateProjectile::Begin(const WorldCommand* command)
{
    // The reset drops the values of an earlier command, so a null command flies with the defaults.
    // m_data must be filled before StartFlight, which picks its target from it.
    m_data = ProjectileData();
    if (command != nullptr)
    {
        GetCommandProjectileData(*command, m_data);
    }
    StartFlight();
    if (GameEventSys* events = GameEventSys::Instance())
    {
        const Player* player =
            command != nullptr ? g_World->GetPlayerFromID(command->GetPlayerID()) : nullptr;
        events->SendEvent(ProjectileGameEvent(GameEventSys::GE_ProjectileLaunched, player,
                                              GetEntity().GetID(), m_data.aimTarget, 0, 0.0f));
    }
    return STATE_PROJECTILE_MOVING;
}

void StateProjectile::OnRestored()
{
    // The launch data is not part of the Record, so it is read again from the command; the Record
    // then brings back what changed during the flight.
    if (const WorldCommand* command = GetCommand())
    {
        GetCommandProjectileData(*command, m_data);
    }
    // The extension was loaded first and holds what the save kept of this state.
    if (ProjectileExt* ext = ProjectileExt::Of(GetEntity()))
    {
        Record record;
        if (ext->TakeLoadedStateRecord(record))
        {
            SetRecord(record);
        }
    }
}

StateProjectile::Record StateProjectile::GetRecord() const
{
    // The values are matched by position, so their order must follow the Record's own. A field
    // added there needs a place here and in SetRecord, or it is lost on loading.
    return {m_countdown, m_collidedPos, m_stuckID, m_stuckOffset, m_handle, m_leftWorld};
}

void StateProjectile::SetRecord(const Record& record)
{
    m_countdown = record.countdown;
    m_collidedPos = record.collidedPos;
    m_stuckID = record.stuckID;
    m_stuckOffset = record.stuckOffset;
    m_handle = record.handle;
    m_leftWorld = record.leftWorld;
}

int32_t StateProjectile::OnMoving(const Event& event)
{
    if (event.type != SEV_Update)
    {
        return NO_TRANSITION;
    }
    SetAnimation("flying");
    ModProjectileDynamics* dynamics = Dynamics();
    if (dynamics == nullptr)
    {
        return STATE_PROJECTILE_DEAD;
    }
    if (dynamics->GetMoveStatus() == ModProjectileDynamics::ES_Flying)
    {
        return NO_TRANSITION;
    }
    if (dynamics->GetStopType() == ModProjectileDynamics::ST_LeftWorld)
    {
        // Leaving the world is no impact: no landed event is sent and nothing explodes. The flag
        // also makes OnDead skip the death timer.
        m_leftWorld = true;
        return STATE_PROJECTILE_DEAD;
    }
    Entity& self = GetEntity();
    m_collidedPos = dynamics->GetCollidedPosition();
    if (Entity* hit = dynamics->GetCollidedEntity())
    {
        m_stuckID = hit->GetID();
        Math::Vector3f right;
        Math::Vector3f forward;
        Frame(*hit, right, forward);
        const Math::Vector3f d = self.GetPosition() - hit->GetPosition();
        // The offset is stored in the frame of the entity hit, so the projectile turns with it.
        // With d = (2, 1, 0) and a heading of (1, 0, 0), right is (0, 0, -1) and the offset
        // becomes (0, 1, 2): two ahead, one up. Height stays a plain world difference.
        m_stuckOffset = {Dot(d, right), d.y, Dot(d, forward)};
    }
    const ProjectileExtInfo* info = QueryProjectileExtInfo(*self.GetBlueprint());
    m_countdown = info != nullptr ? info->delayDetonateTime : 0;
    const WeaponBag* bag = WeaponBagOfChoice(m_data.weaponChoiceID, GetEntity());
    // The radius is only reported with the landed event; it stays 0 without a weapon blueprint or
    // an area effect. Explode looks up the blueprint again for itself.
    const float radius = bag != nullptr && bag->hasAreaEffect && bag->areaEffect.area != nullptr
                             ? bag->areaEffect.area->outerRadius
                             : 0.0f;
    if (GameEventSys* events = GameEventSys::Instance())
    {
        const ProjectileExt* ext = ProjectileExt::Of(self);
        const Player* player =
            ext != nullptr ? g_World->GetPlayerFromID(ext->GetPlayerID()) : nullptr;
        events->SendEvent(ProjectileGameEvent(GameEventSys::GE_ProjectileLanded, player,
                                              self.GetID(), m_data.aimTarget, m_countdown, radius));
    }
    // A delay of 0 or less detonates within the update that noticed the impact. Explode has to run
    // before the change of state, because OnExplode asks about the handle it stores.
    if (m_countdown < 1)
    {
        Explode();
        return STATE_PROJECTILE_EXPLODE;
    }
    return STATE_PROJECTILE_COUNTDOWN;
}

int32_t StateProjectile::OnCountdown(const Event& event)
{
    if (event.type != SEV_Update)
    {
        return NO_TRANSITION;
    }
    SetAnimation("idle");
    // The decrement comes before the test, so a delay of 3 counts 2, 1, 0 and detonates on the
    // third update spent in this state.
    if (--m_countdown < 1)
    {
        Explode();
        return STATE_PROJECTILE_EXPLODE;
    }
    if (Entity* stuck = GetStuckEntity())
    {
        Math::Vector3f right;
        Math::Vector3f forward;
        Frame(*stuck, right, forward);
        Entity& self = GetEntity();
        // Rebuilds the world position from the stored offset and the entity's present frame. If it
        // now faces (0, 0, 1), the offset (0, 1, 2) puts the projectile one up and two along z
        // from it.
        self.SetPosition(stuck->GetPosition() + right * m_stuckOffset.x +
                         Math::Vector3f{0.0f, m_stuckOffset.y, 0.0f} + forward * m_stuckOffset.z);
        // Explode uses m_collidedPos as its centre, so the point has to travel along with the
        // carrier.
        m_collidedPos = self.GetPosition();
    }
    return NO_TRANSITION;
}

// Starts the area effect at the last impact point and keeps its handle. The shooter may be null
// when the extension is absent, and the direction falls back to the entity's heading when there
// are no projectile dynamics.
void StateProjectile::Explode()
{
    const WeaponBag* bag = WeaponBagOfChoice(m_data.weaponChoiceID, GetEntity());
    if (bag == nullptr)
    {
        return;  // no weapon blueprint: nothing to set off
    }
    Entity& self = GetEntity();
    const ProjectileExt* ext = ProjectileExt::Of(self);
    Entity* shooter = ext != nullptr ? ext->GetShooter() : nullptr;
    const ModProjectileDynamics* dynamics = Dynamics();
    const Math::Vector3f forward = dynamics != nullptr ? dynamics->GetForward() : self.GetHeading();
    m_handle = TriggerAreaEffect(ExplosionArea::Current(), m_collidedPos, &self, GetStuckEntity(),
                                 shooter, m_data.launchPosition, forward, nullptr, *bag,
                                 m_data.aimTarget, m_data.hits, true);
}

int32_t StateProjectile::OnExplode(const Event& event)
{
    if (event.type != SEV_Update)
    {
        return NO_TRANSITION;
    }
    SetAnimation("off");
    const ExplosionArea* explosions = ExplosionArea::Current();
    // The entity stays in the world for as long as its area effect runs. With no ExplosionArea
    // there is nothing to wait for, and it goes straight to the dead state.
    if (explosions != nullptr && explosions->IsRunning(m_handle))
    {
        return NO_TRANSITION;
    }
    return STATE_PROJECTILE_DEAD;
}

int32_t StateProjectile::OnDead(const Event& event)
{
    Entity& self = GetEntity();
    if (event.type == SEV_Enter)
    {
        // The entity stops counting as alive at once but stays in the world until the timer below
        // has run out.
        self.ClearEntityFlag(Entity::EF_Alive);
        const ProjectileExtInfo* info = QueryProjectileExtInfo(*self.GetBlueprint());
        m_countdown = m_leftWorld || info == nullptr ? 0 : info->deathTimer;
        return NO_TRANSITION;
    }
    // Timers of 0 and 1 both delete on the first update, since the decrement comes first; a timer
    // of 3 deletes on the third.
    if (event.type == SEV_Update && --m_countdown <= 0)
    {
        g_World->DeleteEntity(self.GetID());
    }
    return NO_TRANSITION;
}

int32_t StateProjectile::OnRestore(const Event& event)
{
    if (event.type == SEV_Enter)
    {
        // Hands the target to the dynamics again, which needs m_data to be filled by then. The
        // next update moves on to the normal flight handling, without the launch event that Begin
        // sends.
        StartFlight();
        return NO_TRANSITION;
    }
    return event.type == SEV_Update ? STATE_PROJECTILE_MOVING : NO_TRANSITION;
}

void StateProjectile::AppendDebugString(std::string& text) const
{
    const ProjectileExt* ext = ProjectileExt::Of(GetEntity());
    // Player 0 is also printed when there is no extension or its player id is invalid, and
    // collideEnt is a yes or no flag, not the entity's id.
    text += db::Format("countdown(%d) hardpoint(%d) toHit(%d) player(%d) collideEnt(%d)\n",
                       m_countdown, m_data.hardpointIndex, m_data.hits ? 1 : 0,
                       ext != nullptr && ext->GetPlayerID() != Player::InvalidID
                           ? static_cast<int32_t>(ext->GetPlayerID())
                           : 0,
                       m_stuckID != 0 ? 1 : 0);
}

void StateProjectile::GetSyncToken(CRCBlock& block) const
{
    // The keys are static, so each name is looked up only on the first call.
    static const auto key = [](const char* name)
    { return keyedCRCEntry::s_dictionary.GetKey(name); };
    static const Dictionary::Key s_section = key("StateProjectile");
    static const Dictionary::Key s_target = key("Target");
    static const Dictionary::Key s_hardpoint = key("hardPointIndex");
    static const Dictionary::Key s_hit = key("toHit");
    static const Dictionary::Key s_countdown = key("countdown");
    static const Dictionary::Key s_collided = key("collidedPos");
    static const Dictionary::Key s_x = key("X");
    static const Dictionary::Key s_y = key("Y");
    static const Dictionary::Key s_z = key("Z");
    static const Dictionary::Key s_explosion = key("Type: AnimatedExplosion");
    static const Dictionary::Key s_handle = key("handle");
    // Each push needs its matching pop, and the last pop closes this outer section. The order of
    // the fields is part of the token, so moving one changes the checksum even when the state is
    // the same.
    PushCRCSection(block, s_section);
    ModEntityState::GetSyncToken(block);
    PushCRCSection(block, s_target);
    m_data.aimTarget.GetSyncToken(block);
    PopCRCSection(block);
    AddCRCValues(block, CRCField{s_hardpoint, static_cast<uint32_t>(m_data.hardpointIndex)},
                 CRCField{s_hit, m_data.hits}, CRCField{s_countdown, m_countdown});
    PushCRCSection(block, s_collided);
    AddCRCValues(block, CRCField{s_x, m_collidedPos.x}, CRCField{s_y, m_collidedPos.y},
                 CRCField{s_z, m_collidedPos.z});
    PopCRCSection(block);
    PushCRCSection(block, s_explosion);
    AddCRCValue(block, s_handle, static_cast<int32_t>(m_handle));
    PopCRCSection(block);
    PopCRCSection(block);
}
