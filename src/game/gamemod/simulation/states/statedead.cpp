/*
 * Runs an entity's death as a small state machine. Begin notes the start tick and enters
 * STATE_DYING, whose updates announce the death and then finish the corpse, pass a flying unit to
 * STATE_FLIGHTCRASH, or wait in STATE_DYNAMICSOVERRIDE while an override moves the body. That wait
 * leads back to STATE_DYING; STATE_DEAD has no way out. Flags such as m_announced, m_falling and
 * m_timeUp carry progress between the handlers, so the order in which they are set and cleared
 * matters. Saving writes these members and the course of a fall under way; RestoreMembers reads
 * them and OnRestored puts the fall back.
 */
#include "game/gamemod/simulation/states/statedead.h"

#include "engine/corvane/state/savedmembers.h"

#include <algorithm>
#include <cstdio>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/state/savedmembers.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommandreceiver.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/controllers/modcontroller.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/dynamics/straightlinedynamics.h"
#include "game/gamemod/simulation/dynamics/worldbounds.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/propertybags/healthextinfo.h"
#include "game/gamemod/simulation/propertybags/levelxptable.h"
#include "game/gamemod/simulation/queries/movementqueries.h"

namespace
{
constexpr char kHealthBag[] = "health_ext";
// Turns tick counts into seconds for the fade, so a dying time of 30 ticks counts as 3 seconds.
constexpr float kTickSeconds = 0.1f;
// A fade time at or below this counts as no fade at all.
constexpr float kNoFade = 1e-6f;

}  // namespace

StateDead::StateDead(EntityController& controller)
    : ModEntityState(controller, kStateID, "StateDead"), m_fall(controller.GetEntity())
{
    // STATE_DYING is registered through ResetDyingTime, here with no dying time, because its
    // registration is repeated whenever that time changes.
    ResetDyingTime(0);
    AddInternalState(
        STATE_DEAD, 0, IK_Plain, [this](const Event& event) { return OnDead(event); },
        "STATE_DEAD");
    AddInternalState(
        STATE_FLIGHTCRASH, 0, IK_Plain, [this](const Event& event) { return OnFlightCrash(event); },
        "STATE_FLIGHTCRASH");
    AddInternalState(
        STATE_DYNAMICSOVERRIDE, 0, IK_Plain,
        [this](const Event& event) { return OnDynamicsOverride(event); }, "STATE_DYNAMICSOVERRIDE");
}

std::unique_ptr<BaseState> StateDead::Create(EntityController& controller)
{
    return std::make_unique<StateDead>(controller);
}

std::unique_ptr<WorldCommand> StateDead::MakeDeathCommand(const Entity& entity, bool instant)
{
    return CreateDeathCommand(entity, instant);
}

std::unique_ptr<WorldCommand> StateDead::MakeFallingCommand(const Entity& entity)
{
    auto command = std::make_unique<WorldCommand>(CMD_Falling, WorldCommand::PT_Immediate,
                                                  entity.GetOwnerID());
    command->AddReceiver(WorldCommandReceiver::RT_Entity, entity.GetID());
    return command;
}

// The time is part of the state's registration, so storing m_deathCount alone would leave the
// timer on the old value. A negative count becomes 0.
void StateDead::ResetDyingTime(int32_t ticks)
{
    m_deathCount = ticks > 0 ? ticks : 0;
    AddInternalState(
        STATE_DYING, m_deathCount, IK_Timed, [this](const Event& event) { return OnDying(event); },
        "STATE_DYING");
}

bool StateDead::AcceptsCommand(const WorldCommand* command) const
{
    if (command == nullptr)
    {
        return false;
    }
    const uint32_t id = command->GetCommandID();
    // These are the commands Begin has a case for; one added here needs a case there too, or Begin
    // answers it with NO_TRANSITION.
    return id == CMD_Death || id == CMD_InstantDeath || id == CMD_Falling;
}

bool StateDead::HandleCommand(const WorldCommand& /*command*/, bool /*queued*/)
{
    return true;
}

int32_t StateDead::Begin(const WorldCommand* command)
{
    // A time-up left from an earlier run would finish the corpse on the first update of this one,
    // before the dying time had passed.
    m_timeUp = false;
    if (command == nullptr)
    {
        return NO_TRANSITION;
    }
    // A deployed set-up weapon comes down with its bearer at once.
    ForceTearDownUnpackedWeapons(GetEntity());
    // A body already dead goes straight to STATE_DEAD, so m_deathBegin keeps the first death's
    // tick and no second fade starts.
    if (m_permanentlyDead)
    {
        return STATE_DEAD;
    }
    const int32_t now = g_World != nullptr ? static_cast<int32_t>(g_World->GetTick()) : 0;
    // Neither m_falling nor m_instant is cleared here, so a fall marked through MarkFalling before
    // a CMD_Death still takes place: OnDying reads the flag, not the command.
    switch (command->GetCommandID())
    {
        case CMD_InstantDeath:
            m_deathBegin = now;
            m_instant = true;
            return STATE_DYING;
        case CMD_Falling:
            m_deathBegin = now;
            m_falling = true;
            return STATE_DYING;
        case CMD_Death:
            m_deathBegin = now;
            // The fade is timed from m_deathCount as it stands now; a ResetDyingTime that comes
            // later does not move it.
            StartFade();
            return STATE_DYING;
        default:
            return NO_TRANSITION;
    }
}

void StateDead::StartFade() const
{
    const BlueprintAccess& access = BlueprintAccess::Instance();
    const PropertyBagGroup* blueprint = GetEntity().GetBlueprint();
    // A body that is to stay is not faded. A blueprint without the health bag gets no fade either,
    // although FinishCorpse deletes such a body.
    if (!access.HasBag(blueprint, kHealthBag) ||
        access.GetValue(blueprint, kHealthBag, "delete_when_dead", 1.0f) == 0.0f)
    {
        return;
    }
    const float fade = access.GetValue(blueprint, kHealthBag, "death_fade_time", 0.0f);
    // Written as a negated greater-than so that a NaN fade time returns here too.
    if (!(fade > kNoFade))
    {
        return;
    }
    // A sync-kill victim also lies through its own death time.
    const HealthExt* health = Health();
    const HealthExtInfo* info = QueryHealthExtInfo(*blueprint);
    const int32_t syncShare = health != nullptr && health->IsSyncKillRunning() && info != nullptr
                                  ? std::max(info->deathTime, 0)
                                  : 0;
    // The fade is laid at the end of the dying time. With 50 ticks and a fade_time of 2 seconds,
    // dying is 5.0 and the fade action is given 3.0; a sync-kill share of 20 ticks makes that 7.0
    // and 5.0.
    const float dying = static_cast<float>(syncShare + m_deathCount) * kTickSeconds;
    // A dying time no longer than the fade starts nothing: 15 ticks against 2 seconds is 1.5, so
    // the body goes without fading.
    if (dying > fade)
    {
        AnimatorDispatch& animator = AnimatorDispatch::Instance();
        const uint32_t id = GetEntity().GetID();
        animator.StartAction(id, "system\\animator_translucent", 1, 0.0f, 0, 1);
        animator.SetVariable(id, "fade_time", fade, false);
        animator.StartAction(id, "system\\fade", 1, dying - fade, 0, 1);
    }
}

HealthExt* StateDead::Health() const
{
    return ExtensionCast<HealthExt*>(GetEntityController().QI(EXTID_Health));
}

void StateDead::AnnounceDeath()
{
    // OnDying may call this on every update and OnDead calls it again on entry, so this flag keeps
    // the event, the rewards and the removals to a single time. It is saved, so a loaded body is
    // not announced twice.
    if (m_announced)
    {
        return;
    }
    // Set before the work below, so a call that leads back here from one of its steps returns at
    // once.
    m_announced = true;
    Entity& entity = GetEntity();
    // The killer is the last attacker; the player credited is the one the health extension
    // recorded, else the killer's owner.
    uint32_t killerID = 0;
    uint32_t killerPlayerID = Player::InvalidID;
    float deathValue = 0.0f;
    if (auto* health = ExtensionCast<HealthExt*>(GetEntityController().QI(EXTID_Health)))
    {
        const Entity* killer =
            g_World != nullptr ? g_World->GetEntityFromID(health->GetLastAttackerID()) : nullptr;
        // The attacker may be gone by now; its id is then 0, while the player the health extension
        // recorded is still credited.
        killerID = killer != nullptr ? killer->GetID() : 0;
        if (Player::IsValidID(health->GetLastAttackerPlayerID()))
        {
            killerPlayerID = health->GetLastAttackerPlayerID();
        }
        else if (killer != nullptr)
        {
            killerPlayerID = killer->GetOwnerID();
        }
        // An entity that went unconscious for good was paid for when it went down. The death's
        // value is the experience it grants.
        if (!health->WereDeathRewardsGranted())
        {
            for (const ExperienceGrant& grant : health->GrantDeathRewards())
            {
                deathValue += grant.experience;
            }
        }
    }
    // The event is sent before the squad and the owner let go of the entity, so at that moment it
    // still belongs to both.
    if (GameEventSys* events = GameEventSys::Instance())
    {
        const Player* owner =
            g_World != nullptr ? g_World->GetPlayerFromID(entity.GetOwnerID()) : nullptr;
        events->SendEvent(
            EntityKilledGameEvent(owner, entity.GetID(), killerID, killerPlayerID, deathValue));
    }
    // Leaving the squad tells its controller (member left; emptied for the last one).
    if (Squad* squad = GetEntitySquad(entity))
    {
        squad->RemoveEntity(entity);
    }
    // The body keeps its owner id (a wreck may keep the ownership), but the owner no longer
    // counts it.
    if (Player* owner =
            g_World != nullptr ? g_World->GetPlayerFromID(entity.GetOwnerID()) : nullptr)
    {
        owner->RemoveEntity(entity);
    }
}

void StateDead::FinishCorpse()
{
    Entity& entity = GetEntity();
    const BlueprintAccess& access = BlueprintAccess::Instance();
    const PropertyBagGroup* blueprint = entity.GetBlueprint();
    const bool hasHealth = access.HasBag(blueprint, kHealthBag);
    // Without a health bag the body is deleted; with one, delete_when_dead decides, and it counts
    // as set when the blueprint does not give it.
    const bool deleteWhenDead =
        !hasHealth || access.GetValue(blueprint, kHealthBag, "delete_when_dead", 1.0f) != 0.0f;
    const Math::Vector3f& position = entity.GetPosition();
    const bool inside =
        GroundDynamicsUtils::IsPointInsideWorld2D(Math::Vector2f{position.x, position.z});
    // A sync-kill victim leaves no wreck.
    const HealthExt* health = Health();
    // A wreck already chosen through SetWreckBlueprint is kept and these conditions do not touch
    // it; they govern only the lookup of the blueprint's own wreck_entity.
    if (inside && hasHealth && m_wreck == nullptr && !IsEntityUnderConstruction(entity) &&
        (health == nullptr || !health->WasSyncKillVictim()))
    {
        m_wreck = access.GetNamedBlueprint(blueprint, kHealthBag, "wreck_entity");
    }
    if (inside && m_wreck != nullptr)
    {
        // A wreck that does not fit means plain deletion, even where delete_when_dead is 0: that
        // setting counts only when no swap is tried.
        if (!SwapForWreck())
        {
            DeleteCorpse();
        }
    }
    else if (deleteWhenDead)
    {
        DeleteCorpse();
    }
    // The controller can still be used after DeleteCorpse because the world defers the deletion. A
    // body that stays has its health extension stopped here as well.
    if (GetEntityController().QI(EXTID_Health) != nullptr)
    {
        GetEntityController().DisableExtensionExecute(EXTID_Health);
    }
}

void StateDead::DeleteCorpse()
{
    if (g_World != nullptr)
    {
        GetEntity().ClearEntityFlag(Entity::EF_Alive);
        g_World->DeleteEntity(GetEntity().GetID());
    }
}

// False is returned only before anything has changed, so the caller can still delete the corpse
// itself. True means the corpse is already gone, whether or not a wreck came.
bool StateDead::SwapForWreck()
{
    Entity& entity = GetEntity();
    const BlueprintAccess& access = BlueprintAccess::Instance();
    const PropertyBagGroup* blueprint = entity.GetBlueprint();
    // The offset turns with the entity: x to its right, z along its heading.
    const float offsetX = access.GetValue(blueprint, kHealthBag, "wreck_offset_x", 0.0f);
    const float offsetZ = access.GetValue(blueprint, kHealthBag, "wreck_offset_z", 0.0f);
    // Copied by value, like the point below, so that both can still be used for the wreck after
    // DeleteCorpse.
    const Math::Vector3f heading = entity.GetHeading();
    Math::Vector3f point = entity.GetPosition();
    // With a heading of x 0, z 1 the offsets add straight to x and z. With a heading of x 1, z 0,
    // offsets of 2 and 3 give x + 3 and z - 2: three ahead and two to the right.
    point.x += offsetX * heading.z + offsetZ * heading.x;
    point.z += -offsetX * heading.x + offsetZ * heading.z;
    // The wreck fits when its footprint lies inside the world and no one else stands on it.
    const int32_t size = GroundDynamicsUtils::GetBlueprintPathSize(m_wreck);
    const Math::Vector2f at{point.x, point.z};
    // The size is a width, hence the half for the radius: size 4 tests a circle of radius 2. The
    // entity is passed to the grid test because its own body may lie where the wreck is to go.
    if (g_World == nullptr ||
        !GroundDynamicsUtils::IsCircleInsideWorld2D(at, 0.5f * static_cast<float>(size)) ||
        GroundDynamicsUtils::SparseGridTestCell(
            GroundDynamicsUtils::WorldToCell(point.x, point.z), size,
            GroundDynamicsUtils::kOccupantGround | GroundDynamicsUtils::kOccupantOther, 0,
            &entity) != 0)
    {
        return false;
    }
    const uint32_t owner =
        access.GetValue(blueprint, kHealthBag, "keep_wreck_ownership", 0.0f) != 0.0f
            ? entity.GetOwnerID()
            : Player::InvalidID;
    // The corpse goes through the world's deferred deletion; the wreck takes its place.
    DeleteCorpse();
    Entity* wreck = g_World->CreateEntity(m_wreck, owner, point);
    // The corpse is already deleted at this point; answering false would make FinishCorpse delete
    // it a second time.
    if (wreck == nullptr)
    {
        return true;
    }
    wreck->SetHeading(heading);
    wreck->SetEntityFlag(Entity::EF_Alive);
    wreck->SetSerializable(true);
    g_World->SpawnEntity(*wreck, point);
    return true;
}

int32_t StateDead::OnDying(const Event& event)
{
    if (event.type == SEV_News)
    {
        // Time running out is only noted here and an update acts on it. The flag stays set if
        // later news comes without done, and it survives a stay in STATE_DYNAMICSOVERRIDE.
        m_timeUp = m_timeUp || event.done;
        return NO_TRANSITION;
    }
    if (event.type != SEV_Update)
    {
        return NO_TRANSITION;
    }
    // A sync kill holds the announcement until the kill ends.
    const HealthExt* health = Health();
    // If the body is finished while the kill still runs, as an instant death can do, OnDead makes
    // the announcement on entry.
    if (health == nullptr || !health->IsSyncKillRunning())
    {
        AnnounceDeath();
    }
    // Tested before the dynamics, so an instant death neither crashes nor falls, and does not wait
    // for m_timeUp.
    if (m_instant)
    {
        FinishCorpse();
        return STATE_DEAD;
    }
    Entity& entity = GetEntity();
    const EntityDynamics* dynamics = GetEntityController().GetDynamics();
    const int32_t type = dynamics != nullptr ? dynamics->GetDynamicsType() : -1;
    if (type == EntityDynamics::DT_Flight)
    {
        // The crash path does not call FinishCorpse, which is how the body stays. Outside the
        // world the corpse is finished at once, whatever dying time is left.
        if (IsPointInsideWorld3D(entity.GetPosition()))
        {
            return STATE_FLIGHTCRASH;
        }
        entity.ClearEntityFlag(Entity::EF_Alive);
        FinishCorpse();
        return STATE_DEAD;
    }
    if (type == EntityDynamics::DT_Ground)
    {
        StraightLineDynamics* ground = StraightLineDynamics::OfMover(GetEntityController());
        // An override already in the slot keeps moving the body, so the corpse is not finished
        // under it even when the time is up.
        if (ground != nullptr && ground->GetInstalledOverride() != nullptr)
        {
            return STATE_DYNAMICSOVERRIDE;
        }
        if (ground != nullptr && m_falling)
        {
            ground->SetDynamicsOverride(nullptr);
            ground->SetDynamicsOverride(&m_fall);
            m_fall.Start(entity.GetPosition());
            return STATE_DYNAMICSOVERRIDE;
        }
    }
    if (m_timeUp)
    {
        FinishCorpse();
        return STATE_DEAD;
    }
    return NO_TRANSITION;
}

int32_t StateDead::OnDead(const Event& event)
{
    if (event.type == SEV_Enter)
    {
        // NeedsUpdate answers false once this is set, so it has to come before the refresh below.
        m_permanentlyDead = true;
        AnnounceDeath();
        GetEntityController().RefreshStateProcessingRequired();
    }
    return NO_TRANSITION;
}

int32_t StateDead::OnFlightCrash(const Event& event)
{
    return event.type == SEV_Update ? STATE_DEAD : NO_TRANSITION;
}

int32_t StateDead::OnDynamicsOverride(const Event& event)
{
    if (event.type != SEV_Update)
    {
        return NO_TRANSITION;
    }
    StraightLineDynamics* ground = StraightLineDynamics::OfMover(GetEntityController());
    // Without a ground mover there is no override to wait for, and OnDying goes by the dying time.
    if (ground == nullptr)
    {
        return STATE_DYING;
    }
    // The finished fall leaves the slot (it would hold the body there for ever).
    if (ground->GetInstalledOverride() == &m_fall && m_fall.IsFinished())
    {
        ground->SetDynamicsOverride(nullptr);
    }
    if (ground->GetInstalledOverride() != nullptr)
    {
        return NO_TRANSITION;
    }
    // A fall ends in the death proper, through the dying state again.
    m_falling = false;
    return STATE_DYING;
}

void StateDead::AppendDebugString(std::string& text) const
{
    char line[96];
    std::snprintf(line, sizeof(line), "begin(%d) count(%d) dead(%d) instant(%d)\n", m_deathBegin,
                  m_deathCount, m_permanentlyDead ? 1 : 0, m_instant ? 1 : 0);
    text += line;
}

void StateDead::GetSyncToken(CRCBlock& block) const
{
    static const auto key = [](const char* label)
    { return keyedCRCEntry::s_dictionary.GetKey(label); };
    static const Dictionary::Key s_wreck = key("Wreck BP ID");
    static const Dictionary::Key s_begin = key("Death Begin");
    static const Dictionary::Key s_count = key("Death Count");
    static const Dictionary::Key s_instant = key("InstantDeath");
    static const Dictionary::Key s_dead = key("Permanently Dead");
    static const Dictionary::Key s_active = key("Active for commands");
    PushCRCSection(block, GetSectionKey());
    GetCoreSyncToken(block);
    AddCRCValues(block, CRCField{s_wreck, m_wreck != nullptr ? m_wreck->GetID() : 0u},
                 CRCField{s_begin, static_cast<uint32_t>(m_deathBegin)},
                 CRCField{s_count, static_cast<uint32_t>(m_deathCount)},
                 CRCField{s_instant, m_instant}, CRCField{s_dead, m_permanentlyDead},
                 CRCField{s_active, m_activeForCommands});
    PopCRCSection(block);
}

std::vector<uint8_t> StateDead::SaveMembers() const
{
    // Listed in the order of Saved's fields. Most of them are bools, so a swapped pair would still
    // compile and be saved under the wrong meaning.
    const Saved saved{m_deathBegin,      m_deathCount, m_instant,           m_falling,
                      m_permanentlyDead, m_announced,  m_activeForCommands, m_timeUp};
    // While another state runs, only what differs from a new state's members is kept (the dying
    // time a longer death hold gave it, what an earlier death left).
    if (!IsActive())
    {
        const auto write = [](const Saved& record)
        {
            return savedmembers::WriteRecord([&](WorldCommandWriteStream& stream)
                                             { stream.Transfer(record); });
        };
        std::vector<uint8_t> members = write(saved);
        // The written bytes are compared. A living entity with a dying time of 50 ticks differs in
        // deathCount and is kept; one at the defaults gives an empty vector, which RestoreMembers
        // takes as nothing to do.
        return members == write(Saved{}) ? std::vector<uint8_t>{} : members;
    }
    const bool falling = IsFallInstalled();
    return savedmembers::WriteRecord(
        [&](WorldCommandWriteStream& stream)
        {
            // The course has no marker of its own: ReadSavedMembers takes any bytes left after the
            // members to be a fall, so the course must come last.
            stream.Transfer(saved);
            if (falling)
            {
                stream.Transfer(m_fall.GetCourse());
            }
        });
}

bool StateDead::IsFallInstalled() const
{
    const StraightLineDynamics* ground = StraightLineDynamics::OfMover(GetEntityController());
    return ground != nullptr && ground->GetInstalledOverride() == &m_fall;
}

bool StateDead::ReadSavedMembers(std::span<const uint8_t> bytes, Saved& saved,
                                 std::optional<FallDynamicsOverride::Course>& fall)
{
    // Everything is read into locals and handed to the caller only in the last callback, so no
    // half-read values reach saved or fall while reading goes on.
    Saved read;
    std::optional<FallDynamicsOverride::Course> course;
    return savedmembers::ReadRecord(
        bytes, "entity dead state",
        [&](WorldCommandReadStream& stream)
        {
            stream.Transfer(read);
            if (!stream.HasFailed() && stream.GetReader().GetRemaining() > 0)
            {
                FallDynamicsOverride::Course readCourse;
                stream.Transfer(readCourse);
                // An impossible course fails the whole record, not just the fall.
                if (!readCourse.IsPossible())
                {
                    stream.Fail();
                }
                course = readCourse;
            }
        },
        [&]
        {
            saved = read;
            fall = course;
        });
}

bool StateDead::RestoreMembers(std::span<const uint8_t> bytes)
{
    if (bytes.empty())
    {
        return true;
    }
    Saved saved;
    std::optional<FallDynamicsOverride::Course> fall;
    if (!ReadSavedMembers(bytes, saved, fall))
    {
        return false;
    }
    m_deathBegin = saved.deathBegin;
    // Goes through ResetDyingTime so that the timer is registered with the loaded count.
    ResetDyingTime(saved.deathCount);
    m_instant = saved.instant;
    m_falling = saved.falling;
    m_permanentlyDead = saved.permanentlyDead;
    m_announced = saved.announced;
    m_activeForCommands = saved.activeForCommands;
    m_timeUp = saved.timeUp;
    m_wreck = nullptr;
    // The course is taken into m_fall below but not installed; this flag tells OnRestored to do
    // that.
    m_fallRestored = fall.has_value();
    if (fall)
    {
        m_fall.ResumeCourse(*fall);
    }
    return true;
}

void StateDead::OnRestored()
{
    // The fall goes back before the dynamics' first step, which takes it up where it was (the
    // loaded dynamics knows it was overridden).
    const bool resume = m_fallRestored;
    // Cleared whether or not the fall goes back, so a later call cannot install it again.
    m_fallRestored = false;
    StraightLineDynamics* ground = StraightLineDynamics::OfMover(GetEntityController());
    if (resume && GetCurrentState() == STATE_DYNAMICSOVERRIDE && ground != nullptr &&
        ground->GetInstalledOverride() != &m_fall)
    {
        ground->SetDynamicsOverride(nullptr);
        ground->SetDynamicsOverride(&m_fall);
    }
}

int32_t StateDead::SavedTimedValue(int32_t internal, int32_t added,
                                   std::span<const uint8_t> members) const
{
    Saved saved;
    std::optional<FallDynamicsOverride::Course> fall;
    // Only the dying state's time can differ from the one it was added with. Other states, and
    // empty or unreadable members, keep the value passed in.
    if (internal != STATE_DYING || members.empty() || !ReadSavedMembers(members, saved, fall))
    {
        return added;
    }
    // The same clamp as in ResetDyingTime: a saved 50 answers 50, a saved -3 answers 0.
    return std::max(saved.deathCount, 0);
}
